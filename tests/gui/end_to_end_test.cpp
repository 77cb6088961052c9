// The windows driven as a user drives them: laps from two replays of one
// track added through the add-laps dialog, sorted, one removed, merged in
// every synchronisation mode, and each merged file read back with the core
// reader.

#include <wx/spinctrl.h>

#include "assembly/assembly.h"

#include "gui_test_util.h"
#include "lap_fixtures.h"

namespace qtestgui {
namespace {

using Texts = std::vector<std::string>;

// The second replay: same track, another mod.
//   Cara Diaz, slot 5: out-lap, lap 1 from 50, 98 s (31, 36, 31); lap 2 from 148, 93.5 s (29.5, 33, 31)
//   Dan Ek, slot 9:    lap 0 from 0, 97 s (30.5, 34.5, 32)
struct SecondRace {
    SecondRace() {
        builder.Texts("Series B.rfm", "Test Ring.gdb").SessionType(7);
        builder.Participant(5, "Cara Diaz").Participant(9, "Dan Ek");
        // Events are traced by tags counted from 1 in each builder. The first
        // hundred go to events of no participant, which no lap takes, so the
        // two replays' laps carry different tags.
        for (int i = 0; i < 100; ++i) builder.Event(0.0f, 200);
        builder.UntimedLap(5, 1.0f, 50.0f).Lap(5, 50.0f, 1, 98.0f, 31.0f, 36.0f).Lap(5, 148.0f, 2, 93.5f, 29.5f, 33.0f);
        builder.Lap(9, 0.0f, 0, 97.0f, 30.5f, 34.5f);
        replay = builder.Build();
        cara1 = replay->header->participants[0]->FindLap(1);
        cara2 = replay->header->participants[0]->FindLap(2);
    }
    ReplayBuilder builder;
    std::unique_ptr<cVCRfile> replay;
    cLap* cara1;
    cLap* cara2;
};

using EndToEndTest = MainWindowTest;

TEST_F(EndToEndTest, LapsFromTwoReplaysAreMergedInEveryMode) {
    const TwoDrivers first("Series A.rfm", 7);
    const SecondRace second;
    const std::string firstPath = folder / "first.vcr", secondPath = folder / "second.vcr";
    ASSERT_TRUE(first.builder.Save(firstPath));
    ASSERT_TRUE(second.builder.Save(secondPath));

    AddLaps(firstPath);  // "Fastest Laps": Alex's lap 2 and Ben's lap 1
    AddLaps(secondPath, {0, 1, 2});
    wxListCtrl* table = window->LapTable();
    ASSERT_EQ(Column(table, 0), (Texts{"Alex Marlow", "Ben Ortiz", "Cara Diaz", "Cara Diaz", "Dan Ek"}));

    ClickColumn(table, 2);
    ASSERT_EQ(Column(table, 2), (Texts{"1:32.000", "1:33.500", "1:36.000", "1:37.000", "1:38.000"}));
    Select({3});  // Dan Ek
    Click(window, wxID_REMOVE);
    ClickColumn(table, 2);  // "Time" again: slowest first
    ASSERT_EQ(Column(table, 0), (Texts{"Cara Diaz", "Ben Ortiz", "Cara Diaz", "Alex Marlow"}));
    ASSERT_EQ(Column(table, 2), (Texts{"1:38.000", "1:36.000", "1:33.500", "1:32.000"}));

    // The rows' laps in their source replays, and where each mode puts them:
    // sector 1 is 31, 29.5, 29.5, 28; sectors 1 and 2 are 67, 63.5, 62.5, 61.
    const cLap* sources[] = {second.cara1, first.ben1, second.cara2, first.alex2};
    const ReplayBuilder* builders[] = {&second.builder, &first.builder, &second.builder, &first.builder};
    struct Mode {
        int mode;
        int interval;
        float landing[4];
        float duration;
    };
    const Mode modes[] = {
        {StartOfLap, 0, {0, 0, 0, 0}, 98},
        {StartOfSector2, 0, {0, 1.5f, 1.5f, 3}, 98},
        {StartOfSector3, 0, {0, 3.5f, 4.5f, 6}, 98},
        {EndOfLap, 0, {0, 2, 4.5f, 6}, 98},
        {StaggeredStart, 10, {0, 10, 20, 30}, 122},  // 92 + 30
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        Choose(window->SyncChoice(), m.mode);
        if (m.mode == StaggeredStart) window->IntervalSpin()->SetValue(m.interval);
        const std::string path = folder / ("merged-" + std::to_string(m.mode) + ".vcr");
        window->savePath = wxString::FromUTF8(path);
        wxTEST_DIALOG(Click(window, wxID_SAVE),
                      ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));

        const std::unique_ptr<cVCRfile> merged = LoadReplay(path);
        ASSERT_NE(merged, nullptr);
        const cVCRheader& header = *merged->header;
        EXPECT_EQ(header.modName, "ANY_DEV_ONLY");
        EXPECT_EQ(header.trackName, "Test Ring.gdb");
        EXPECT_FLOAT_EQ(header.duration, m.duration);
        ASSERT_EQ(header.participants.size(), 4u);
        const Texts names = {"Cara Diaz", "Ben Ortiz", "Cara Diaz", "Alex Marlow"};
        std::string rosterSlots;
        for (size_t i = 0; i < 4; ++i) {
            const cParticipant& p = *header.participants[i];
            EXPECT_EQ(p.driverName, names[i]);
            rosterSlots.push_back(static_cast<char>(p.slot));
            ExpectLapPlaced(*merged, *builders[i], *sources[i], p.slot, m.landing[i]);
        }
        const cEvent* roster = FindRoster(*merged);
        ASSERT_NE(roster, nullptr);
        EXPECT_FLOAT_EQ(roster->slice->time, 0.5f);
        ASSERT_EQ(roster->PayloadSize(), 16u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(roster->payload) + 12, 4), rosterSlots);
    }

    // The merged replay opens in the add-laps dialog with its laps and times.
    const std::string mergedPath = folder / "merged-0.vcr";
    wxTEST_DIALOG(Click(window, wxID_ADD), wxExpectModal<AddDialog>([&](AddDialog& dialog) {
                      PickFile(dialog, mergedPath);
                      EXPECT_EQ(Column(dialog.LapList(), 1),
                                (Texts{"Cara Diaz", "Ben Ortiz", "Cara Diaz", "Alex Marlow"}));
                      EXPECT_EQ(Column(dialog.LapList(), 3),
                                (Texts{"1:38.000", "1:36.000", "1:33.500", "1:32.000"}));
                      EXPECT_EQ(Column(dialog.LapList(), 4),
                                (Texts{"0:31.000", "0:29.500", "0:29.500", "0:28.000"}));
                      Click(&dialog, wxID_CANCEL);
                  }));
    EXPECT_EQ(table->GetItemCount(), 4);
}

}  // namespace
}  // namespace qtestgui
