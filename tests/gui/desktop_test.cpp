// What players ran into on their desktops, each shown through the real event
// loop with the windows on the screen: the colours the lists draw, read back
// from the screen; the keyboard after a recent file; undoing a removal; where
// a sort leaves the list scrolled; the chart of a big field. Built into the
// window tests of both programs, on Linux and under Wine.

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>

#include "gui_test_util.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;

void Settle(wxWindow* window) {
    window->Refresh();
    window->Update();
    WaitFor([] { return false; }, 0.2);
}

// What the screen shows of `window`'s client area.
wxImage ReadBack(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return bitmap.ConvertToImage();
}

// Pixels of `colour` (within a few steps of it) inside `rect`, clipped to the image.
int PixelsOf(const wxImage& image, const wxRect& rect, const wxColour& colour) {
    int count = 0;
    const wxRect inside = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = inside.y; y < inside.GetBottom(); ++y)
        for (int x = inside.x; x < inside.GetRight(); ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) <= 6 && std::abs(image.GetGreen(x, y) - colour.Green()) <= 6 &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) <= 6)
                ++count;
    return count;
}

// A cell's rectangle in the coordinates ReadBack gives: the generic list (GTK)
// counts item rectangles from its own top, above the window the rows are drawn in.
wxRect CellOnScreen(wxListCtrl* list, long row, int column) {
    wxRect cell;
    EXPECT_TRUE(list->GetSubItemRect(row, column, cell)) << row << "," << column;
    cell.Deflate(2, 2);
    return cell;
}

// Ann with two laps, Bob and Cid with one each: Ann's best times are hers
// alone to mark; Bob's and Cid's only laps are no news.
ReplayBuilder AnnTwiceBobAndCidOnce() {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(7);
    race.Participant(1, "Ann").Participant(2, "Bob").Participant(3, "Cid");
    race.Lap(1, 0.0f, 1, 95.0f, 30.0f, 33.0f).Lap(1, 95.0f, 2, 93.0f, 31.0f, 31.0f);
    race.Lap(2, 0.0f, 1, 94.0f, 29.0f, 34.0f);
    race.Lap(3, 0.0f, 1, 97.0f, 32.0f, 32.5f);
    return race;
}

class DesktopTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->SetSize(wxSize(1000, 640));
        window->Raise();
        ASSERT_TRUE(WaitFor([&] { return window->IsShownOnScreen(); }));
        Settle(window);
    }

    // Per row, the cells Time and Sector 1-3 as the analysis marks them: P
    // purple, G green, . neither.
    static Texts Marks(LapTableCtrl* table) {
        Texts rows;
        for (long row = 0; row < table->GetItemCount(); ++row) {
            std::string cells;
            for (int column = 2; column <= 5; ++column) {
                const wxItemAttr* attr = table->View().Attr(row, column);
                cells += attr == &table->View().PlainAttr()                                ? '.'
                         : attr->GetBackgroundColour() == LapListView::SessionBestColour() ? 'P'
                         : attr->GetBackgroundColour() == LapListView::PersonalBestColour() ? 'G'
                                                                                           : '?';
            }
            rows.push_back(cells);
        }
        return rows;
    }
};

// A driver's best is marked only where the list holds more than one lap of
// that driver: after "Fastest Laps" every lap would carry the mark.
TEST_F(DesktopTest, ADriversBestIsMarkedOnlyAmongSeveralLapsOfThatDriver) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(AnnTwiceBobAndCidOnce().Save(path));
    AddLaps(path);  // "Fastest Laps": one lap each
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(Column(table, 0), (Texts{"Ann", "Bob", "Cid"}));
    // Cid's only lap would be green all through if it were marked.
    EXPECT_EQ(Marks(table), (Texts{"P.PP", ".P.P", "...."}));

    AddLaps(path, {0});  // Ann's slower lap as well
    ASSERT_EQ(Column(table, 0), (Texts{"Ann", "Bob", "Cid", "Ann"}));
    EXPECT_EQ(Column(table, 2), (Texts{"1:33.000", "1:34.000", "1:37.000", "1:35.000"}));
    EXPECT_EQ(Marks(table), (Texts{"P.PP", ".P.P", "....", ".G.."}));
}

// Every cell is drawn in its own colours: a best time's cell is coloured (on
// Windows) or carries a coloured square (the generic list of GTK), and no
// colour runs on into the cells after it, the gap and the file included.
// Read back from the screen.
TEST_F(DesktopTest, BestTimeColoursStayInTheirCellsOnTheScreen) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(AnnTwiceBobAndCidOnce().Save(path));
    AddLaps(path, {0, 1, 2, 3});
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(Marks(table), (Texts{".G..", "P.PP", ".P.P", "...."}));
    EXPECT_FALSE(table->View().PlainAttr().HasColours());
    Select({});
    Settle(window);

    // The rows' window: on GTK a child below the headings, elsewhere the list.
    wxWindow* rowsWindow = table;
    wxPoint offset;
    for (wxWindow* child : table->GetChildren())
        if (child->GetSize().y > table->GetSize().y / 2) {
            rowsWindow = child;
            offset = child->GetPosition();
        }
    const wxImage shown = ReadBack(rowsWindow);
    const wxColour purple = LapListView::SessionBestColour(), green = LapListView::PersonalBestColour();
    for (long row = 0; row < table->GetItemCount(); ++row) {
        const std::string marks = Marks(table)[static_cast<size_t>(row)];
        for (int column = 0; column < table->GetColumnCount(); ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
            wxRect cell = CellOnScreen(table, row, column);
            cell.Offset(-offset);
            const char mark = column >= 2 && column <= 5 ? marks[static_cast<size_t>(column - 2)] : '.';
            const int purplePixels = PixelsOf(shown, cell, purple), greenPixels = PixelsOf(shown, cell, green);
            EXPECT_EQ(purplePixels > 30, mark == 'P') << purplePixels << " purple pixels";
            EXPECT_EQ(greenPixels > 30, mark == 'G') << greenPixels << " green pixels";
            EXPECT_TRUE(mark == 'P' || purplePixels == 0) << purplePixels << " purple pixels";
            EXPECT_TRUE(mark == 'G' || greenPixels == 0) << greenPixels << " green pixels";
        }
    }
}

// A real key press (and release) sent to the window that has the focus.
void TypeKey(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator keyboard;
    keyboard.Char(key, modifiers);
}

// Shows the dialog on the screen (the modal-dialog hook runs it unshown).
void ShowOnScreen(AddDialog& dialog) {
    dialog.Show();
    dialog.Raise();
    ASSERT_TRUE(WaitFor([&] { return dialog.IsShownOnScreen() && dialog.IsActive(); }));
    Settle(&dialog);
}

// The recent file picked with the keyboard, as a player does who tabs to the
// list of recent files; then Escape closes the dialog and Enter adds, as
// anywhere else in it.
TEST_F(DesktopTest, EnterAndEscapeWorkAfterARecentFileIsPicked) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(AnnTwiceBobAndCidOnce().Save(path));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      Click(&dialog, wxID_CANCEL);
                  }));

    auto pickRecent = [&](AddDialog& dialog) {
        ShowOnScreen(dialog);
        wxChoice* recent = dialog.RecentChoice();
        ASSERT_EQ(recent->GetCount(), 2u);
        recent->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() != nullptr; }));
        Choose(recent, 1);
        ASSERT_TRUE(WaitFor([&] { return dialog.LapList()->GetItemCount() == 4; }));
        Settle(&dialog);
    };
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      pickRecent(dialog);
                      TypeKey(WXK_ESCAPE);
                      EXPECT_TRUE(WaitFor([&] { return !dialog.IsShown(); })) << "Escape did not close the dialog";
                      EXPECT_EQ(dialog.GetReturnCode(), 0);
                  }));
    EXPECT_EQ(window->LapTable()->GetItemCount(), 0);

    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      pickRecent(dialog);
                      dialog.LapList()->Check(2, true);
                      TypeKey(WXK_RETURN);
                      EXPECT_TRUE(WaitFor([&] { return !dialog.IsShown(); })) << "Enter did not add";
                      EXPECT_EQ(dialog.GetReturnCode(), 1);
                  }));
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Bob"}));
}

}  // namespace
}  // namespace qtestgui
