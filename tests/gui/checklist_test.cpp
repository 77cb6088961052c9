// The check-list control: ticks through Check and IsChecked, and a real
// click on a row's picture against one on its text.

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "gui_test_util.h"

namespace qtestgui {
namespace {

// Gives each test a bare list in its own shown frame, without the add-laps dialog, so that ticking
// is tested on the control alone. The list is a child of the frame and is destroyed with it.
class CheckListTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "check list", wxPoint(0, 0), wxSize(400, 300));
        list = new wxCheckListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VRULES);
        // A tick is announced through the ordinary selection event with row -1. Real selections
        // carry a row index of 0 or more, so they are not counted here.
        list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
            // The notification names no row.
            if (event.GetEventObject() == list && event.GetIndex() == -1) ++notifications;
            event.Skip();
        });
        frame->Show();
    }
    void TearDown() override {
        // Destroy on a top-level window only queues the deletion, so the pending windows are
        // cleared before the next test creates its own.
        frame->Destroy();
        DeletePendingWindows();
    }

    // Rows as the add-laps dialog makes them: an unticked picture, then text.
    void AddRows() {
        // A new list already has the columns "Item" and "Value"; they have to go before the
        // dialog's columns are inserted.
        list->ClearAll();
        list->InsertColumn(0, "Select", wxLIST_FORMAT_CENTRE);
        list->InsertColumn(1, "Owner");
        for (long row : {0, 1}) {
            list->InsertItem(row, wxEmptyString, 0);
            list->SetItem(row, 1, row == 0 ? "Driver A" : "Driver B");
        }
        // Autosizing measures the cell contents, so it has to come after the rows are in.
        list->SetColumnWidth(0, wxLIST_AUTOSIZE);
        list->SetColumnWidth(1, wxLIST_AUTOSIZE);
    }

    wxFrame* frame = nullptr;
    wxCheckListCtrl* list = nullptr;
    int notifications = 0;
};

TEST_F(CheckListTest, CheckSetsTheTickAndAlwaysNotifies) {
    EXPECT_EQ(Headings(list), (std::vector<std::string>{"Item", "Value"}));
    list->InsertItem(0, "no picture given");
    EXPECT_FALSE(list->IsChecked(0));
    // The list has one row, so 1 and -1 name no row. Such queries answer false.
    EXPECT_FALSE(list->IsChecked(1));
    EXPECT_FALSE(list->IsChecked(-1));

    list->Check(0, true);
    EXPECT_TRUE(list->IsChecked(0));
    list->Check(0, true);
    EXPECT_TRUE(list->IsChecked(0));
    list->Check(0, false);
    EXPECT_FALSE(list->IsChecked(0));
    // Three calls give three notifications, although the second one ticked a row that was ticked
    // already.
    EXPECT_EQ(notifications, 3);
    EXPECT_TRUE(SelectedRows(list).empty()) << "a tick is no selection";
}

TEST_F(CheckListTest, OnlyAButtonDownOnThePictureToggles) {
    AddRows();
    const wxPoint picture = list->PictureRect(1).GetPosition() + wxPoint(8, 8);
    // Hands the event straight to the control's handlers, so this test depends on neither the real
    // pointer nor the toolkit's click detection.
    auto send = [&](wxEventType type, wxPoint at) {
        wxMouseEvent mouse(type);
        mouse.SetPosition(at);
        mouse.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(mouse);
    };
    send(wxEVT_LEFT_DOWN, picture);
    EXPECT_EQ(TickedRows(list), (std::vector<long>{1}));
    // A physical double-click delivers a second press as this event type. If it or the release
    // toggled too, the tick just set would be lost.
    send(wxEVT_LEFT_DCLICK, picture);
    send(wxEVT_LEFT_UP, picture);
    EXPECT_EQ(TickedRows(list), (std::vector<long>{1}));
    send(wxEVT_LEFT_DOWN, picture + wxPoint(12, 0));  // in the row, beside the picture
    EXPECT_EQ(TickedRows(list), (std::vector<long>{1}));
    send(wxEVT_LEFT_DOWN, picture);
    EXPECT_TRUE(TickedRows(list).empty());
}

TEST_F(CheckListTest, ARealClickOnThePictureTicksAndOnTheTextOnlySelects) {
    AddRows();
    frame->Raise();
    // Item rectangles and screen positions are of use only once the window is really on screen and
    // high enough for its rows.
    ASSERT_TRUE(WaitFor([&] { return list->IsShownOnScreen() && list->GetClientSize().y > 50; }));

    wxRect picture;
    ASSERT_TRUE(list->GetSubItemRect(1, 0, picture, wxLIST_RECT_ICON));
    wxRect text;
    ASSERT_TRUE(list->GetSubItemRect(1, 1, text));
    wxUIActionSimulator mouse;
    auto clickAt = [&](wxPoint inList) {
        mouse.MouseMove(list->ClientToScreen(inList));
        // Lets the pointer move be processed before the button goes down, so that the click lands
        // at the new place.
        wxYield();
        mouse.MouseClick();
    };
    // The two clicks on the picture lie more than the double-click distance
    // apart, so that the toolkit sees two clicks and no double-click.
    const int middle = picture.y + picture.height / 2;
    clickAt(wxPoint(picture.x + 3, middle));
    ASSERT_TRUE(WaitFor([&] { return list->IsChecked(1); })) << "the picture click did not tick the row";
    EXPECT_FALSE(list->IsChecked(0));
    EXPECT_TRUE(SelectedRows(list).empty()) << "a click on the picture does not select";

    clickAt(wxPoint(picture.x + 13, middle));
    ASSERT_TRUE(WaitFor([&] { return !list->IsChecked(1); })) << "the second click did not untick";

    // The middle of the "Owner" cell, well away from the picture. This click must select row 1 and
    // leave it unticked.
    clickAt(text.GetPosition() + wxPoint(text.width / 2, text.height / 2));
    ASSERT_TRUE(WaitFor([&] { return SelectedRows(list) == std::vector<long>{1}; }));
    EXPECT_TRUE(TickedRows(list).empty()) << "a click on the text does not tick";
}

}  // namespace
}  // namespace qtestgui
