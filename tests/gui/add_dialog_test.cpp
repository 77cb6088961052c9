// The add-laps dialog: summary, rows, "Fastest Laps", the track check,
// sorting and "Add".

#include <wx/statbox.h>
#include <wx/stopwatch.h>
#include <wx/stattext.h>

#include <wx/textctrl.h>

#include "gui_test_util.h"
#include "lap_fixtures.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;

// The summary as the labels show it ('&' is a mnemonic in a label).
Texts Summary(const AddDialog& dialog) {
    // GetLabelText drops the mnemonic markers and turns a doubled '&' back into one, so the tests
    // compare what the user reads, not the raw label. The order is fixed: mod, track, session,
    // participants.
    return {Utf8(dialog.ModLabel()->GetLabelText()), Utf8(dialog.TrackLabel()->GetLabelText()),
            Utf8(dialog.SessionLabel()->GetLabelText()), Utf8(dialog.ParticipantsLabel()->GetLabelText())};
}

using AddDialogTest = MainWindowTest;

TEST_F(AddDialogTest, StartsWithoutFileColumnsOrRows) {
    AddDialog dialog(window, window->Held());
    EXPECT_EQ(Utf8(dialog.GetTitle()), "Add Laps");
    // The sizes are given in DPI-independent pixels; FromDIP scales them, so the check also holds
    // on a display with another scaling.
    EXPECT_EQ(dialog.GetSize(), dialog.FromDIP(wxSize(600, 600))) << "not fitted to its contents";
    EXPECT_EQ(dialog.GetMinSize(), dialog.FromDIP(wxSize(400, 400)));
    EXPECT_EQ(Summary(dialog), (Texts{"Mod : ", "Track : ", "Session : ", "Participants : "}));
    EXPECT_EQ(dialog.LapList()->GetColumnCount(), 0);
    EXPECT_EQ(dialog.LapList()->GetItemCount(), 0);
    // The casts give the list a single element type, which the loop needs: the dialog's own enum
    // and the wx ids do not deduce to a common one.
    for (int id : {int(AddDialog::ID_FASTEST_LAPS), int(wxID_SAVE), int(wxID_CANCEL)}) {
        ASSERT_NE(dialog.FindWindow(id), nullptr) << id;
        EXPECT_TRUE(dialog.FindWindow(id)->IsEnabled()) << id;
    }
    EXPECT_EQ(Utf8(wxControl::RemoveMnemonics(dialog.FindWindow(AddDialog::ID_FASTEST_LAPS)->GetLabel())), "Fastest Laps");
    EXPECT_TRUE(dialog.FilePicker()->GetPath().empty());
    // "Add" before any file is picked does nothing (no box would fail the test).
    Click(&dialog, wxID_SAVE);
    EXPECT_EQ(dialog.LoadedReplay(), nullptr);
    // The dialog is built without ShowModal, so 0 is simply the code it starts with. A successful
    // "Add" sets 1, which is how the later tests tell the two apart.
    EXPECT_EQ(dialog.GetReturnCode(), 0);
}

// One dialog is given three files in turn, so this also checks that the summary and rows of one
// file are replaced by those of the next. The window holds no laps, so the change of track between
// the files is no obstacle.
TEST_F(AddDialogTest, ShowsTheSummaryAndOnlyCompletelyTimedLaps) {
    // Out-laps, a lap without sector markers and the open last laps get no row.
    const std::string path = folder / "two.vcr";
    ASSERT_TRUE(TwoDrivers("Test Series.rfm", 7).builder.Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);

    EXPECT_EQ(Summary(dialog), (Texts{"Mod : Test Series", "Track : Test Ring", "Session : Race", "Participants : 2"}));
    const wxCheckListCtrl* list = dialog.LapList();
    EXPECT_EQ(Headings(list), (Texts{"Select", "Owner", "Lap", "Time", "Sector 1", "Sector 2", "Sector 3", "Gap"}));
    // Ticks are a state of the row and not text, so the "Select" column reads as empty strings;
    // TickedRows is the way to ask for them.
    EXPECT_EQ(Column(list, 0), (Texts{"", "", ""}));
    EXPECT_EQ(Column(list, 1), (Texts{"Alex Marlow", "Alex Marlow", "Ben Ortiz"}));
    EXPECT_EQ(Column(list, 2), (Texts{"2", "3", "2"}));
    EXPECT_EQ(Column(list, 3), (Texts{"1:40.000", "1:32.000", "1:36.000"}));
    EXPECT_EQ(Column(list, 4), (Texts{"0:30.000", "0:28.000", "0:29.500"}));
    EXPECT_EQ(Column(list, 5), (Texts{"0:35.000", "0:33.000", "0:34.000"}));
    EXPECT_EQ(Column(list, 6), (Texts{"0:35.000", "0:31.000", "0:32.500"}));
    // The gap is measured from the fastest lap in the list, whichever driver drove it: 1:40.000
    // less 1:32.000 gives +8.000, 1:36.000 gives +4.000, and the fastest lap itself shows "-".
    EXPECT_EQ(Column(list, 7), (Texts{"+8.000", "-", "+4.000"}));
    // The theoretical best adds up the best time of each sector: 28.000 + 33.000 + 31.000 =
    // 1:32.000. All three come from the same lap here, so it equals the fastest lap.
    EXPECT_EQ(Utf8(dialog.SummaryLabel()->GetLabel()), "3 laps, 2 drivers, theoretical best 1:32.000");
    EXPECT_TRUE(TickedRows(list).empty());

    // Texts are Windows-1252; a session value without a name reads UNKNOWN.
    ReplayBuilder accented;
    accented.Texts("S\xE9rie \x80.rfm", "N\xFCrburg.gdb").SessionType(0x87);
    accented.Participant(4, "J\xFCrgen Wei\xDF").Lap(4, 0.0f, 0, 80.0f, 20.0f, 30.0f);
    const std::string second = folder / "accented.vcr";
    ASSERT_TRUE(accented.Save(second));
    PickFile(dialog, second);
    // The expected texts are UTF-8: byte E9 becomes C3 A9, and byte 80, the euro sign in
    // Windows-1252, becomes E2 82 AC. The extensions .rfm and .gdb are not shown.
    EXPECT_EQ(Summary(dialog),
              (Texts{"Mod : S\xC3\xA9rie \xE2\x82\xAC", "Track : N\xC3\xBCrburg", "Session : UNKNOWN",
                     "Participants : 1"}));
    EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"J\xC3\xBCrgen Wei\xC3\x9F"}));

    // An '&' shows as itself, as in the lists, and is no mnemonic.
    ReplayBuilder ampersand;
    // Two '&' in a row are the harder case: to read "A&&B" on screen the raw label has to hold
    // four of them, since a label shows each doubled '&' as one.
    ampersand.Texts("R&D Series.rfm", "A&&B Ring.gdb");
    ampersand.Participant(4, "Tom & Jerry").Lap(4, 0.0f, 0, 80.0f, 20.0f, 30.0f);
    const std::string third = folder / "ampersand.vcr";
    ASSERT_TRUE(ampersand.Save(third));
    PickFile(dialog, third);
    EXPECT_EQ(Summary(dialog), (Texts{"Mod : R&D Series", "Track : A&&B Ring", "Session : Practice 1", "Participants : 1"}));
    EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Tom & Jerry"}));
}

// "Add" is never disabled: with no row ticked it asks for a tick, and the
// dialog stays open as it was.
TEST_F(AddDialogTest, AFileWithoutCompletelyTimedLapsSaysSoAndAddAsksForATick) {
    ReplayBuilder race;
    // Neither lap can get a row: the first has no lap time, and the second has a lap time but no
    // sector times.
    race.Participant(2, "Slow").UntimedLap(2, 0.0f, 50.0f).Lap(2, 50.0f, 1, 90.0f);  // no sector times
    const std::string path = folder / "untimed.vcr";
    ASSERT_TRUE(race.Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    EXPECT_EQ(dialog.LapList()->GetItemCount(), 0);
    // The headings appear as soon as a file is shown, even if no lap of it qualifies for a row.
    EXPECT_EQ(dialog.LapList()->GetColumnCount(), 8);
    EXPECT_EQ(Utf8(dialog.SummaryLabel()->GetLabel()), "No lap in this file has a lap time and all three sector times.");
    // The address of the replay is kept so that the check after the click can tell that the dialog
    // still shows the same object, not a fresh read of the same file.
    const cVCRfile* shown = dialog.LoadedReplay();
    ASSERT_NE(shown, nullptr);
    // wxTEST_DIALOG answers the modal box that the click opens and fails the test if the expected
    // box does not come up; without it the box would wait for a user.
    wxTEST_DIALOG(Click(&dialog, wxID_SAVE),
                  ExpectMessage("Please tick one or more laps to add first.", "Error", wxICON_EXCLAMATION));
    EXPECT_EQ(dialog.LoadedReplay(), shown);
    EXPECT_EQ(dialog.GetReturnCode(), 0);

    // A file with laps, none ticked: the same.
    const std::string timed = folder / "timed.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(timed));
    PickFile(dialog, timed);
    // Ticking and unticking the same row shows that "Add" goes by the ticks as they are at the
    // click, not by whether a row was ever ticked.
    dialog.LapList()->Check(1, true);
    dialog.LapList()->Check(1, false);
    EXPECT_TRUE(dialog.FindWindow(wxID_SAVE)->IsEnabled());
    wxTEST_DIALOG(Click(&dialog, wxID_SAVE),
                  ExpectMessage("Please tick one or more laps to add first.", "Error", wxICON_EXCLAMATION));
    EXPECT_EQ(dialog.LapList()->GetItemCount(), 3);
    EXPECT_EQ(dialog.GetReturnCode(), 0);
}

TEST_F(AddDialogTest, FastestLapsTicksOneRowPerDriverTheUpperOfEqualTimes) {
    ReplayBuilder race;
    race.Participant(1, "Dee").Participant(2, "Eve");
    // The third argument is one less than the lap number in the list: 1 to 4 here give laps 2 to
    // 5. Both of Dee's laps take 95 seconds, which makes the tie, while Eve's second lap is a
    // second faster than her first.
    race.Lap(1, 0.0f, 1, 95.0f, 30.0f, 30.0f).Lap(1, 95.0f, 2, 95.0f, 31.0f, 30.0f);
    race.Lap(2, 0.0f, 3, 97.0f, 30.0f, 30.0f).Lap(2, 97.0f, 4, 96.0f, 30.0f, 30.0f);
    const std::string path = folder / "tied.vcr";
    ASSERT_TRUE(race.Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    wxCheckListCtrl* list = dialog.LapList();
    ASSERT_EQ(Column(list, 2), (Texts{"2", "3", "4", "5"}));

    // This tick is on Eve's slower lap. It must be gone after the click, so the button replaces
    // the ticks there are and does not add to them.
    list->Check(2, true);
    Click(&dialog, AddDialog::ID_FASTEST_LAPS);
    // Row 0 is the upper of Dee's two equal laps, and row 3 is Eve's lap of 96 seconds.
    EXPECT_EQ(TickedRows(list), (std::vector<long>{0, 3}));

    // In another order the other of the two equal laps is the upper one.
    ClickColumn(list, 2);
    // The first click on "Lap" sorts ascending, which is the order already shown; this second one
    // turns it round.
    ClickColumn(list, 2);
    ASSERT_EQ(Column(list, 2), (Texts{"5", "4", "3", "2"}));
    Click(&dialog, AddDialog::ID_FASTEST_LAPS);
    // The rows are now Eve 96, Eve 97, Dee lap 3 and Dee lap 2. Dee's tick therefore moves to lap
    // 3 in row 2: the tie is settled by the order shown, not by the lap number.
    EXPECT_EQ(TickedRows(list), (std::vector<long>{0, 2}));
}

// Names of any length from a file are cut where they are shown; the dialog
// shows such a file as quickly as any other.
TEST_F(AddDialogTest, LongTextsFromTheFileAreCutWhereTheyAreShown) {
    const std::string path = folder / "long.vcr";
    // The mod name is 4 * 1024 * 1024 characters long, to make slow handling show up in the time;
    // the track name of 300 is just long enough to be cut.
    const std::string mod(size_t(4) << 20, 'M'), track(300, 'T');
    ASSERT_TRUE(ThreeDrivers(mod + ".rfm", track + ".gdb").Save(path));
    // The watch starts after the file is written, so the limit below covers building the dialog,
    // reading the file and filling the list.
    wxStopWatch watch;
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    // The ellipsis is one character of three UTF-8 bytes. It comes on top of the 255 characters
    // kept, so a cut text has 256 characters.
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_EQ(Utf8(dialog.ModLabel()->GetLabel()), "Mod : " + std::string(255, 'M') + ellipsis);
    EXPECT_EQ(Utf8(dialog.TrackLabel()->GetLabel()), "Track : " + std::string(255, 'T') + ellipsis);
    EXPECT_EQ(dialog.LapList()->GetItemCount(), 3);
    EXPECT_LT(watch.Time(), 10000) << "milliseconds";
}

// This is the counterpart of the next test: with no held laps there is no track to compare with,
// so a file from elsewhere loads and no message box is expected.
TEST_F(AddDialogTest, AnyTrackIsAcceptedWhileTheMainWindowHoldsNoLaps) {
    const std::string path = folder / "elsewhere.vcr";
    ASSERT_TRUE(ThreeDrivers("Test Series.rfm", "Elsewhere.gdb").Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    EXPECT_EQ(Utf8(dialog.TrackLabel()->GetLabel()), "Track : Elsewhere");
}

TEST_F(AddDialogTest, AFileFromAnotherTrackIsRefusedAndTheShownFileStays) {
    const std::string held = folder / "held.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(held));
    // Adding row 0 to the main window is what fixes the track. Without a held lap none of the
    // cases below would be refused.
    AddLaps(held, {0});

    struct Case {
        const char* track;
        bool refused;
    };
    // The names are compared exactly, up to the last '.': "Test Ring.trk" gives "Test Ring" and
    // matches, while "Test Ring.gdb.x" gives "Test Ring.gdb" and does not.
    const Case cases[] = {
        {"test ring.gdb", true},  // capitals count
        {"Test Ring 2.gdb", true},
        {"Test_Ring.gdb", true},
        {"Test Ring", false},  // no '.': the whole name
        {"Test Ring.gdb.x", true},
        {"Test Ring.trk", false},
        {"Test Ring.gdb", false},
    };
    AddDialog dialog(window, window->Held());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        // Picking the held file again gives each case the same start, with no ticks and natural
        // order, whatever the case before left in the dialog.
        PickFile(dialog, held);
        ClickColumn(dialog.LapList(), 3);
        dialog.LapList()->Check(1, true);
        // The order is read back and not written out, because the sort direction outlives a file:
        // the click on "Time" sorts ascending in one case and descending in the next. Row 1 stays
        // the middle time either way.
        const Texts owners = Column(dialog.LapList(), 1);
        const cVCRfile* shown = dialog.LoadedReplay();

        const std::string path = folder / "candidate.vcr";
        ASSERT_TRUE(ThreeDrivers("Test Series.rfm", c.track).Save(path));
        if (c.refused) {
            wxTEST_DIALOG(PickFile(dialog, path),
                          ExpectMessage("Selected file is from a different track to the laps that have already "
                                        "been loaded.",
                                        "Quorvel", wxICON_EXCLAMATION));
            // After a refusal the picker and the list disagree on purpose: the picker names the
            // refused file, while the rows, ticks and summary still belong to the file before.
            EXPECT_EQ(Utf8(dialog.FilePicker()->GetPath()), path) << "the picker keeps the path picked";
            EXPECT_EQ(dialog.LoadedReplay(), shown);
            EXPECT_EQ(Column(dialog.LapList(), 1), owners) << "rows and their order stay";
            EXPECT_EQ(TickedRows(dialog.LapList()), (std::vector<long>{1}));
            EXPECT_EQ(Utf8(dialog.TrackLabel()->GetLabel()), "Track : Test Ring");
        } else {
            PickFile(dialog, path);
            EXPECT_NE(dialog.LoadedReplay(), shown);
            EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "alan", "Bea"})) << "the new rows come unsorted";
            // -1 means that no heading is marked as sorted, which fits rows in their natural
            // order.
            EXPECT_EQ(dialog.LapList()->GetSortIndicator(), -1);
            EXPECT_TRUE(TickedRows(dialog.LapList()).empty());
        }
    }
}

TEST_F(AddDialogTest, AnUnreadableFileOrAPartlyTypedPathLeavesTheShownFile) {
    const std::string good = folder / "good.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(good));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, good);
    // The tick serves as a marker: a reload of the file, even of the same one, would clear it.
    dialog.LapList()->Check(2, true);
    const cVCRfile* shown = dialog.LoadedReplay();

    const std::string garbage = folder / "garbage.vcr";
    ASSERT_TRUE(WriteTextFile(garbage, "this is not a replay file at all, just some text"));
    // The message names the file without its folder, then gives what the reading reported.
    wxTEST_DIALOG(PickFile(dialog, garbage),
                  ExpectMessage("garbage.vcr:\nERROR: Header data error", "Message", wxICON_EXCLAMATION));
    EXPECT_EQ(Utf8(dialog.FilePicker()->GetPath()), garbage) << "the picker keeps the path picked";

    // Text typed into the picker's field is not read while it is typed (it
    // names no file, or a folder, on the way): nothing is read, no box opens.
    wxTextCtrl* field = dialog.FilePicker()->GetTextCtrl();
    ASSERT_NE(field, nullptr);
    for (const std::string& partial : {folder / "goo", folder.Path(), std::string("/"), good})
        field->SetValue(wxString::FromUTF8(partial));
    EXPECT_TRUE(TestLog().entries.empty());

    EXPECT_EQ(dialog.LoadedReplay(), shown);
    EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "alan", "Bea"}));
    EXPECT_EQ(TickedRows(dialog.LapList()), (std::vector<long>{2}));
    EXPECT_EQ(Utf8(dialog.ModLabel()->GetLabel()), "Mod : Test Series");
}

// The rows of a newly shown file come in their natural order; the columns'
// directions last as long as the dialog, and a new dialog starts them afresh.
TEST_F(AddDialogTest, SortDirectionsLastAsLongAsTheDialog) {
    const std::string first = folder / "first.vcr", second = folder / "second.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(first));
    ASSERT_TRUE(ThreeDrivers("Other.rfm").Save(second));
    {
        // The block ends the first dialog's life before the second is built, so nothing can pass
        // from one to the other except through the main window.
        AddDialog dialog(window, window->Held());
        PickFile(dialog, first);
        ClickColumn(dialog.LapList(), 3);
        EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "Bea", "alan"}));

        // A new file comes in its natural order; "Time" goes on descending.
        PickFile(dialog, second);
        EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "alan", "Bea"}));
        EXPECT_EQ(dialog.LapList()->GetSortIndicator(), -1);
        // This is the second click on "Time" in this dialog, though the first on this file, so it
        // sorts descending: the slowest, alan, comes first.
        ClickColumn(dialog.LapList(), 3);
        EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"alan", "Bea", "Zoe"}));

        // Ticks are no sort key: every row compares equal under "Select".
        dialog.LapList()->Check(2, true);
        ClickColumn(dialog.LapList(), 0);
        EXPECT_EQ(TickedRows(dialog.LapList()).size(), 1u);
        // The tick was set on Zoe's row. The lap is looked up through the ticked row and not at a
        // fixed position, so the check is that the tick stays with its lap through the sort.
        EXPECT_EQ(dialog.LapList()->Rows().Lap(TickedRows(dialog.LapList())[0])->participant->driverName, "Zoe");
    }
    // A new dialog: natural order, and "Time" starts ascending again.
    AddDialog dialog(window, window->Held());
    PickFile(dialog, first);
    EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "alan", "Bea"}));
    ClickColumn(dialog.LapList(), 3);
    EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Zoe", "Bea", "alan"}));
    ClickColumn(dialog.LapList(), 1);  // "Owner", capitals counting
    // Upper-case letters come before lower-case ones in this order, so "alan" follows "Zoe".
    EXPECT_EQ(Column(dialog.LapList(), 1), (Texts{"Bea", "Zoe", "alan"}));
}

TEST_F(AddDialogTest, AddAssemblesTheTickedLapsInRowOrder) {
    const std::string path = folder / "three.vcr";
    ASSERT_TRUE(ThreeDrivers().Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    ClickColumn(dialog.LapList(), 3);
    ClickColumn(dialog.LapList(), 3);  // slowest first
    // The rows read alan, Bea, Zoe by now, so rows 0 and 2 are alan and Zoe, the reverse of their
    // order in the file.
    for (long row : {0, 2}) dialog.LapList()->Check(row, true);
    Click(&dialog, wxID_SAVE);

    EXPECT_EQ(dialog.GetReturnCode(), 1);
    HeldLaps held;
    // TransferTo hands the assembled replay to the holder given. A fresh HeldLaps is used, so what
    // it holds afterwards comes from this one "Add".
    ASSERT_TRUE(dialog.TransferTo(held));
    ASSERT_EQ(held.Replays().size(), 1u);
    const cVCRfile* assembled = held.Replays().front().get();
    // The path kept is that of the file the laps were picked from, in its normalised form, which
    // is why the expected value goes through NormalPath as well.
    EXPECT_EQ(held.SourcePaths(), std::vector<std::string>{NormalPath(wxString::FromUTF8(path)).utf8_string()});
    ASSERT_EQ(assembled->header->participants.size(), 2u);
    // The participants follow the rows as sorted and not the file, where Zoe comes before alan.
    EXPECT_EQ(assembled->header->participants[0]->driverName, "alan");
    EXPECT_EQ(assembled->header->participants[1]->driverName, "Zoe");
    EXPECT_FLOAT_EQ(assembled->header->duration, 94.0f);
}

TEST_F(AddDialogTest, AddRefusesMoreThan250TickedLaps) {
    ReplayBuilder race;
    race.Participant(0, "Lapper");
    // The laps follow each other without a gap, lap i starting at 60 * i seconds. The highest i is
    // 250, which still fits the uint8_t.
    for (int i = 0; i < 251; ++i) race.Lap(0, 60.0f * i, static_cast<uint8_t>(i), 60.0f, 20.0f, 20.0f);
    const std::string path = folder / "many.vcr";
    ASSERT_TRUE(race.Save(path));
    AddDialog dialog(window, window->Held());
    PickFile(dialog, path);
    const cVCRfile* shown = dialog.LoadedReplay();
    for (long row = 0; row < 251; ++row) dialog.LapList()->Check(row, true);

    wxTEST_DIALOG(Click(&dialog, wxID_SAVE),
                  ExpectMessage("A maximum of 250 laps can be added at once. Please untick some laps and try again.",
                                "Quorvel", wxICON_EXCLAMATION));
    EXPECT_EQ(dialog.GetReturnCode(), 0);
    EXPECT_EQ(dialog.LoadedReplay(), shown);

    // One tick fewer makes exactly 250, the most that is accepted. It also shows that the refusal
    // left the other ticks in place, so the user can correct the choice and go on.
    dialog.LapList()->Check(0, false);
    Click(&dialog, wxID_SAVE);
    EXPECT_EQ(dialog.GetReturnCode(), 1);
    // One driver drove all the laps, yet the count is 250: each added lap becomes a participant of
    // its own. It also shows that LoadedReplay returns the assembled replay after a successful
    // "Add".
    EXPECT_EQ(dialog.LoadedReplay()->header->participantCount, 250u);
}

}  // namespace
}  // namespace qtestgui
