// The main window: its start state, options, lap table, sorting, "Remove",
// "Generate..." and the simple buttons.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "gui_test_util.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;

// Works the main window as a user would and checks what it then shows and holds. Tests on the
// fixture write small replays into a temporary folder, bring laps in through the modal add dialog,
// and then click buttons and column headings. Modal boxes are answered by the expectations given
// to wxTEST_DIALOG, in the order the boxes appear, and savePath supplies the answer of the save
// dialog. State carries over between the steps of a test, so their order matters. The helper here
// reads a file as raw bytes for comparing it before and after.
std::string ReadFileBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(MainWindowTest, StartsEmptyWithOnlyAddAboutAndExitUsable) {
    wxListCtrl* table = window->LapTable();
    EXPECT_EQ(table->GetColumnCount(), 0);
    EXPECT_EQ(table->GetItemCount(), 0);
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : ");
    EXPECT_EQ(Utf8(window->GetModText()), "Mod : ");
    EXPECT_TRUE(window->Held().Replays().empty());

    const std::pair<int, bool> buttons[] = {
        {wxID_ADD, true}, {wxID_REMOVE, false}, {wxID_ABOUT, true}, {wxID_SAVE, false}, {wxID_CLOSE, true}};
    for (const auto& [id, enabled] : buttons) {
        wxWindow* button = window->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->IsEnabled(), enabled) << Utf8(button->GetLabel());
    }

    wxChoice* sync = window->SyncChoice();
    EXPECT_EQ(sync->GetSelection(), 0);
    const Texts modes = {"Start of lap", "Start of sector 2", "Start of sector 3", "End of lap", "Staggered start"};
    ASSERT_EQ(sync->GetCount(), modes.size());
    for (unsigned i = 0; i < sync->GetCount(); ++i) EXPECT_EQ(Utf8(sync->GetString(i)), modes[i]);

    wxSpinCtrl* spin = window->IntervalSpin();
    EXPECT_EQ(spin->GetValue(), 0);
    EXPECT_EQ(spin->GetMin(), 0);
    EXPECT_EQ(spin->GetMax(), 600);
    EXPECT_FALSE(spin->IsEnabled());
    EXPECT_FALSE(window->StartEveryLabel()->IsEnabled());
    EXPECT_FALSE(window->SecondsLabel()->IsEnabled());
    EXPECT_EQ(Utf8(window->StartEveryLabel()->GetLabel()), "Start every:");
    EXPECT_EQ(Utf8(window->SecondsLabel()->GetLabel()), "  seconds");

    EXPECT_TRUE(window->GetIcon().IsOk());
    // Fitted to the smallest size the controls can be laid out in, which is
    // also the least size it takes.
    EXPECT_EQ(window->GetClientSize(), window->GetMinClientSize());
}

TEST_F(MainWindowTest, StartEveryRowIsEnabledOnlyForStaggeredStart) {
    // A value other than the initial 0, so that a reset on a mode change would show.
    window->IntervalSpin()->SetValue(25);
    // Mode 4 is entered twice and left for different modes; the last two steps go from one
    // disabling mode to another.
    const std::pair<int, bool> steps[] = {{4, true}, {1, false}, {4, true}, {3, false}, {0, false}, {2, false}};
    for (const auto& [mode, enabled] : steps) {
        Choose(window->SyncChoice(), mode);
        EXPECT_EQ(window->IntervalSpin()->IsEnabled(), enabled) << "mode " << mode;
        EXPECT_EQ(window->StartEveryLabel()->IsEnabled(), enabled) << "mode " << mode;
        EXPECT_EQ(window->SecondsLabel()->IsEnabled(), enabled) << "mode " << mode;
        EXPECT_EQ(window->IntervalSpin()->GetValue(), 25) << "the value stays while disabled";
    }
}

TEST_F(MainWindowTest, AddedLapsAreListedWithTheFirstReplaysNames) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    // The numbers are rows of the add dialog's list, counted from 0.
    AddLaps(path, {0, 1, 2});

    wxListCtrl* table = window->LapTable();
    EXPECT_EQ(Headings(table), (Texts{"Owner", "Lap", "Time", "Sector 1", "Sector 2", "Sector 3", "Gap", "File"}));
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan", "Bea"}));
    EXPECT_EQ(Column(table, 1), (Texts{"5", "2", "7"}));
    // Each time is the sum of the row's sectors: 30 + 35 + 25 = 90 s for Zoe.
    EXPECT_EQ(Column(table, 2), (Texts{"1:30.000", "1:34.000", "1:32.000"}));
    EXPECT_EQ(Column(table, 3), (Texts{"0:30.000", "0:28.000", "0:29.000"}));
    EXPECT_EQ(Column(table, 4), (Texts{"0:35.000", "0:33.000", "0:28.000"}));
    EXPECT_EQ(Column(table, 5), (Texts{"0:25.000", "0:33.000", "0:35.000"}));
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : Test Ring");
    EXPECT_EQ(Utf8(window->GetModText()), "Mod : Test Series");
    EXPECT_TRUE(window->FindWindow(wxID_REMOVE)->IsEnabled());
    EXPECT_TRUE(window->FindWindow(wxID_SAVE)->IsEnabled());
    // The three laps come from one file, so they share one held replay.
    ASSERT_EQ(window->Held().Replays().size(), 1u);

    // A second replay's rows come after the first one's; the labels keep the first.
    const std::string other = folder / "other.vcr";
    ASSERT_TRUE(ThreeDrivers("Other Series.rfm").Save(other));
    // This is the same driver and lap as a row already listed, but from another file, so it is no
    // duplicate.
    AddLaps(other, {2});
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan", "Bea", "Bea"}));
    EXPECT_EQ(Utf8(window->GetModText()), "Mod : Test Series");
}

// Purple for the session's best times, green for each driver's own bests, and
// the gap to the best lap: all stay with their rows through a sort, and so
// does the selection.
TEST_F(MainWindowTest, BestTimeColoursGapsAndSelectionFollowTheirRowsThroughASort) {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(7);
    race.Participant(1, "Ann").Participant(2, "Bob");
    race.Lap(1, 0.0f, 1, 95.0f, 30.0f, 33.0f).Lap(1, 95.0f, 2, 93.0f, 31.0f, 31.0f);
    race.Lap(2, 0.0f, 1, 94.0f, 29.0f, 34.0f).Lap(2, 94.0f, 2, 96.5f, 29.5f, 32.0f);
    const std::string path = folder / "race.vcr";
    ASSERT_TRUE(race.Save(path));
    AddLaps(path, {0, 1, 2, 3});
    LapTableCtrl* table = window->LapTable();
    ASSERT_EQ(Column(table, 2), (Texts{"1:35.000", "1:33.000", "1:34.000", "1:36.500"}));
    EXPECT_EQ(Utf8(window->SummaryLabel()->GetLabel()), "4 laps, 2 drivers, theoretical best 1:31.000");

    // Per row, the cells Time and Sector 1-3: P purple, G green, . neither.
    auto colours = [&] {
        Texts rows;
        for (long row = 0; row < table->GetItemCount(); ++row) {
            std::string cells;
            for (int column = 2; column <= 5; ++column) {
                const wxItemAttr* attr = table->View().Attr(row, column);
                cells += attr == &table->View().PlainAttr() ? '.'
                         : attr->GetBackgroundColour() == LapListView::SessionBestColour()
                             ? 'P'
                             : attr->GetBackgroundColour() == LapListView::PersonalBestColour() ? 'G' : '?';
            }
            rows.push_back(cells);
        }
        return rows;
    };
    // Every other cell has the list's own colours, given as an attribute of its own.
    for (int column : {0, 1, 6, 7})
        EXPECT_EQ(table->View().Attr(1, column), &table->View().PlainAttr()) << "only times are coloured, column " << column;

    Select({0});  // Ann's 1:35.000
    ClickColumn(table, 2);  // "Time", fastest first
    EXPECT_EQ(Column(table, 0), (Texts{"Ann", "Bob", "Ann", "Bob"}));
    EXPECT_EQ(Column(table, 2), (Texts{"1:33.000", "1:34.000", "1:35.000", "1:36.500"}));
    EXPECT_EQ(Column(table, 6), (Texts{"-", "+1.000", "+2.000", "+3.500"}));
    EXPECT_EQ(colours(), (Texts{"P.PP", "GP.P", ".G..", "..G."}));
    EXPECT_EQ(SelectedRows(table), (std::vector<long>{2}));
    EXPECT_EQ(table->GetSortIndicator(), 2);
    EXPECT_TRUE(table->IsAscendingSortIndicator());

    ClickColumn(table, 6);  // "Gap" sorts as the time, in a direction of its own
    ClickColumn(table, 6);
    EXPECT_EQ(Column(table, 6), (Texts{"+3.500", "+2.000", "+1.000", "-"}));
    EXPECT_EQ(colours(), (Texts{"..G.", ".G..", "GP.P", "P.PP"}));
    EXPECT_EQ(SelectedRows(table), (std::vector<long>{1}));
    EXPECT_EQ(table->GetSortIndicator(), 6);
    EXPECT_FALSE(table->IsAscendingSortIndicator());

    // A copy carries the file's name, so that laps of several replays can be
    // told apart; the export takes the rows as shown, with the file's full path.
    EXPECT_EQ(table->View().SelectionText(),
              "Owner\tLap\tTime\tSector 1\tSector 2\tSector 3\tGap\tFile\n"
              "Ann\t2\t1:35.000\t0:30.000\t0:33.000\t0:32.000\t+2.000\trace.vcr\n");
    const std::string csv = folder / "laps.csv";
    ASSERT_TRUE(table->View().ExportCsv(csv));
    std::ifstream in(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t first = text.find("\r\n") + 2;
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.substr(3, first - 5),
              "Owner,Lap,Time,Time (s),Sector 1,Sector 1 (s),Sector 2,Sector 2 (s),Sector 3,Sector 3 (s),Gap,Gap (s),"
              "File,Path");
    EXPECT_EQ(text.substr(first, text.find("\r\n", first) - first),
              "Bob,3,1:36.500,96.500,0:29.500,29.500,0:32.000,32.000,0:35.000,35.000,+3.500,3.500,race.vcr," +
                  Utf8(NormalPath(wxString::FromUTF8(path))));
}

TEST_F(MainWindowTest, CancellingTheAddDialogChangesNothing) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      dialog.LapList()->Check(0, true);
                      Click(&dialog, wxID_CANCEL);
                  }));
    // Not even the columns were made, although a file was read and a lap ticked.
    EXPECT_EQ(window->LapTable()->GetColumnCount(), 0);
    EXPECT_TRUE(window->Held().Replays().empty());
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : ");

    // The second half repeats the cancel with a lap already held: neither the rows nor the held
    // replays may change.
    AddLaps(path, {1});
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      Click(&dialog, wxID_CANCEL);
                  }));
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"alan"}));
    EXPECT_EQ(window->Held().Replays().size(), 1u);
}

TEST_F(MainWindowTest, RemoveDropsTheSelectedRowsAndEmptiesTheWindowWithTheLast) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0, 1, 2});
    wxListCtrl* table = window->LapTable();

    // With nothing selected, Remove only shows a message and leaves the rows alone.
    Select({});
    wxTEST_DIALOG(Click(window, wxID_REMOVE), ExpectMessage("No laps selected", "Quorvel", wxICON_EXCLAMATION));
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "alan", "Bea"}));

    // The two rows are not adjacent, so removing the first shifts the second; taking the old
    // number 2 after that shift would miss Bea.
    Select({0, 2});
    Click(window, wxID_REMOVE);
    EXPECT_EQ(Column(table, 0), (Texts{"alan"}));
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : Test Ring");
    // The replay stays held as long as one of its laps is listed.
    EXPECT_EQ(window->Held().Replays().size(), 1u);

    Select({0});
    Click(window, wxID_REMOVE);
    EXPECT_EQ(table->GetItemCount(), 0);
    // The columns remain once made, unlike in the window's start state.
    EXPECT_EQ(Headings(table).size(), 8u);
    EXPECT_GE(table->GetColumnWidth(0), table->GetTextExtent("Owner").x) << "the headings stay readable";
    // With the last lap gone the replay is let go, and the labels and buttons return to their
    // start state.
    EXPECT_TRUE(window->Held().Replays().empty());
    EXPECT_EQ(Utf8(window->GetTrackText()), "Track : ");
    EXPECT_EQ(Utf8(window->GetModText()), "Mod : ");
    EXPECT_TRUE(window->Held().TrackName().empty());
    EXPECT_FALSE(window->FindWindow(wxID_REMOVE)->IsEnabled());
    EXPECT_FALSE(window->FindWindow(wxID_SAVE)->IsEnabled());
}

TEST_F(MainWindowTest, LabelsKeepTheFirstReplayWhenItsLapsAreAllRemoved) {
    const std::string first = folder / "a.vcr", second = folder / "b.vcr";
    ASSERT_TRUE(ThreeDrivers("Series A.rfm").Save(first));
    ASSERT_TRUE(ThreeDrivers("Series B.rfm").Save(second));
    AddLaps(first, {0});
    AddLaps(second, {1});

    Select({0});
    Click(window, wxID_REMOVE);
    EXPECT_EQ(Column(window->LapTable(), 0), (Texts{"alan"}));
    EXPECT_EQ(Utf8(window->GetModText()), "Mod : Series A");
    // The first replay is still held although no row uses it; its names are the ones the labels
    // show.
    EXPECT_EQ(window->Held().Replays().size(), 2u);
}

TEST_F(MainWindowTest, EachColumnSortsAscendingThenDescending) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0, 1, 2});
    wxListCtrl* table = window->LapTable();

    // Every column orders the three drivers differently; consecutive steps
    // always expect a different order, so a click that did nothing shows.
    struct Step {
        int column;
        Texts owners;
    };
    const Step steps[] = {
        {0, {"Bea", "Zoe", "alan"}}, {0, {"alan", "Zoe", "Bea"}},  // capitals count: "Z" before "a"
        {2, {"Zoe", "Bea", "alan"}}, {2, {"alan", "Bea", "Zoe"}},  //
        {1, {"alan", "Zoe", "Bea"}}, {1, {"Bea", "Zoe", "alan"}},  //
        {4, {"Bea", "alan", "Zoe"}}, {4, {"Zoe", "alan", "Bea"}},  //
        {3, {"alan", "Bea", "Zoe"}}, {3, {"Zoe", "Bea", "alan"}},  //
        {5, {"Zoe", "alan", "Bea"}}, {5, {"Bea", "alan", "Zoe"}},
    };
    for (const Step& step : steps) {
        ClickColumn(table, step.column);
        EXPECT_EQ(Column(table, 0), step.owners) << "column " << step.column;
    }
    // Rows move whole and keep their laps.
    EXPECT_EQ(Column(table, 2), (Texts{"1:32.000", "1:34.000", "1:30.000"}));
    EXPECT_EQ(Column(table, 1), (Texts{"7", "2", "5"}));
    EXPECT_EQ(window->RowLaps()[0]->participant->driverName, "Bea");
}

// Every rebuild (a Remove, an Add) brings the rows back in their natural order
// with no sort shown, and "Generate..." merges them in that order; each
// column's next click goes on from the direction it was last sorted in.
TEST_F(MainWindowTest, RebuildsReturnToTheNaturalOrderAndDirectionsOutliveThem) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0, 1, 2});
    wxListCtrl* table = window->LapTable();

    ClickColumn(table, 2);  // "Time" ascending
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "Bea", "alan"}));
    EXPECT_EQ(table->GetSortIndicator(), 2);

    Select({0});  // Zoe
    Click(window, wxID_REMOVE);
    EXPECT_EQ(Column(table, 0), (Texts{"alan", "Bea"})) << "natural order";
    EXPECT_EQ(table->GetSortIndicator(), -1);
    ClickColumn(table, 2);  // "Time" descending: its second click
    EXPECT_EQ(Column(table, 0), (Texts{"alan", "Bea"}));
    EXPECT_FALSE(table->IsAscendingSortIndicator());

    AddLaps(path, {0});  // Zoe again, after the rows held
    EXPECT_EQ(Column(table, 0), (Texts{"alan", "Bea", "Zoe"})) << "natural order";
    EXPECT_EQ(table->GetSortIndicator(), -1);
    window->savePath = wxString::FromUTF8(folder / "merged.vcr");
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    const auto merged = LoadReplay(folder / "merged.vcr");
    ASSERT_NE(merged, nullptr);
    Texts drivers;
    for (const auto& participant : merged->header->participants) drivers.push_back(participant->driverName);
    EXPECT_EQ(drivers, (Texts{"alan", "Bea", "Zoe"})) << "merged in the order shown";

    ClickColumn(table, 2);  // "Time" ascending again
    EXPECT_EQ(Column(table, 0), (Texts{"Zoe", "Bea", "alan"}));
    ClickColumn(table, 0);  // "Owner" starts ascending
    EXPECT_EQ(Column(table, 0), (Texts{"Bea", "Zoe", "alan"}));
}

// A time never measured shows as the lists have always shown it, counted back
// from the hour; a time that is no number shows "-".
TEST_F(MainWindowTest, ATimeNeverMeasuredShowsAsCountedBackFromTheHour) {
    cParticipant driver;
    driver.driverName = "Ann";
    cLap lap(&driver);
    lap.lapNumber = 4;
    lap.lapTime = 93.5f;
    lap.sector1 = -1.0f;
    lap.sector2 = -0.5f;
    lap.sector3 = std::numeric_limits<float>::quiet_NaN();
    LapTableCtrl* table = window->LapTable();
    table->View().ShowRows({&lap});
    EXPECT_EQ(Column(table, 1), (Texts{"5"}));
    EXPECT_EQ(Column(table, 2), (Texts{"1:33.500"}));
    EXPECT_EQ(Column(table, 3), (Texts{"59:59.000"}));
    EXPECT_EQ(Column(table, 4), (Texts{"59:59.500"}));
    EXPECT_EQ(Column(table, 5), (Texts{"-"}));
    EXPECT_GE(table->GetColumnWidth(3), table->GetTextExtent("59:59.000").x) << "the column fits it";
    table->View().ClearRows();  // before the lap goes
}

// One driver with `laps` timed laps of 60 s, each with sector times.
ReplayBuilder ManyLaps(int laps) {
    ReplayBuilder race;
    race.Participant(0, "Lapper");
    // The laps follow each other without a gap, one every 60 s. The number is stored in 8 bits, so
    // it is distinct for up to 256 laps; 251 laps use 0 to 250.
    for (int i = 0; i < laps; ++i) race.Lap(0, 60.0f * i, static_cast<uint8_t>(i), 60.0f, 20.0f, 20.0f);
    return race;
}

// Row numbers 0 to n - 1, in the form AddLaps takes.
std::vector<long> FirstRows(long n) {
    std::vector<long> rows;
    for (long i = 0; i < n; ++i) rows.push_back(i);
    return rows;
}

// The list as a whole holds at most 250 laps (one replay's worth): an Add that
// would pass that adds nothing and says how many can still be added; laps
// listed already count as any other, since they are held again.
TEST_F(MainWindowTest, TheListHoldsAtMost250LapsWhateverTheAdds) {
    const std::string path = folder / "many.vcr";
    ASSERT_TRUE(ManyLaps(251).Save(path));
    AddLaps(path, FirstRows(45));
    wxListCtrl* table = window->LapTable();
    ASSERT_EQ(table->GetItemCount(), 45);

    // 206 ticked, 10 of them listed already: one too many.
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      for (long row = 35; row <= 240; ++row) dialog.LapList()->Check(row, true);
                      wxTEST_DIALOG(Click(&dialog, wxID_SAVE),
                                    ExpectMessage("The list holds 45 laps and one replay takes at most 250: 205 more "
                                                  "laps can be added. Please untick some laps and try again.",
                                                  "Quorvel", wxICON_EXCLAMATION));
                      EXPECT_EQ(dialog.LapList()->GetItemCount(), 251) << "nothing was assembled";
                      EXPECT_EQ(dialog.LapList()->Rows().TickedCount(), 206u) << "the ticks stay";

                      dialog.LapList()->Check(240, false);
                      Click(&dialog, wxID_SAVE);
                  }));
    ASSERT_EQ(table->GetItemCount(), 250);

    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, path);
                      dialog.LapList()->Check(250, true);
                      wxTEST_DIALOG(Click(&dialog, wxID_SAVE),
                                    ExpectMessage("The list holds 250 laps, the most one replay can take: no more laps "
                                                  "can be added.",
                                                  "Quorvel", wxICON_EXCLAMATION));
                      Click(&dialog, wxID_CANCEL);
                  }));
    EXPECT_EQ(table->GetItemCount(), 250);

    // All of them go into one replay.
    window->savePath = wxString::FromUTF8(folder / "merged.vcr");
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    const auto merged = LoadReplay(folder / "merged.vcr");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->header->participantCount, 250u);
}

// A lap the list holds already is held again by the next Add, without a
// word, and merged twice: also the laps of two participants of one name (a
// driver who rejoined gets a second slot).
TEST_F(MainWindowTest, ALapHeldAlreadyIsHeldAgain) {
    ReplayBuilder race;
    race.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(7);
    race.Participant(0, "Alex Marlow").Participant(11, "Alex Marlow");
    race.Lap(0, 0.0f, 2, 92.5f, 30.0f, 31.0f);
    race.Lap(11, 0.0f, 2, 89.0f, 29.0f, 30.0f);
    const std::string path = folder / "rejoined.vcr";
    ASSERT_TRUE(race.Save(path));
    AddLaps(path, {0});
    AddLaps(path, {1});
    AddLaps(path, {0, 1});
    wxListCtrl* table = window->LapTable();
    EXPECT_EQ(Column(table, 2), (Texts{"1:32.500", "1:29.000", "1:32.500", "1:29.000"}));
    EXPECT_EQ(window->Held().Replays().size(), 3u);

    window->savePath = wxString::FromUTF8(folder / "merged.vcr");
    wxTEST_DIALOG(Click(window, wxID_SAVE), ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    const auto merged = LoadReplay(folder / "merged.vcr");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->header->participantCount, 4u);
}

TEST_F(MainWindowTest, GenerateReportsAFailedSaveAndDoesNothingWhenCancelled) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0});

    window->savePath.clear();  // the user cancels the file dialog
    Click(window, wxID_SAVE);
    EXPECT_EQ(window->saveDialogs, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "nothing written";

    const std::string unwritable = folder / "no such folder/merged.vcr";
    window->savePath = wxString::FromUTF8(unwritable);
    // One box: "ERROR!" and what went wrong, naming the file; nothing goes to
    // the error log besides.
    wxTEST_DIALOG(Click(window, wxID_SAVE),
                  ExpectMessage("ERROR!\n\nERROR: unable to open file '" + unwritable + "'", "Quorvel",
                                wxICON_EXCLAMATION));
}

// The file the laps come from is never the merged replay's target, however
// its path is spelt: the box says so and the file stays as it was.
TEST_F(MainWindowTest, GenerateRefusesToReplaceAFileTheLapsComeFrom) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    const std::string before = ReadFileBytes(path);
    AddLaps(path, {0});
    const std::string spelt = folder / "./three.vcr";
    window->savePath = wxString::FromUTF8(spelt);
    wxTEST_DIALOG(Click(window, wxID_SAVE),
                  ExpectMessage("The laps come from " + spelt +
                                    "; it cannot be replaced by the merged replay. Choose another file name.",
                                "Quorvel", wxICON_EXCLAMATION));
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(MainWindowTest, GenerateGivesANameWithoutExtensionTheReplayExtension) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddLaps(path, {0});
    const std::string withExtension = folder / "merged.vcr";
    window->savePath = wxString::FromUTF8(folder / "merged");

    wxTEST_DIALOG(Click(window, wxID_SAVE),
                  ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    ASSERT_NE(LoadReplay(withExtension), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "merged"));

    // That name exists now: the user is asked before it is replaced.
    ASSERT_TRUE(WriteTextFile(withExtension, "keep me"));
    wxTEST_DIALOG(Click(window, wxID_SAVE), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_EQ(LoadReplay(withExtension), nullptr) << "not replaced";
    wxTEST_DIALOG(Click(window, wxID_SAVE), wxExpectModal<wxMessageDialog>(wxYES),
                  ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
    EXPECT_NE(LoadReplay(withExtension), nullptr);
}

TEST_F(MainWindowTest, AboutShowsTheVersion) {
    bool shown = false;
    struct ExpectAbout : wxExpectModalBase<wxMessageDialog, ExpectAbout> {
        // OnInvoked is const, so it reports back through a pointer to the test's own flag.
        bool* shown;
        explicit ExpectAbout(bool* s) : shown(s) {}
        int OnInvoked(wxMessageDialog* dialog) const override {
            *shown = true;
            EXPECT_EQ(Utf8(dialog->GetCaption()), "About");
            const std::string text = Utf8(dialog->GetMessage());
            // The version of the build, as the project names it (never empty).
            static_assert(sizeof(QUORVEL_VERSION) > 1, "the build names a version");
            // Searching backwards from position 0 can only match at the very start, so this checks
            // that the text begins with the version line.
            EXPECT_EQ(text.rfind("Quorvel - version " QUORVEL_VERSION "\n\n", 0), 0u) << text;
            for (const char* gone : {"http", "www", "donation", "example"})
                EXPECT_EQ(text.find(gone), std::string::npos) << gone;
            // Becomes the result of the modal call, as if the user had pressed OK.
            return wxID_OK;
        }
    };
    wxTEST_DIALOG(Click(window, wxID_ABOUT), ExpectAbout(&shown));
    // Without this, a click that opened no box could leave the checks above unrun.
    EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxDestroyTheWindow) {
    Click(window, wxID_CLOSE);
    // Destroying a top-level window only queues it for deletion; this carries the deletion out,
    // after which window reads as null without being reset here.
    DeletePendingWindows();
    EXPECT_FALSE(window) << "Exit";

    // The first window is gone, so the close box needs a fresh one, shown before it is closed.
    window = new TestMainDialog;
    window->Show();
    window->Close();
    DeletePendingWindows();
    EXPECT_FALSE(window) << "close box";
}

TEST(WindowReporter, ShowsWarningsInAMessageBoxAndLogsErrors) {
    WindowReporter reporter;
    ScopedReporter installed(&reporter);
    TestLog().entries.clear();

    wxTEST_DIALOG(ReportMessage("WARNING: Unexpected header data (3)"),
                  ExpectMessage("WARNING: Unexpected header data (3)", "Message", wxICON_INFORMATION));

    // Paths arrive in UTF-8; anything else is taken as Windows-1252.
    ReportError("ERROR: unable to open file '/tmp/s\xC3\xA9rie.vcr'");
    ReportError("ERROR: unable to open file '/tmp/s\xE9rie.vcr'");
    ASSERT_EQ(TestLog().entries.size(), 2u);
    for (const auto& [level, text] : TestLog().entries) {
        EXPECT_EQ(level, wxLOG_Error);
        EXPECT_EQ(text, "ERROR: unable to open file '/tmp/s\xC3\xA9rie.vcr'");
    }
    TestLog().entries.clear();
}

}  // namespace
}  // namespace qtestgui
