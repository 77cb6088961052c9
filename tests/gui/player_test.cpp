// Both windows played as a player plays them: rows chosen with real mouse
// clicks and keys, buttons pressed with the mouse, and the windows left to
// repaint and update their status bar through the event loop after each step.
// Any toolkit assertion on the way fails the test. Built into the window tests
// of both programs.

#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "gui_test_util.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;

// Lets the windows repaint (and whatever else is pending run) for a while.
void Settle(wxWindow* window) {
    window->Refresh();
    window->Update();
    WaitFor([] { return false; }, 0.15);
}

// A real mouse click at a point of `window` (its client coordinates).
void MouseClickAt(wxWindow* window, const wxPoint& point) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(window->ClientToScreen(point));
    wxYield();
    mouse.MouseClick();
}

// A real click on the middle of a row, in the column `column` (where a click
// selects; the tick pictures are in column 0 of the add-laps list).
void ClickRow(wxListCtrl* list, long row, int column) {
    wxRect rect;
    ASSERT_TRUE(list->GetSubItemRect(row, column, rect)) << "row " << row;
    MouseClickAt(list, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

// A real click on the button `id` of `top`.
void ClickButton(wxWindow* top, int id) {
    wxWindow* button = top->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->IsShownOnScreen() && button->IsEnabled()) << id;
    const wxSize size = button->GetClientSize();
    MouseClickAt(button, wxPoint(size.x / 2, size.y / 2));
}

// A real key press (and release) sent to the window that has the focus.
void TypeKey(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator keyboard;
    keyboard.Char(key, modifiers);
}

// A race of six drivers with two timed laps each.
ReplayBuilder SixDrivers(const std::string& track = "Test Ring.gdb") {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", track).SessionType(7);
    const char* names[] = {"Zoe", "alan", "Bea", "carl", "Dan", "eve"};
    for (uint8_t slot = 0; slot < 6; ++slot) {
        race.Participant(slot, names[slot]);
        race.Lap(slot, 0.0f, 1, 90.0f + slot, 30.0f, 30.0f + slot);
        race.Lap(slot, 90.0f + slot, 2, 89.0f + slot, 29.0f, 30.0f + slot);
    }
    return race;
}

class PlayerTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Laid out, mapped and painted before the first click.
        window->SetSize(wxSize(900, 640));
        window->Raise();
        ASSERT_TRUE(WaitFor([&] { return window->IsShownOnScreen(); }));
        Settle(window);
        race = folder / "six.vcr";
        ASSERT_TRUE(SixDrivers().Save(race));
    }

    // Selects the rows with real clicks (Ctrl held from the second on) and
    // waits until the table shows them selected.
    void ClickRows(const std::vector<long>& rows) {
        LapTableCtrl* table = window->LapTable();
        for (size_t i = 0; i < rows.size(); ++i) {
#ifdef __WXMSW__
            // Under Wine a Ctrl held through SendInput is forgotten at the next
            // X event (Wine takes the modifiers from the X server, which never
            // saw the key), so the Ctrl+click arrives as a plain click: the
            // further rows are added to the selection by the list itself.
            if (i > 0) {
                table->SetItemState(rows[i], wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                continue;
            }
#endif
            if (i == 1) wxUIActionSimulator().KeyDown(WXK_CONTROL);
            ClickRow(table, rows[i], 0);
            WaitFor([&] { return table->GetItemState(rows[i], wxLIST_STATE_SELECTED) != 0; }, 2.0);
        }
#ifndef __WXMSW__
        if (rows.size() > 1) wxUIActionSimulator().KeyUp(WXK_CONTROL);
#endif
        ASSERT_TRUE(WaitFor([&] { return SelectedRows(table) == rows; })) << "the clicks did not select the rows";
        Settle(window);
    }

    std::string race;
};

TEST_F(PlayerTest, RemovingSelectedRowsWithTheMouseAndTheDeleteKeyRepaintsTheWindow) {
    AddLaps(race, {0, 1, 2, 3, 4, 5, 6, 7});
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(table->GetItemCount(), 8);
    Settle(window);

    // A click on a row names its file in the status bar.
    ClickRows({2});
    EXPECT_EQ(Utf8(window->GetStatusBar()->GetStatusText()), Utf8(NormalPath(wxString::FromUTF8(race))));

    ClickButton(window, wxID_REMOVE);
    ASSERT_TRUE(WaitFor([&] { return table->GetItemCount() == 7; })) << "Remove did not remove the row";
    Settle(window);
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "Zoe", "alan", "Bea", "Bea", "carl", "carl"}));

    // Two rows, then the Delete key on the list.
    ClickRows({0, 3});
    TypeKey(WXK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return table->GetItemCount() == 5; })) << "Delete did not remove the rows";
    Settle(window);
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan", "Bea", "carl", "carl"}));

    // Sorted by a click on a heading, then every row selected with Ctrl+A and removed.
    ClickColumn(table, 0);
    Settle(window);
    EXPECT_EQ(Column(table, 0), (Texts{"Bea", "Zoe", "alan", "carl", "carl"}));  // capitals first
    ClickRows({1});
    TypeKey('A', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return SelectedRows(table).size() == 5; })) << "Ctrl+A selected " << SelectedRows(table).size();
    ClickButton(window, wxID_REMOVE);
    ASSERT_TRUE(WaitFor([&] { return table->GetItemCount() == 0; }));
    Settle(window);
    EXPECT_FALSE(window->FindWindow(wxID_REMOVE)->IsEnabled());
    EXPECT_EQ(Utf8(window->GetStatusBar()->GetStatusText()), "");
}

TEST_F(PlayerTest, AddingWhileRowsAreSelectedAndSortedRepaintsTheWindow) {
    AddLaps(race, {0, 2, 4});
    LapTableCtrl* table = window->LapTable();
    ClickColumn(table, 2);  // Time
    Settle(window);
    ClickRows({0, 2});

    // "Add..." pressed with the mouse while two rows are selected.
    bool added = false;
    wxTEST_DIALOG(
        {
            ClickButton(window, wxID_ADD);
            added = WaitFor([&] { return table->GetItemCount() == 5; });
        },
        wxExpectModal<AddDialog>([&](AddDialog& dialog) {
            PickFile(dialog, race);
            dialog.LapList()->Check(1, true);
            dialog.LapList()->Check(7, true);
            Click(&dialog, wxID_SAVE);
        }));
    ASSERT_TRUE(added);
    Settle(window);
    // The rows come back in their natural order, the new laps last.
    EXPECT_EQ(Column(table, 2), (Texts{"1:30.000", "1:31.000", "1:32.000", "1:29.000", "1:32.000"}));

    ClickRows({4});
    EXPECT_EQ(Utf8(window->GetStatusBar()->GetStatusText()), Utf8(NormalPath(wxString::FromUTF8(race))));
    ClickButton(window, wxID_REMOVE);
    ASSERT_TRUE(WaitFor([&] { return table->GetItemCount() == 4; }));
    Settle(window);
}

// The add-laps dialog shown on the screen and worked with the mouse and keys:
// rows selected and ticked, sorted, filtered, another file loaded over
// selected rows, and "Add" clicked.
TEST_F(PlayerTest, TheAddLapsDialogWorkedWithMouseAndKeysRepaintsThroughout) {
    const std::string other = folder / "other.vcr";
    ReplayBuilder small = ThreeDrivers();
    ASSERT_TRUE(small.Save(other));
    LapTableCtrl* table = window->LapTable();

    bool played = false;
    wxTEST_DIALOG(
        {
            ClickButton(window, wxID_ADD);
            played = WaitFor([&] { return table->GetItemCount() > 0; });
        },
        wxExpectModal<AddDialog>([&](AddDialog& dialog) {
            dialog.Show();
            dialog.Raise();
            ASSERT_TRUE(WaitFor([&] { return dialog.IsShownOnScreen(); }));
            PickFile(dialog, race);
            LapCheckListCtrl* list = dialog.LapList();
            ASSERT_EQ(list->GetItemCount(), 12);
            Settle(&dialog);

            // Rows chosen by clicking their names, ticked with Space.
            ClickRow(list, 3, 1);
            ASSERT_TRUE(WaitFor([&] { return SelectedRows(list) == std::vector<long>{3}; }));
            TypeKey(WXK_SPACE);
            ASSERT_TRUE(WaitFor([&] { return TickedRows(list) == std::vector<long>{3}; }));
            Settle(&dialog);

            // Sorted by time with the selection on, then filtered down.
            ClickColumn(list, 3);
            Settle(&dialog);
            TypeKey('A', wxMOD_CONTROL);
            ASSERT_TRUE(WaitFor([&] { return SelectedRows(list).size() == 12; }));
            Settle(&dialog);
            dialog.FilterField()->SetValue("E");
            ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() == 6; })) << list->GetItemCount();
            Settle(&dialog);
            dialog.FilterField()->SetValue("");
            Settle(&dialog);

            // Another file over a selected row, then back to the race.
            ClickRow(list, 0, 1);
            ASSERT_TRUE(WaitFor([&] { return SelectedRows(list) == std::vector<long>{0}; }));
            PickFile(dialog, other);
            ASSERT_EQ(list->GetItemCount(), 3);
            Settle(&dialog);
            PickFile(dialog, race);
            Settle(&dialog);
            ClickRow(list, 5, 1);
            ASSERT_TRUE(WaitFor([&] { return SelectedRows(list) == std::vector<long>{5}; }));
            TypeKey(WXK_SPACE);
            ASSERT_TRUE(WaitFor([&] { return TickedRows(list).size() == 1; }));
            Settle(&dialog);
            ClickButton(&dialog, wxID_SAVE);
            ASSERT_TRUE(WaitFor([&] { return !dialog.IsShown(); })) << "Add did not end the dialog";
        }));
    ASSERT_TRUE(played);
    Settle(window);
    EXPECT_EQ(table->GetItemCount(), 1);
}

}  // namespace
}  // namespace qtestgui
