#pragma once

// Driving the windows from tests: clicks sent as the controls send them,
// expectations for the dialogs they open, and small fixture replays.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/weakref.h>

#include "gui/add_dialog.h"
#include "gui/checklistctrl.h"
#include "gui/lap_list_ctrl.h"
#include "gui/main_dialog.h"
#include "gui/window_reporter.h"
#include "gui/wx_text.h"
#include "gui_test_app.h"
#include "replay_builder.h"

namespace qtestgui {


// Presses the button with `id` inside `top` the way a click does. The button
// must exist, be shown and be enabled: a test cannot press what a user cannot.
void Click(wxWindow* top, int id);
// A key pressed while `window` has the focus (WXK_SPACE, 'A' with wxMOD_CONTROL...).
void PressKey(wxWindow* window, int key, int modifiers = wxMOD_NONE);
// A click on a column header.
void ClickColumn(wxListCtrl* list, int column);
// The user picking an item of the choice.
void Choose(wxChoice* choice, int index);
// The user picking a file in the dialog's file picker.
void PickFile(AddDialog& dialog, const std::string& path);

std::vector<std::string> Headings(const wxListCtrl* list);
// The texts of one column, top row first.
std::vector<std::string> Column(const wxListCtrl* list, int column);
std::vector<long> SelectedRows(const wxListCtrl* list);
std::vector<long> TickedRows(const wxCheckListCtrl* list);

bool WriteTextFile(const std::string& path, const std::string& bytes);

// Runs the event loop until `condition` holds or `seconds` pass; whether it held.
bool WaitFor(const std::function<bool()>& condition, double seconds = 5.0);

// A message box with exactly this text, caption and icon, answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(std::string text, std::string caption, long icon)
        : text_(std::move(text)), caption_(std::move(caption)), icon_(icon) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetMessage()), text_);
        EXPECT_EQ(Utf8(dialog->GetCaption()), caption_);
        EXPECT_EQ(dialog->GetMessageDialogStyle() & wxICON_MASK, icon_) << text_;
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + wxString::FromUTF8(text_) + "\""; }

private:
    std::string text_, caption_;
    long icon_;
};

// A main window whose save dialog answers with `savePath`.
class TestMainDialog : public MainDialog {
public:
    wxString savePath;
    int saveDialogs = 0;
    // What the last save dialog was opened with.
    wxString askedFolder, askedName;

protected:
    wxString AskOutputPath(const wxString& folder, const wxString& name) override {
        ++saveDialogs;
        askedFolder = folder;
        askedName = name;
        return savePath;
    }
};

// Each test gets a shown main window of its own, a folder for its files and
// settings of its own (a file in that folder), so no test reads or writes the
// user's settings or those another test left.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Closes the window as the user does (its settings are written) and opens
    // a new one, as the next run of the program would.
    void Reopen();

    // Runs "Add..." with the add-laps dialog played by `user`: picks `path`,
    // then ticks the rows (or presses "Fastest Laps" when `rows` is empty) and
    // presses "Add".
    void AddLaps(const std::string& path, const std::vector<long>& rows = {});
    void Select(const std::vector<long>& rows);

    qtest::TempDir folder;
    wxWeakRef<TestMainDialog> window;
    // What the replay layer reports reaches the user as in the program.
    WindowReporter reporter;
    Reporter* previousReporter = nullptr;
};

// Three drivers, one timed lap each, ordered differently by every column:
//   Zoe (slot 1)  lap 5  1:30.000  0:30.000  0:35.000  0:25.000
//   alan (slot 2) lap 2  1:34.000  0:28.000  0:33.000  0:33.000
//   Bea (slot 3)  lap 7  1:32.000  0:29.000  0:28.000  0:35.000
ReplayBuilder ThreeDrivers(const std::string& mod = "Test Series.rfm", const std::string& track = "Test Ring.gdb");

}  // namespace qtestgui

// The add-laps dialog as a test plays it: `user` works the dialog (picks
// files, ticks rows, presses buttons); ShowModal returns the code the dialog
// ended with.
template <>
class wxExpectModal<AddDialog> : public wxExpectModalBase<AddDialog> {
public:
    explicit wxExpectModal(std::function<void(AddDialog&)> user) : user_(std::move(user)) {}

protected:
    int OnInvoked(AddDialog* dialog) const override {
        user_(*dialog);
        return dialog->GetReturnCode();
    }

private:
    std::function<void(AddDialog&)> user_;
};
