/*
 * Plays the user's part for the window tests: toolkit events are built by hand and handed to the
 * controls' own handlers, so each handler has finished when its helper returns. Other helpers read
 * lists back as UTF-8 texts or row numbers for comparison. The fixture surrounds each test with a
 * settings file in its folder, its own reporter and a fresh window, and undoes this afterwards.
 */
#include "gui_test_util.h"

#include <fstream>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace qtestgui {

// A failed ASSERT leaves only this function, and the calling test runs on. A dialog opened by the
// click has closed again when this returns.
void Click(wxWindow* top, int id) {
    auto* button = dynamic_cast<wxButton*>(top->FindWindow(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->IsEnabled()) << Utf8(button->GetLabel()) << " is disabled";
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void PressKey(wxWindow* window, int key, int modifiers) {
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = key;
    press.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    press.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    press.m_altDown = (modifiers & wxMOD_ALT) != 0;
    press.SetEventObject(window);
    press.SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(press);
}

void ClickColumn(wxListCtrl* list, int column) {
    ASSERT_LT(column, list->GetColumnCount());
    wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
    click.SetEventObject(list);
    click.m_col = column;
    list->GetEventHandler()->ProcessEvent(click);
}

void Choose(wxChoice* choice, int index) {
    // SetSelection sends no event of its own, so the handler runs only through the one built
    // below.
    choice->SetSelection(index);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetEventObject(choice);
    pick.SetInt(index);
    pick.SetString(choice->GetString(index));
    choice->GetEventHandler()->ProcessEvent(pick);
}

void PickFile(AddDialog& dialog, const std::string& path) {
    wxFilePickerCtrl* picker = dialog.FilePicker();
    const wxString name = wxString::FromUTF8(path);
    picker->SetPath(name);
    wxFileDirPickerEvent picked(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), name);
    picker->GetEventHandler()->ProcessEvent(picked);
}

std::vector<std::string> Headings(const wxListCtrl* list) {
    std::vector<std::string> headings;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, item);
        headings.push_back(Utf8(item.GetText()));
    }
    return headings;
}

std::vector<std::string> Column(const wxListCtrl* list, int column) {
    std::vector<std::string> texts;
    for (long row = 0; row < list->GetItemCount(); ++row) texts.push_back(Utf8(list->GetItemText(row, column)));
    return texts;
}

std::vector<long> SelectedRows(const wxListCtrl* list) {
    std::vector<long> rows;
    // Only rows after the one asked from: a control whose window could not be
    // made answers 0 every time, and the test should fail, not fill memory.
    for (long row = -1;;) {
        const long next = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        // Also ends the search at -1, the answer for no further row: with rows 1 and 3 selected,
        // row goes -1, 1, 3 and then next is -1.
        if (next <= row) return rows;
        rows.push_back(row = next);
    }
}

std::vector<long> TickedRows(const wxCheckListCtrl* list) {
    std::vector<long> rows;
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->IsChecked(row)) rows.push_back(row);
    return rows;
}

bool WriteTextFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Flushing first lets a failed write show in the result; a file that could not be opened gives
    // false too.
    return static_cast<bool>(out.flush());
}

// The condition is tested before the clock, so it gets one try even with zero seconds. Yielding
// lets pending events run, which may be what makes it true.
bool WaitFor(const std::function<bool()>& condition, double seconds) {
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > seconds * 1000) return false;
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

void MainWindowTest::SetUp() {
    TestLog().entries.clear();
    previousReporter = SetReporter(&reporter);
    // Set returns the former settings object, which the caller must delete; null is harmless here.
    delete wxConfigBase::Set(new wxFileConfig("Quorvel", wxEmptyString, wxString::FromUTF8(folder / "settings.ini"),
                                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    window = new TestMainDialog;
    window->Show();
}

// The settings stay in place, so the second window starts from what the first one left there.
void MainWindowTest::Reopen() {
    window->Close();
    DeletePendingWindows();
    ASSERT_FALSE(window) << "the window did not close";
    window = new TestMainDialog;
    window->Show();
}

// The window goes first, while its settings and reporter still exist.
void MainWindowTest::TearDown() {
    if (window) window->Destroy();
    DeletePendingWindows();
    delete wxConfigBase::Set(nullptr);
    SetReporter(previousReporter);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(TestLog().entries.empty()) << "logged: " << TestLog().entries.front().second;
}

// An empty list of rows presses the fastest-laps button instead of ticking rows.
void MainWindowTest::AddLaps(const std::string& path, const std::vector<long>& rows) {
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      if (rows.empty())
                          Click(&dialog, AddDialog::ID_FASTEST_LAPS);
                      for (long row : rows) dialog.LapList()->Check(row, true);
                      Click(&dialog, wxID_SAVE);
                  }));
}

void MainWindowTest::Select(const std::vector<long>& rows) {
    wxListCtrl* table = window->LapTable();
    // State 0 under the selected mask clears only that bit, so earlier selections do not linger.
    for (long row = 0; row < table->GetItemCount(); ++row) table->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) table->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The third sector is what remains of the lap: 90 - 30 - 35 = 25 for Zoe, 33 for alan, 35 for Bea.
// Lap number, time and each sector put the drivers in different orders, so sorting by the wrong
// one shows.
ReplayBuilder ThreeDrivers(const std::string& mod, const std::string& track) {
    ReplayBuilder race;
    race.Texts(mod, track).SessionType(7);
    race.Participant(1, "Zoe").Participant(2, "alan").Participant(3, "Bea");
    race.Lap(1, 0.0f, 4, 90.0f, 30.0f, 35.0f);
    race.Lap(2, 0.0f, 1, 94.0f, 28.0f, 33.0f);
    race.Lap(3, 0.0f, 6, 92.0f, 29.0f, 28.0f);
    return race;
}

}  // namespace qtestgui
