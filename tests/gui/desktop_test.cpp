// What players ran into on their desktops, each shown through the real event
// loop with the windows on the screen: the colours the lists draw, read back
// from the screen; the keyboard after a recent file; undoing a removal; where
// a sort leaves the list scrolled; the chart of a big field. Built into the
// window tests of both programs, on Linux and under Wine.

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/uiaction.h>

#include "assembly/lap_chart.h"
#include "gui/header_arrow.h"
#include "gui/lap_chart_panel.h"
#include "gui_test_util.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;

void Settle(wxWindow* window) {
    window->Refresh();
    window->Update();
    WaitFor([] { return false; }, 0.2);
}

// What the screen shows of `window`'s client area. Windows' screen DC reads
// the screen as it is; the GTK one serves the first picture it took again, so
// there the X server's root window is read through ImageMagick's `import`.
wxImage ReadBack(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
#ifdef __WXMSW__
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return bitmap.ConvertToImage();
#else
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const qtest::TempDir scratch;
    const std::string file = scratch / "screen.png";
    const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d +repage %s", size.x, size.y,
                                              origin.x, origin.y, wxString::FromUTF8(file));
    EXPECT_EQ(wxExecute(command, wxEXEC_SYNC), 0) << command;
    wxImage image;
    EXPECT_TRUE(image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) << "no picture from import";
    return image;
#endif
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
        window->SetSize(wxRect(0, 0, 1000, 640));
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
                cells += !attr || attr == &table->View().PlainAttr()                      ? '.'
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

// Ctrl+A and Delete empty the list in one key press: Ctrl+Z and "Undo" bring
// the laps back, the last removal first, and the merge takes them again.
TEST_F(DesktopTest, UndoBringsBackWhatRemoveAndDeleteTook) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(AnnTwiceBobAndCidOnce().Save(path));
    AddLaps(path, {0, 1, 2, 3});
    LapTableCtrl* table = window->LapTable();
    wxWindow* undo = window->FindWindow(wxID_UNDO);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(Utf8(undo->GetLabel()), "&Undo");
    EXPECT_FALSE(undo->IsEnabled()) << "nothing to undo yet";

    Select({1});
    Click(window, wxID_REMOVE);
    ASSERT_EQ(Column(table, 2), (Texts{"1:35.000", "1:34.000", "1:37.000"}));
    EXPECT_TRUE(undo->IsEnabled());

    table->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return table->HasFocus() || wxWindow::FindFocus() == table; }));
    TypeKey('A', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return SelectedRows(table).size() == 3; }));
    TypeKey(WXK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return table->GetItemCount() == 0; })) << "Delete removed nothing";
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : ");
    EXPECT_FALSE(window->FindWindow(wxID_SAVE)->IsEnabled());
    Settle(window);

    // Back with Ctrl+Z, selected and with the names of their file; then the
    // first removal with the button.
    table->SetFocus();
    TypeKey('Z', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return table->GetItemCount() == 3; })) << "Ctrl+Z brought nothing back";
    EXPECT_EQ(SelectedRows(table), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : Test Ring");
    Click(window, wxID_UNDO);
    EXPECT_EQ(Column(table, 2), (Texts{"1:35.000", "1:33.000", "1:34.000", "1:37.000"}));
    EXPECT_EQ(SelectedRows(table), (std::vector<long>{1}));
    EXPECT_FALSE(undo->IsEnabled());
    Settle(window);

    // The laps brought back are merged as any others.
    window->savePath = wxString::FromUTF8(folder / "merged.vcr");
    wxTEST_DIALOG(Click(window, wxID_SAVE),
                  ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    cVCRfile merged;
    ASSERT_TRUE(merged.Load(folder / "merged.vcr"));
    EXPECT_EQ(merged.header->participants.size(), 4u);
}

// A field of twelve: no two drivers look alike in the chart, and a click on a
// legend entry brings that driver to the front and fades the others (read back
// from the screen); a second click puts them back. The driver of the row
// selected in the list comes to the front when the chart is shown.
TEST_F(DesktopTest, TheLegendPicksOneDriverOutOfABigField) {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(7);
    for (uint8_t slot = 0; slot < 12; ++slot) {
        race.Participant(slot, "Driver " + std::to_string(slot + 1));
        for (uint8_t lap = 1; lap <= 4; ++lap)
            race.Lap(slot, (lap - 1) * 95.0f, lap, 90.0f + slot * 0.3f + lap * 0.2f, 30.0f, 30.0f);
    }
    const std::string path = folder / "field.vcr";
    ASSERT_TRUE(race.Save(path));

    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      dialog.SetSize(wxRect(0, 0, 1000, 700));
                      ShowOnScreen(dialog);
                      PickFile(dialog, path);
                      Choose(dialog.ViewChoice(), 1);
                      LapChartPanel* chart = dialog.ChartPanel();
                      wxWindow* area = chart->DrawingArea();
                      ASSERT_TRUE(WaitFor([&] { return area->IsShownOnScreen() && area->GetClientSize().y > 200; }));
                      Settle(&dialog);
                      const LapChart* shown = chart->Chart();
                      ASSERT_NE(shown, nullptr);
                      ASSERT_EQ(shown->series.size(), 12u);

                      // Series 1 (orange) and 11 share a colour; series 5 (brown) is picked.
                      const wxColour orange(0xFF, 0x7F, 0x0E), brown(0x8C, 0x56, 0x4B);
                      ASSERT_EQ(SeriesColour(1), 0xFF7F0Eu);
                      ASSERT_EQ(SeriesColour(5), 0x8C564Bu);
                      wxImage before = ReadBack(area);
                      const wxRect all(wxPoint(0, 0), area->GetClientSize());
                      EXPECT_GT(PixelsOf(before, all, orange), 20);
                      EXPECT_GT(PixelsOf(before, all, brown), 20);

                      wxRect entry;
                      ASSERT_TRUE(chart->LegendEntry(shown->series[5].participant, entry));
                      wxUIActionSimulator mouse;
                      mouse.MouseMove(area->ClientToScreen(entry.GetPosition() + wxPoint(4, entry.height / 2)));
                      wxYield();
                      mouse.MouseClick();
                      ASSERT_TRUE(WaitFor([&] { return chart->PickedSeries() == 5; })) << "the legend click picked nothing";
                      Settle(&dialog);
                      wxImage picked = ReadBack(area);
                      EXPECT_EQ(PixelsOf(picked, all, orange), 0) << "the others are not faded";
                      EXPECT_GT(PixelsOf(picked, all, brown), PixelsOf(before, all, brown)) << "the pick is not drawn bolder";

                      // Long enough after the first click not to count as a double-click.
                      WaitFor([] { return false; }, 0.8);
                      mouse.MouseMove(area->ClientToScreen(entry.GetPosition() + wxPoint(4, entry.height / 2 + 1)));
                      wxYield();
                      mouse.MouseClick();
                      ASSERT_TRUE(WaitFor([&] { return chart->PickedSeries() == -1; })) << "the second click kept the pick";

                      // From the list: a selected row's driver.
                      Choose(dialog.ViewChoice(), 0);
                      dialog.LapList()->SetItemState(9, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                      Choose(dialog.ViewChoice(), 1);
                      EXPECT_EQ(chart->PickedDriver(), dialog.LapList()->Rows().Lap(9)->participant);
                      Settle(&dialog);
                      dialog.Hide();
                  }));
}

// Both windows open wholly inside the work area of their screen (the test
// display is 1280 x 1024), the add-laps dialog over the main window.
TEST_F(DesktopTest, BothWindowsOpenInsideTheWorkArea) {
    Reopen();
    ASSERT_TRUE(WaitFor([&] { return window->IsShownOnScreen(); }));
    Settle(window);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect main = window->GetScreenRect();
    EXPECT_TRUE(area.Contains(main)) << "main window at " << main.x << "," << main.y << " " << main.width << "x"
                                     << main.height << " in " << area.width << "x" << area.height;
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      ShowOnScreen(dialog);
                      const wxRect rect = dialog.GetScreenRect();
                      EXPECT_TRUE(area.Contains(rect)) << "dialog at " << rect.x << "," << rect.y << " " << rect.width
                                                       << "x" << rect.height;
                      EXPECT_TRUE(rect.Contains(main.GetPosition() + wxPoint(main.width / 2, main.height / 2)) ||
                                  !area.Contains(wxRect(main.GetPosition(), rect.GetSize())))
                          << "the dialog is not over the main window";
                      Click(&dialog, wxID_CANCEL);
                  }));
}

// After a click on a heading the list shows its top, or the selected row
// where it went; the heading shows the arrow of the sort.
TEST_F(DesktopTest, ASortShowsTheTopOrTheSelectedRowAndItsArrow) {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(7);
    for (uint8_t slot = 0; slot < 6; ++slot) {
        race.Participant(slot, "Driver " + std::to_string(slot + 1));
        for (uint8_t lap = 1; lap <= 10; ++lap)
            race.Lap(slot, (lap - 1) * 95.0f, lap, 90.0f + lap * 0.37f - slot * 0.11f, 30.0f, 30.0f);
    }
    const std::string path = folder / "sixty.vcr";
    ASSERT_TRUE(race.Save(path));
    AddLaps(path, [] {
        std::vector<long> all;
        for (long row = 0; row < 60; ++row) all.push_back(row);
        return all;
    }());
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(table->GetItemCount(), 60);
    Settle(window);
    auto inView = [&](long row) {
        const long top = table->GetTopItem();
        return row >= top && row < top + table->GetCountPerPage();
    };
    ASSERT_LT(table->GetCountPerPage(), 60) << "the list must scroll for this test";

    table->EnsureVisible(59);
    Settle(window);
    ASSERT_FALSE(inView(0));
    ClickColumn(table, 2);  // Time
    Settle(window);
    EXPECT_TRUE(inView(0)) << "the top is out of view, first row shown " << table->GetTopItem();
    EXPECT_EQ(HeaderSortArrow(*table, 2), 1);
    EXPECT_EQ(HeaderSortArrow(*table, 0), 0);

    // A row near the top, selected, goes to the bottom with the sort reversed.
    Select({1});
    const cLap* chosen = table->Rows().Lap(1);
    ClickColumn(table, 2);
    Settle(window);
    const long now = SelectedRows(table).at(0);
    EXPECT_EQ(table->Rows().Lap(static_cast<size_t>(now)), chosen);
    EXPECT_EQ(now, 58);
    EXPECT_TRUE(inView(now)) << "the selected row is out of view";
    EXPECT_EQ(HeaderSortArrow(*table, 2), -1);
    ClickColumn(table, 0);  // Owner
    EXPECT_EQ(HeaderSortArrow(*table, 2), 0);
    EXPECT_EQ(HeaderSortArrow(*table, 0), 1);
}

// However little room the chart gets (a small screen at a large scale, a
// large font), its axis labels never overprint: those that would are left
// out, and so is the value caption where the axis is shorter than it.
TEST_F(DesktopTest, TheChartsLabelsNeverOverprint) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(AnnTwiceBobAndCidOnce().Save(path));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      ShowOnScreen(dialog);
                      PickFile(dialog, path);
                      Choose(dialog.ViewChoice(), 1);
                      dialog.ChartPanel()->SetZoomed(false);
                      wxWindow* area = dialog.ChartPanel()->DrawingArea();
                      for (const int points : {0, 20, 30}) {
                          SCOPED_TRACE(points);
                          if (points > 0) {
                              wxFont font = dialog.ChartPanel()->GetFont();
                              font.SetPointSize(points);
                              dialog.ChartPanel()->SetFont(font);
                          }
                          dialog.SetSize(wxRect(0, 0, 700, 480));
                          Settle(&dialog);
                          ASSERT_GT(area->GetClientSize().y, 60) << "no room for the chart at all";
                          ASSERT_TRUE(WaitFor([&] { return !dialog.ChartPanel()->LabelBoxes().empty(); }));
                          const std::vector<wxRect2DDouble> boxes = dialog.ChartPanel()->LabelBoxes();
                          const wxSize size = area->GetClientSize();
                          for (size_t a = 0; a < boxes.size(); ++a) {
                              EXPECT_GE(boxes[a].m_x, -1);
                              EXPECT_GE(boxes[a].m_y, -1);
                              EXPECT_LE(boxes[a].GetRight(), size.x + 1);
                              for (size_t b = a + 1; b < boxes.size(); ++b)
                                  EXPECT_FALSE(boxes[a].Intersects(boxes[b])) << "labels " << a << " and " << b;
                          }
                      }
                      Click(&dialog, wxID_CANCEL);
                  }));
}

// At any scale the windows give the lists and the chart the room they have at
// 100 %: sizes and borders are in DIPs, the tick pictures are 16 DIPs, the chart's
// margins and fonts grow with the scale. The plain run checks 100 %; ctest
// runs this case again at GTK scale 2 and, under Wine, at 144 DPI, with the
// scale it is to find in QUORVEL_EXPECT_SCALE.
TEST_F(DesktopTest, TheListsAndTheChartGetTheirRoomAtAnyScale) {
    wxString expected;
    if (wxGetEnv("QUORVEL_EXPECT_SCALE", &expected)) {
        double scale = 0;
        ASSERT_TRUE(expected.ToCDouble(&scale));
#ifdef __WXMSW__
        EXPECT_DOUBLE_EQ(window->GetDPIScaleFactor(), scale);
#else
        EXPECT_DOUBLE_EQ(window->GetContentScaleFactor(), scale);
#endif
    }
    // The main window's room between its controls is in DIPs too: "Generate..."
    // and "Exit" stand 50 DIPs apart.
    const wxRect generate = window->FindWindow(wxID_SAVE)->GetRect();
    const wxRect exit = window->FindWindow(wxID_CLOSE)->GetRect();
    EXPECT_EQ(exit.x - generate.GetRight() - 1, window->FromDIP(50));

    const std::string path = folder / "sixty.vcr";
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(7);
    for (uint8_t slot = 0; slot < 3; ++slot) {
        race.Participant(slot, "Driver " + std::to_string(slot + 1));
        for (uint8_t lap = 1; lap <= 20; ++lap)
            race.Lap(slot, (lap - 1) * 95.0f, lap, 90.0f + lap * 0.37f - slot * 0.11f, 30.0f, 30.0f);
    }
    ASSERT_TRUE(race.Save(path));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      ShowOnScreen(dialog);
                      PickFile(dialog, path);
                      Settle(&dialog);
                      const wxSize size = dialog.ToDIP(dialog.GetSize());
                      EXPECT_GE(size.x, 600);
                      EXPECT_GE(size.y, 590);
                      LapCheckListCtrl* list = dialog.LapList();
                      EXPECT_EQ(list->PictureSize(), list->FromDIP(16));
                      EXPECT_GE(list->GetCountPerPage(), 6) << "rows in view";
                      const wxRect tick = list->PictureRect(0);
                      EXPECT_EQ(tick.width, list->FromDIP(16));

                      Choose(dialog.ViewChoice(), 1);
                      wxWindow* area = dialog.ChartPanel()->DrawingArea();
                      ASSERT_TRUE(WaitFor([&] { return area->IsShownOnScreen(); }));
                      Settle(&dialog);
                      EXPECT_GE(area->ToDIP(area->GetClientSize()).y, 180) << "room for the chart";
                      ASSERT_TRUE(WaitFor([&] { return !dialog.ChartPanel()->LabelBoxes().empty(); }));
                      // Labels in the window's font at its scale (a label is one line high,
                      // the value caption stands on its end), and none lost for want of room.
                      const int fontHeight = dialog.ChartPanel()->GetCharHeight();
                      for (const wxRect2DDouble& box : dialog.ChartPanel()->LabelBoxes())
                          EXPECT_TRUE(std::abs(box.m_height - fontHeight) <= 3 || std::abs(box.m_width - fontHeight) <= 3)
                              << box.m_width << "x" << box.m_height << ", font " << fontHeight;
                      EXPECT_GE(dialog.ChartPanel()->LabelBoxes().size(), 8u);
                      Click(&dialog, wxID_CANCEL);
                  }));
}

// The tick boxes are the theme's check boxes: a ticked row and an unticked
// one look clearly apart on the screen, on a light theme and (ctest runs this
// case again with GTK_THEME=Adwaita:dark) on a dark one.
TEST_F(DesktopTest, TickedAndUntickedRowsLookApartInAnyTheme) {
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(AnnTwiceBobAndCidOnce().Save(path));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      ShowOnScreen(dialog);
                      PickFile(dialog, path);
                      LapCheckListCtrl* list = dialog.LapList();
                      list->Check(1, true);
                      Settle(&dialog);
                      wxWindow* rows = list;
                      for (wxWindow* child : list->GetChildren())
                          if (child->GetSize().y > list->GetSize().y / 2) rows = child;
                      const wxImage shown = ReadBack(rows);
                      const wxRect unticked = list->PictureRect(0), ticked = list->PictureRect(1);
                      ASSERT_EQ(unticked.GetSize(), ticked.GetSize());
                      int differing = 0;
                      for (int y = 0; y < ticked.height; ++y)
                          for (int x = 0; x < ticked.width; ++x) {
                              const int ux = unticked.x + x, uy = unticked.y + y, tx = ticked.x + x, ty = ticked.y + y;
                              if (ux >= shown.GetWidth() || tx >= shown.GetWidth() || uy >= shown.GetHeight() ||
                                  ty >= shown.GetHeight())
                                  continue;
                              const int d = std::abs(shown.GetRed(ux, uy) - shown.GetRed(tx, ty)) +
                                            std::abs(shown.GetGreen(ux, uy) - shown.GetGreen(tx, ty)) +
                                            std::abs(shown.GetBlue(ux, uy) - shown.GetBlue(tx, ty));
                              if (d > 120) ++differing;
                          }
                      EXPECT_GT(differing, ticked.width * ticked.height / 20)
                          << "the ticked box looks like the unticked one";
                      Click(&dialog, wxID_CANCEL);
                  }));
}

}  // namespace
}  // namespace qtestgui
