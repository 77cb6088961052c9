// What makes the windows comfortable to come back to, and what each run starts
// afresh with: the recent files, dropped files, the file dialogs' types, the
// source file of each row, the keyboard, the add-laps dialog's filter and
// columns that fit their texts.

#include <fstream>
#include <iterator>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/stopwatch.h>
#include <wx/tokenzr.h>

#ifdef __UNIX__
#include <sys/stat.h>
#endif

#include "gui/file_drop.h"
#include "gui/file_types.h"
#include "gui/settings.h"
#include "gui_test_util.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;
using ComfortTest = MainWindowTest;

// The files a recent-files list offers, after its first item.
std::vector<wxString> Items(const wxChoice* choice) {
    std::vector<wxString> items;
    for (unsigned i = 1; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i));
    return items;
}

// "Add..." with the add-laps dialog worked by `user`, then cancelled unless it ended.
void WithAddDialog(MainDialog* window, const std::function<void(AddDialog&)>& user) {
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      user(dialog);
                      if (dialog.IsShown()) Click(&dialog, wxID_CANCEL);
                  }));
}

// The synchronisation, the interval, the sort and the window's size of one
// run are not taken up by the next: each run starts as the window was made.
TEST_F(ComfortTest, TheNextRunStartsFresh) {
    const wxSize fresh = window->GetSize();
    Choose(window->SyncChoice(), 4 /* staggered start */);
    window->IntervalSpin()->SetValue(45);
    wxSpinEvent spun(wxEVT_SPINCTRL, window->IntervalSpin()->GetId());
    spun.SetEventObject(window->IntervalSpin());
    window->IntervalSpin()->GetEventHandler()->ProcessEvent(spun);

    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0, 1, 2});
    ClickColumn(window->LapTable(), 2);
    ClickColumn(window->LapTable(), 2);  // "Time" descending
    window->SetSize(wxRect(60, 50, 900, 700));
    WaitFor([&] { return window->GetSize() == wxSize(900, 700); }, 2.0);
    Reopen();

    EXPECT_EQ(window->SyncChoice()->GetSelection(), 0);
    EXPECT_EQ(window->IntervalSpin()->GetValue(), 0);
    EXPECT_FALSE(window->IntervalSpin()->IsEnabled());
    EXPECT_EQ(window->GetSize(), fresh);

    AddLaps(path, {0, 1, 2});
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Zoe", "alan", "Bea"})) << "natural order";
    EXPECT_EQ(window->LapTable()->GetSortIndicator(), -1);
    ClickColumn(window->LapTable(), 2);
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Zoe", "Bea", "alan"})) << "\"Time\" starts ascending";
}

// The sorts the settings file of earlier runs kept are not taken up: both
// lists open in their natural order.
TEST_F(ComfortTest, SortsKeptInAnEarlierSettingsFileAreNotTakenUp) {
    window->Destroy();
    DeletePendingWindows();
    const std::string settingsPath = folder / "kept.ini";
    ASSERT_TRUE(WriteTextFile(settingsPath, "[Sort/LapTable]\nColumn=2\nAscending=0\n"
                                            "[Sort/AddLapsList]\nColumn=3\nAscending=1\n"));
    wxString notice;
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(settingsPath), notice));
    EXPECT_TRUE(notice.empty()) << notice;
    window = new TestMainDialog;
    window->Show();

    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    WithAddDialog(window, [&](AddDialog& dialog) {
        PickFile(dialog, path);
        EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "alan", "Bea"}));
        EXPECT_EQ(dialog.LapList()->GetSortIndicator(), -1);
    });
    AddLaps(path, {0, 1, 2});
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Zoe", "alan", "Bea"}));
    EXPECT_EQ(window->LapTable()->GetSortIndicator(), -1);
}

// A place and size kept by an earlier run (here one off every screen) are
// not taken up: the window opens as it was made.
TEST_F(ComfortTest, APlaceKeptInAnEarlierSettingsFileIsNotTakenUp) {
    const wxSize fresh = window->GetSize();
    window->Destroy();
    DeletePendingWindows();
    wxConfigBase* config = wxConfigBase::Get(false);
    ASSERT_NE(config, nullptr);
    const wxRect screen = wxDisplay(0u).GetClientArea();
    config->Write("/Windows/MainWindow/X", 5000L + screen.width);
    config->Write("/Windows/MainWindow/Y", -3000L);
    config->Write("/Windows/MainWindow/Width", 4000L + screen.width);
    config->Write("/Windows/MainWindow/Height", 700L);

    window = new TestMainDialog;
    window->Show();
    EXPECT_EQ(window->GetSize(), fresh);
    EXPECT_TRUE(screen.Intersects(window->GetRect()));
}

TEST_F(ComfortTest, TheAddDialogRemembersTheLastEightFiles) {
    WithAddDialog(window, [](AddDialog& dialog) {
        EXPECT_TRUE(Items(dialog.RecentChoice()).empty());
        EXPECT_EQ(Utf8(dialog.RecentChoice()->GetStringSelection()), "No file opened yet");
        EXPECT_FALSE(dialog.RecentChoice()->IsEnabled());
    });

    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i) {
        paths.push_back(folder / ("race" + std::to_string(i) + ".vcr"));
        ASSERT_TRUE(ThreeDrivers().Save(paths.back()));
    }
    WithAddDialog(window, [&](AddDialog& dialog) {
        for (const std::string& path : paths) PickFile(dialog, path);
        PickFile(dialog, paths[3]);  // again: moves to the top, listed once
    });

    std::vector<wxString> expected;
    expected.push_back(wxString::FromUTF8(paths[3]));
    for (int i = 8; i >= 2; --i)
        if (i != 3) expected.push_back(wxString::FromUTF8(paths[i]));
    ASSERT_EQ(expected.size(), 7u);
    expected.push_back(wxString::FromUTF8(paths[1]));

    WithAddDialog(window, [&](AddDialog& dialog) {
        EXPECT_EQ(Items(dialog.RecentChoice()), expected);
        EXPECT_EQ(Utf8(dialog.RecentChoice()->GetStringSelection()), "Open one of the last 8 files");
        // The picker itself starts empty.
        EXPECT_TRUE(dialog.FilePicker()->GetPath().empty());
        // Picking one loads it as the picker does.
        Choose(dialog.RecentChoice(), 3);
        EXPECT_EQ(dialog.LoadedPath(), expected[2]);
        EXPECT_EQ(dialog.RecentChoice()->GetSelection(), 0);
        EXPECT_EQ(dialog.LapList()->GetItemCount(), 3);
        EXPECT_EQ(Items(dialog.RecentChoice())[0], expected[2]);

        // A file that went away is said so and nothing changes.
        ASSERT_EQ(Items(dialog.RecentChoice())[2], expected[1]);
        ASSERT_TRUE(wxRemoveFile(expected[1]));
        wxTEST_DIALOG(Choose(dialog.RecentChoice(), 3),
                      ExpectMessage(Utf8(expected[1]) + "\nThis file is no longer there.", "Quorvel",
                                    wxICON_EXCLAMATION));
        EXPECT_EQ(dialog.LoadedPath(), expected[2]);
        // ... and it is taken off the list.
        const std::vector<wxString> left = Items(dialog.RecentChoice());
        EXPECT_EQ(left.size(), 7u);
        EXPECT_EQ(std::count(left.begin(), left.end(), expected[1]), 0);
        EXPECT_EQ(settings::RecentFiles().size(), 7u);
    });
}

// The key as it reaches the dialog before the control with the focus.
void PressEnter(wxWindow* where) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_RETURN;
    key.SetEventObject(where);
    key.SetId(where->GetId());
    where->GetEventHandler()->ProcessEvent(key);
}

// Runs what is waiting to run once the current event has been handled.
void RunPending() {
    ASSERT_TRUE(WaitFor([] { return !wxTheApp->HasPendingEvents(); }));
}

// Typing a path opens nothing; Enter in the file field opens it. Whatever Enter
// opens or refuses comes after the key has been handled (no box opens while it
// is down: the test fails on any box it did not expect), so the key never
// answers the box it caused. Elsewhere, Enter adds once a lap is ticked.
TEST_F(ComfortTest, EnterOpensTheTypedFileAndAddsFromAnywhere) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0});  // laps held: another track is refused
    const std::string other = folder / "other.vcr";
    ASSERT_TRUE(ThreeDrivers("Test Series.rfm", "Mills_Short.gdb").Save(other));
    const std::string folderName = folder / "x.vcr";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folderName)));

    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      wxTextCtrl* field = dialog.FilePicker()->GetTextCtrl();
                      ASSERT_NE(field, nullptr);
                      field->SetValue(wxString::FromUTF8(other));
                      EXPECT_EQ(dialog.LoadedReplay(), nullptr) << "typing opened the file";
                      PressEnter(field);
                      wxTEST_DIALOG(RunPending(),
                                    ExpectMessage("Selected file is from a different track to the laps that have "
                                                  "already been loaded.",
                                                  "Quorvel", wxICON_EXCLAMATION));
                      EXPECT_EQ(dialog.LoadedReplay(), nullptr);

                      field->SetValue(wxString::FromUTF8(folderName));
                      PressEnter(field);
                      wxTEST_DIALOG(RunPending(), ExpectMessage("\"" + folderName +
                                                                    "\" is a folder, not a replay file.",
                                                                "Quorvel", wxICON_EXCLAMATION));
                      field->SetValue(wxString::FromUTF8(folder / "missing.vcr"));
                      PressEnter(field);
                      wxTEST_DIALOG(RunPending(), ExpectMessage("\"" + folder / "missing.vcr" + "\" is not there.",
                                                                "Quorvel", wxICON_EXCLAMATION));
#ifdef __UNIX__
                      // A pipe is there, but is no file: said so, and the open never waits on it.
                      const std::string pipe = folder / "pipe.vcr";
                      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
                      field->SetValue(wxString::FromUTF8(pipe));
                      PressEnter(field);
                      wxTEST_DIALOG(RunPending(),
                                    ExpectMessage("\"" + pipe + "\" is a pipe or a device, not a regular file.",
                                                  "Quorvel", wxICON_EXCLAMATION));
#endif

                      field->SetValue(wxString::FromUTF8(path));
                      PressEnter(field);
                      RunPending();
                      ASSERT_NE(dialog.LoadedReplay(), nullptr);
                      EXPECT_EQ(dialog.LapList()->GetItemCount(), 3);
                      // Nothing ticked: Enter is "Add", which asks for a tick.
                      PressEnter(field);
                      wxTEST_DIALOG(RunPending(), ExpectMessage("Please tick one or more laps to add first.", "Error",
                                                                wxICON_EXCLAMATION));
                      EXPECT_NE(dialog.LoadedReplay(), nullptr);
                      EXPECT_EQ(dialog.LapList()->GetItemCount(), 3);
                      // Ticked: Enter in the file field (showing the file) adds.
                      dialog.LapList()->Check(1, true);
                      PressEnter(field);
                      RunPending();
                      EXPECT_EQ(dialog.GetReturnCode(), 1);
                  }));
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Zoe", "alan"}));

    // From the filter field too; the box Add gives waits for the key to be done.
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      PressEnter(dialog.FilterField());
                      wxTEST_DIALOG(RunPending(), ExpectMessage("Please tick one or more laps to add first.", "Error",
                                                                wxICON_EXCLAMATION));
                      EXPECT_EQ(dialog.GetReturnCode(), 0);
                      dialog.LapList()->Check(2, true);
                      PressEnter(dialog.FilterField());
                      RunPending();
                      EXPECT_EQ(dialog.GetReturnCode(), 1);
                  }));
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Zoe", "alan", "Bea"}));
}

// Opened, resized and closed again and again, the dialog opens at the size it
// is made with, never at the one it was left at. (Run under a window
// manager's frame as well: without one the frame adds nothing.)
TEST_F(ComfortTest, TheAddDialogOpensAtItsOwnSizeEveryTime) {
    std::vector<wxSize> sizes;
    for (int run = 0; run < 3; ++run) {
        WithAddDialog(window, [&](AddDialog& dialog) {
            dialog.Show();
            ASSERT_TRUE(WaitFor([&] { return dialog.IsShownOnScreen(); }));
            if (run == 0) dialog.SetClientSize(wxSize(700, 560));
            // The window manager's frame, if any, comes a moment after the
            // window: the size is taken once it has held for a tenth of a second.
            wxSize last = dialog.GetSize();
            wxStopWatch steady;
            WaitFor([&] {
                if (dialog.GetSize() != last) {
                    last = dialog.GetSize();
                    steady.Start();
                }
                return steady.Time() >= 100;
            });
            sizes.push_back(dialog.GetClientSize());
        });
    }
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], wxSize(700, 560));
    EXPECT_NE(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2], sizes[1]);
}

TEST_F(ComfortTest, FileDialogsTakeReplaysInAnyLetterCaseAndOfferAllFiles) {
    const wxArrayString parts = wxSplit(ReplayWildcard(), '|');
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], "rFactor replay files (*.vcr)");
    EXPECT_TRUE(parts[2].StartsWith("All files"));
    auto matches = [](const wxString& patterns, const wxString& name) {
        for (const wxString& pattern : wxSplit(patterns, ';')) {
#ifdef __WXMSW__
            // The Windows file dialog matches a pattern in any letter case.
            if (wxMatchWild(pattern.Lower(), name.Lower(), false)) return true;
#else
            if (wxMatchWild(pattern, name, false)) return true;
#endif
        }
        return false;
    };
    for (const char* name : {"race.vcr", "RACE.VCR", "Race.Vcr", "q.vCr"}) EXPECT_TRUE(matches(parts[1], name)) << name;
    for (const char* name : {"race.vcr.gz", "race.txt", "vcr"}) EXPECT_FALSE(matches(parts[1], name)) << name;
    EXPECT_TRUE(matches(parts[3], "notes.txt"));
}

// The save dialog of "Generate..." gets no folder and no file name of ours,
// also after a file was saved.
TEST_F(ComfortTest, GenerateGivesTheSaveDialogNoFolderAndNoName) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers("Test Series.rfm", "Mills: Long.gdb").Save(path));
    AddLaps(path, {0, 2});
    window->savePath = wxString();  // cancelled
    Click(window, wxID_SAVE);
    EXPECT_TRUE(window->askedName.empty());
    EXPECT_TRUE(window->askedFolder.empty());

    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder / "out")));
    window->savePath = wxString::FromUTF8(folder / "out/merged.vcr");
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    window->savePath = wxString();
    Click(window, wxID_SAVE);
    EXPECT_EQ(window->saveDialogs, 3);
    EXPECT_TRUE(window->askedName.empty());
    EXPECT_TRUE(window->askedFolder.empty());
}

TEST_F(ComfortTest, ExportOpensInTheFolderOfTheLastExport) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0});
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder / "sheets")));
    std::vector<wxString> askedIn;
    wxString answer = wxString::FromUTF8(folder / "sheets/mine.csv");
    window->LapTable()->View().SetExportPathAsker([&](const wxString& where, const wxString& name) {
        askedIn.push_back(where);
        EXPECT_EQ(name, "laps.csv");
        return answer;
    });
    window->LapTable()->View().AskAndExport();
    EXPECT_TRUE(wxFileName::FileExists(answer));
    answer.clear();  // cancelled
    window->LapTable()->View().AskAndExport();
    EXPECT_EQ(askedIn, (std::vector<wxString>{wxString(), wxString::FromUTF8(folder / "sheets")}));
}

// A sort lasts until the next Add or Remove, and the merge takes the rows as
// shown ("Staggered start" starts the top row first).
TEST_F(ComfortTest, ASortLastsUntilTheNextAddOrRemoveAndIsTheMergeOrder) {
    const std::string path = folder / "three.vcr", other = folder / "other.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    ASSERT_TRUE(ThreeDrivers().Save(other));
    AddLaps(path, {0, 1});  // Zoe 1:30, alan 1:34
    LapTableCtrl* table = window->LapTable();
    ClickColumn(table, 2);
    ClickColumn(table, 2);
    EXPECT_EQ(Column(table, 0), (Texts{"alan", "Zoe"}));
    ASSERT_EQ(window->RowLaps().size(), 2u);
    EXPECT_EQ(window->RowLaps()[0]->participant->driverName, "alan");

    AddLaps(other, {2});  // Bea 1:32 comes after them
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan", "Bea"}));
    EXPECT_EQ(table->GetSortIndicator(), -1);
    ASSERT_EQ(window->RowLaps().size(), 3u);
    EXPECT_EQ(window->RowLaps()[0]->participant->driverName, "Zoe");

    ClickColumn(table, 2);  // ascending: its third click
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "Bea", "alan"}));
    Select({0});
    Click(window, wxID_REMOVE);
    EXPECT_EQ(Column(table, 0), (Texts{"alan", "Bea"}));
    EXPECT_EQ(window->RowLaps()[0]->participant->driverName, "alan");
}

TEST_F(ComfortTest, EachRowNamesItsFileAndALapIsAddedAgain) {
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder / "a")));
    const std::string first = folder / "a/monday.vcr", second = folder / "tuesday.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(first));
    ASSERT_TRUE(ThreeDrivers().Save(second));
    AddLaps(first, {0, 1});
    AddLaps(second, {0});
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(Headings(table).back(), "File");
    EXPECT_EQ(Column(table, 7), (Texts{"monday.vcr", "monday.vcr", "tuesday.vcr"}));

    // The full path shows in the status bar for the row in focus.
    wxListEvent focused(wxEVT_LIST_ITEM_FOCUSED, table->GetId());
    focused.SetEventObject(table);
    focused.m_itemIndex = 2;
    table->GetEventHandler()->ProcessEvent(focused);
    EXPECT_EQ(Utf8(window->GetStatusBar()->GetStatusText()), second);

    // The same file's laps again (through another spelling of its path): all
    // of them are added, without a word, and name the file as the others do.
    const std::string sameFile = folder / "a/../a/monday.vcr";
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, sameFile);
                      for (long row : {0, 1, 2}) dialog.LapList()->Check(row, true);
                      Click(&dialog, wxID_SAVE);
                  }));
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan", "Zoe", "Zoe", "alan", "Bea"}));
    EXPECT_EQ(Column(table, 7),
              (Texts{"monday.vcr", "monday.vcr", "tuesday.vcr", "monday.vcr", "monday.vcr", "monday.vcr"}));
    EXPECT_EQ(window->Held().Replays().size(), 3u);
}

TEST_F(ComfortTest, TheKeyboardTicksRemovesSelectsAllAndAdds) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));

    // Every button has a mnemonic, in both windows.
    auto checkMnemonics = [](wxWindow* top) {
        std::vector<wxWindow*> todo = {top};
        int buttons = 0;
        while (!todo.empty()) {
            wxWindow* w = todo.back();
            todo.pop_back();
            for (wxWindow* child : w->GetChildren()) todo.push_back(child);
            if (auto* button = dynamic_cast<wxButton*>(w)) {
                ++buttons;
                EXPECT_NE(button->GetLabel().Find('&'), wxNOT_FOUND) << Utf8(button->GetLabel());
            }
        }
        EXPECT_GE(buttons, 3) << Utf8(top->GetLabel());
    };
    checkMnemonics(window);

    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      checkMnemonics(&dialog);
                      PickFile(dialog, path);
                      LapCheckListCtrl* list = dialog.LapList();
                      // Ctrl+A selects every row; Space ticks them, then unticks them.
                      PressKey(list, 'A', wxMOD_CONTROL);
                      EXPECT_EQ(SelectedRows(list), (std::vector<long>{0, 1, 2}));
                      PressKey(list, WXK_SPACE);
                      EXPECT_EQ(TickedRows(list), (std::vector<long>{0, 1, 2}));
                      PressKey(list, WXK_SPACE);
                      EXPECT_TRUE(TickedRows(list).empty());
                      // Some ticked: Space ticks the rest of the selection.
                      list->Check(1, true);
                      list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
                      for (long row : {0, 1}) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                      PressKey(list, WXK_SPACE);
                      EXPECT_EQ(TickedRows(list), (std::vector<long>{0, 1}));
                      // Enter adds.
                      PressKey(list, WXK_RETURN);
                  }));
    LapTableCtrl* table = window->LapTable();
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan"}));

    PressKey(table, 'A', wxMOD_CONTROL);
    EXPECT_EQ(SelectedRows(table), (std::vector<long>{0, 1}));
    Select({1});
    PressKey(table, WXK_DELETE);
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe"}));
    Select({});
    PressKey(table, WXK_DELETE);  // nothing selected: nothing happens, no box
    EXPECT_EQ(table->GetItemCount(), 1);
}

TEST_F(ComfortTest, TheFilterHidesRowsAndKeepsTheirTicks) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      LapCheckListCtrl* list = dialog.LapList();
                      EXPECT_EQ(Utf8(dialog.TickedLabel()->GetLabel()), "0 of 3 laps ticked");
                      list->Check(0, true);  // Zoe
                      EXPECT_EQ(Utf8(dialog.TickedLabel()->GetLabel()), "1 of 3 laps ticked");

                      // The selection stays with its laps, also after "select all".
                      list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);  // Bea
                      dialog.FilterField()->SetValue("A");  // capitals do not count: alan, Bea
                      EXPECT_EQ(Column(list, 1), (Texts{"alan", "Bea"}));
                      EXPECT_EQ(SelectedRows(list), (std::vector<long>{1}));
                      PressKey(list, 'A', wxMOD_CONTROL);
                      dialog.FilterField()->SetValue("");
                      EXPECT_EQ(SelectedRows(list), (std::vector<long>{1, 2})) << "Zoe was hidden at Ctrl+A";
                      dialog.FilterField()->SetValue("A");
                      list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
                      EXPECT_TRUE(TickedRows(list).empty());
                      list->Check(1, true);  // Bea
                      EXPECT_EQ(Utf8(dialog.TickedLabel()->GetLabel()), "2 of 3 laps ticked");
                      dialog.FilterField()->SetValue("zz");
                      EXPECT_EQ(list->GetItemCount(), 0);
                      EXPECT_TRUE(dialog.FindWindow(wxID_SAVE)->IsEnabled()) << "hidden ticks still count";

                      dialog.FilterField()->SetValue("");
                      EXPECT_EQ(Column(list, 1), (Texts{"Zoe", "alan", "Bea"}));
                      EXPECT_EQ(TickedRows(list), (std::vector<long>{0, 2}));
                      // Hidden ticked rows are added too.
                      dialog.FilterField()->SetValue("bea");
                      Click(&dialog, wxID_SAVE);
                  }));
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"Zoe", "Bea"}));
}

TEST_F(ComfortTest, DroppedReplaysOpenTheAddDialogOneAfterAnother) {
    const std::string first = folder / "first.vcr", second = folder / "SECOND.VCR", text = folder / "notes.txt";
    ASSERT_TRUE(ThreeDrivers().Save(first));
    ASSERT_TRUE(ThreeDrivers().Save(second));
    ASSERT_TRUE(WriteTextFile(text, "not a replay"));
    wxArrayString files;
    for (const std::string& f : {text, first, second}) files.Add(wxString::FromUTF8(f));

    wxDropTarget* target = window->GetDropTarget();
    ASSERT_NE(target, nullptr);
    auto* drop = dynamic_cast<ReplayFileDrop*>(target);
    ASSERT_NE(drop, nullptr);
    EXPECT_FALSE(drop->OnDropFiles(10, 10, wxArrayString(1, &files[0]))) << "no replay among them";

    std::vector<wxString> shown;
    auto addFirstRow = [&](AddDialog& dialog) {
        shown.push_back(dialog.LoadedPath());
        dialog.LapList()->Check(0, true);
        Click(&dialog, wxID_SAVE);
    };
    wxTEST_DIALOG(
        {
            EXPECT_TRUE(drop->OnDropFiles(10, 10, files));
            EXPECT_TRUE(WaitFor([&] { return window->LapTable()->GetItemCount() == 2; }));
        },
        wxExpectModal<AddDialog>(addFirstRow), wxExpectModal<AddDialog>(addFirstRow));
    EXPECT_EQ(shown, (std::vector<wxString>{wxString::FromUTF8(first), wxString::FromUTF8(second)}));

    // While a dialog of the window is open (the window disabled), a drop opens nothing.
    window->Disable();
    EXPECT_TRUE(drop->OnDropFiles(10, 10, files));
    WaitFor([] { return false; }, 0.3);
    window->Enable();
    EXPECT_EQ(window->LapTable()->GetItemCount(), 2);

    // A replay dropped on the dialog loads there.
    WithAddDialog(window, [&](AddDialog& dialog) {
        auto* dialogDrop = dynamic_cast<ReplayFileDrop*>(dialog.LapList()->GetDropTarget());
        ASSERT_NE(dialogDrop, nullptr);
        EXPECT_TRUE(dialogDrop->OnDropFiles(5, 5, wxArrayString(1, &files[2])));
        EXPECT_TRUE(WaitFor([&] { return dialog.LapList()->GetItemCount() == 3; }));
        EXPECT_EQ(dialog.LoadedPath(), wxString::FromUTF8(second));
    });
}

// The question after a cancelled dialog of a drop, answered with `answer`.
class AnswerQueue : public wxExpectModalBase<wxMessageDialog, AnswerQueue> {
public:
    AnswerQueue(std::string text, int answer) : text_(std::move(text)), answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetMessage()), text_);
        EXPECT_EQ(Utf8(dialog->GetCaption()), "Quorvel");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxCANCEL_DEFAULT) << "Enter and Escape stop";
        return answer_;
    }
    wxString GetDefaultDescription() const override { return "question \"" + wxString::FromUTF8(text_) + "\""; }

private:
    std::string text_;
    int answer_;
};

// Cancel in the dialog of one of many dropped files asks whether to go on:
// one answer stops the whole queue, the other opens the next file.
TEST_F(ComfortTest, ACancelledDropCanStopTheFilesStillToCome) {
    wxArrayString files;
    for (int i = 0; i < 5; ++i) {
        const std::string path = folder / ("drop" + std::to_string(i) + ".vcr");
        ASSERT_TRUE(ThreeDrivers().Save(path));
        files.Add(wxString::FromUTF8(path));
    }
    auto* drop = dynamic_cast<ReplayFileDrop*>(window->GetDropTarget());
    ASSERT_NE(drop, nullptr);
    std::vector<wxString> shown;
    auto cancel = [&](AddDialog& dialog) {
        shown.push_back(dialog.LoadedPath());
        Click(&dialog, wxID_CANCEL);
    };
    wxTEST_DIALOG(
        {
            EXPECT_TRUE(drop->OnDropFiles(10, 10, files));
            EXPECT_TRUE(WaitFor([&] { return shown.size() == 2; }));
            WaitFor([] { return false; }, 0.3);  // no third dialog comes
        },
        wxExpectModal<AddDialog>(cancel), AnswerQueue("4 more dropped files are waiting to be opened.", wxID_OK),
        wxExpectModal<AddDialog>(cancel), AnswerQueue("3 more dropped files are waiting to be opened.", wxID_CANCEL));
    EXPECT_EQ(shown, (std::vector<wxString>{files[0], files[1]}));
    EXPECT_EQ(window->LapTable()->GetItemCount(), 0);
}

// No cell text is cut off: every column is at least as wide as its texts.
void ExpectCellsFit(const wxListCtrl* list) {
    for (long row = 0; row < list->GetItemCount(); ++row)
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            const wxString text = list->GetItemText(row, c);
            EXPECT_GE(list->GetColumnWidth(c), list->GetTextExtent(text).x) << "row " << row << ": " << text;
        }
}

// The window at the size it opens with, six drivers' fastest laps added: the
// table grows wider than the list, which brings a scroll bar while the columns
// are being sized.
TEST_F(ComfortTest, EveryCellFitsItsColumnOnceLapsAreAdded) {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(10);
    const char* names[] = {"Alex Marlow", "BEN ORTIZ", "carla reyes", "Dmitri Volkov", "eva LINDGREN", "J\xFCrgen Wei\xDF"};
    for (uint8_t slot = 0; slot < 6; ++slot) {
        race.Participant(slot, names[slot]);
        race.Lap(slot, 0.0f, 1, 91.125f + slot, 25.5f, 30.25f + slot);
        race.Lap(slot, 91.125f + slot, 2, 88.5f + slot, 27.25f, 29.75f);
    }
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(race.Save(path));
    AddLaps(path);
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(table->GetItemCount(), 6);
    WaitFor([] { return false; }, 0.3);
    ExpectCellsFit(table);
}

// Both windows open at their own sizes: where a list is narrower than its
// columns it scrolls, and no column is narrower than its texts. The columns
// stretch with the window and fill the list.
TEST_F(ComfortTest, ColumnsFitTheirTextsAndFillTheList) {
    auto columnsWidth = [](const wxListCtrl* list) {
        int width = 0;
        for (int c = 0; c < list->GetColumnCount(); ++c) width += list->GetColumnWidth(c);
        return width;
    };
    ReplayBuilder race = ThreeDrivers();
    race.Participant(9, "Maximilian Bartholomew-Featherstonehaugh").Lap(9, 0.0f, 3, 3725.5f, 1000.0f, 1200.0f);
    const std::string path = folder / "long names.vcr";
    ASSERT_TRUE(race.Save(path));

    const wxSize mainSize = window->GetSize();
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      const wxSize dialogSize = dialog.GetSize();
                      PickFile(dialog, path);
                      wxYield();
                      EXPECT_EQ(dialog.GetSize(), dialogSize) << "the rows do not widen the dialog";
                      LapCheckListCtrl* list = dialog.LapList();
                      for (int c = 0; c < list->GetColumnCount(); ++c)
                          EXPECT_GE(list->GetColumnWidth(c), list->GetTextExtent(Headings(list)[c]).x) << c;
                      ExpectCellsFit(list);
                      Click(&dialog, AddDialog::ID_FASTEST_LAPS);
                      Click(&dialog, wxID_SAVE);
                  }));
    LapTableCtrl* table = window->LapTable();
    wxYield();
    EXPECT_EQ(window->GetSize(), mainSize) << "the rows do not widen the window";
    EXPECT_GE(table->GetColumnWidth(0), table->GetTextExtent("Maximilian Bartholomew-Featherstonehaugh").x);
    ExpectCellsFit(table);

    // Columns stretch with the window, once it is wider than they need.
    window->SetSize(window->GetSize().x + columnsWidth(table) + 200, window->GetSize().y);
    const int file = table->GetColumnWidth(7);
    window->SetSize(window->GetSize().x + 200, window->GetSize().y);
    EXPECT_TRUE(WaitFor([&] { return table->GetColumnWidth(7) > file; }, 2.0));
    EXPECT_GT(columnsWidth(table), table->GetClientSize().x - 60) << "the columns fill the list";
    ExpectCellsFit(table);
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A settings file with lines the toolkit cannot take (an empty key, no '=', a
// broken group, a key twice) is read without an assertion or a box per line:
// the usable settings count, one notice names the file, and the lines left
// out are not written back. A file far too large is not read at all.
TEST_F(ComfortTest, ASettingsFileWithBadLinesIsReadWithoutAssertions) {
    const std::string path = folder / "Quorvel.conf";
    ASSERT_TRUE(WriteTextFile(path, "=5\n[RecentFiles]\nFile1=/races/a.vcr\nFile1=/races/b.vcr\n=\nno equals sign\n"
                                    "[broken\nFile2=/races/c.vcr\nkey with spaces=1\n[]\n[Folders]\nExport=/tmp\n"));
    wxString notice;
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(path), notice));
    EXPECT_EQ(Utf8(notice), "8 lines of the settings file " + path + " could not be used and were left out.");
    EXPECT_EQ(settings::RecentFiles(), (std::vector<wxString>{"/races/a.vcr"}))
        << "the entries of a broken group are left out with it";
    EXPECT_EQ(settings::LastFolder(settings::Folder::Export), "/tmp");
    settings::RememberRecentFile("/races/d.vcr");
    const wxString remembered = settings::RecentFiles().at(0);  // made absolute: Z:\races\d.vcr under Wine
    delete wxConfigBase::Set(nullptr);
    const std::string written = ReadTextFile(path);
    EXPECT_EQ(written.find("=5"), std::string::npos) << written;
    EXPECT_EQ(written.find("no equals"), std::string::npos) << written;
    EXPECT_NE(written.find("d.vcr"), std::string::npos) << written;
    EXPECT_NE(written.find("File2=/races/a.vcr"), std::string::npos) << written;

    // Read again: nothing left to complain about.
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(path), notice));
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_EQ(settings::RecentFiles(), (std::vector<wxString>{remembered, "/races/a.vcr"}));

    // Far above any real settings file: not read, quickly, and kept aside.
    const std::string huge = folder / "huge.conf";
    const std::string hugeText = "[RecentFiles]\nFile1=/races/a.vcr\n" + std::string(size_t(8) << 20, '=');
    ASSERT_TRUE(WriteTextFile(huge, hugeText));
    wxStopWatch watch;
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(huge), notice));
    EXPECT_LT(watch.Time(), 1000);
    EXPECT_EQ(Utf8(notice), "The settings file " + huge + " is larger than 64 KiB, so it was not read: it was kept as " +
                                huge + ".unreadable and the settings start afresh.");
    EXPECT_TRUE(settings::RecentFiles().empty());
    delete wxConfigBase::Set(nullptr);
    EXPECT_EQ(ReadTextFile(huge + ".unreadable"), hugeText);
}

// A byte that is not UTF-8 costs its line, not the file: every other line
// is read and written back. A file of which nothing can be read is kept
// aside under another name, not overwritten, and said so once.
TEST_F(ComfortTest, SettingsSurviveBytesThatAreNotUtf8) {
    const std::string path = folder / "Quorvel.conf";
    ASSERT_TRUE(WriteTextFile(path, "[Options]\nLabelCars=1\nBroken=\xff\xfe" "3\n[Folders]\nReplays=/r\xc3\xa9plays\n"));
    wxString notice;
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(path), notice));
    EXPECT_EQ(Utf8(notice), "1 line of the settings file " + path + " could not be used and was left out.");
    EXPECT_TRUE(settings::LabelCars());
    EXPECT_EQ(Utf8(wxConfigBase::Get(false)->Read("/Folders/Replays", wxString())), "/r\xc3\xa9plays");
    delete wxConfigBase::Set(nullptr);
    EXPECT_NE(ReadTextFile(path).find("LabelCars=1"), std::string::npos) << ReadTextFile(path);

    std::string noise(4000, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    ASSERT_TRUE(WriteTextFile(path, noise));
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(path), notice));
    EXPECT_EQ(Utf8(notice), "The settings file " + path + " holds no setting that could be used, so it was not "
                            "read: it was kept as " + path + ".unreadable and the settings start afresh.");
    EXPECT_FALSE(settings::LabelCars());
    settings::RememberLabelCars(true);
    delete wxConfigBase::Set(nullptr);
    EXPECT_EQ(ReadTextFile(path + ".unreadable"), noise) << "the file kept aside is the player's, byte for byte";
    EXPECT_NE(ReadTextFile(path).find("LabelCars=1"), std::string::npos) << "this run's settings are saved";

    // Read again: nothing more to say.
    delete wxConfigBase::Set(settings::OpenSettingsFile(wxString::FromUTF8(path), notice));
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_TRUE(settings::LabelCars());
}

}  // namespace
}  // namespace qtestgui
