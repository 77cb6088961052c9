// The windows driven as a user drives them: laps from two replays of one
// track added through the add-laps dialog, sorted, one removed, merged in
// every synchronisation mode, and each merged file read back with the core
// reader; and the command line's merge of the same laps, byte for byte.

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <wx/spinctrl.h>

#include "assembly/merge.h"
#include "run_program.h"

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
    const cLap* cara1;
    const cLap* cara2;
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
        const std::optional<cEvent> roster = FindRoster(*merged);
        ASSERT_TRUE(roster.has_value());
        EXPECT_FLOAT_EQ(roster->slice->time, 0.5f);
        ASSERT_EQ(roster->PayloadSize(), 16u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(roster->payload()) + 12, 4), rosterSlots);
    }

    // The merged replay opens in the add-laps dialog with its laps and times.
    const std::string mergedPath = folder / "merged-0.vcr";
    // Kept where asked, for the other platform's build to read (the Windows
    // build's run under Wine hands it to the Linux build).
    if (const char* keep = std::getenv("QUORVEL_KEEP_MERGED")) {
        std::error_code error;
        std::filesystem::copy_file(mergedPath, keep, std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "cannot copy the merged replay to " << keep << ": " << error.message();
    }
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

#ifndef _WIN32
// The bytes a gzip file holds; empty when it cannot be inflated to its end.
std::string Inflated(const std::string& path) {
    const std::string packed = ReadFile(path);
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::string();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char buffer[1 << 16];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}
#endif

// The same laps picked in the add-laps dialog and merged with "Generate...",
// and picked and merged by the command line, give the same replay; laps
// added a second time are merged twice in both.
TEST_F(EndToEndTest, TheCommandLineMergesTheSameReplay) {
#ifdef _WIN32
    GTEST_SKIP() << "starts the command-line program the POSIX way; under Wine the Windows command line is "
                    "tested by its golden cases, and the Linux build reads the window's replay (wine.*.readback)";
#else
    const TwoDrivers first("Series A.rfm", 7);
    const SecondRace second;
    const std::string firstPath = folder / "first.vcr", secondPath = folder / "second.vcr";
    ASSERT_TRUE(first.builder.Save(firstPath));
    ASSERT_TRUE(second.builder.Save(secondPath));

    // Rows of the first file: Alex 2, Alex 3, Ben 2 (Ben's lap 3 has no sector
    // times); of the second: Cara 2, Cara 3, Dan 1.
    AddLaps(firstPath);  // "Fastest Laps": Alex 3 and Ben 2
    AddLaps(secondPath, {2, 0});
    AddLaps(firstPath, {0});
    AddLaps(firstPath);  // the fastest laps again
    ASSERT_EQ(Column(window->LapTable(), 0), (Texts{"Alex Marlow", "Ben Ortiz", "Cara Diaz", "Dan Ek", "Alex Marlow",
                                                    "Alex Marlow", "Ben Ortiz"}));
    const std::vector<std::string> picks = {"-input",  firstPath,   "-input", secondPath,    "-driver", "Dan Ek",
                                            "-lap",    "1",         "-driver", "Cara Diaz",  "-lap",    "2",
                                            "-input",  firstPath,   "-driver", "Alex Marlow", "-lap",   "2",
                                            "-input",  firstPath};

    const std::string cliFolder = folder / "cli";
    std::filesystem::create_directory(cliFolder);
    struct Mode {
        int mode;
        int interval;
        const char* sync;
    };
    for (const Mode& m : {Mode{StartOfSector3, 0, "sector3"}, Mode{StaggeredStart, 7, "stagger"}}) {
        SCOPED_TRACE(m.sync);
        Choose(window->SyncChoice(), m.mode);
        window->IntervalSpin()->SetValue(m.interval);
        const std::string windowPath = folder / (std::string("window-") + m.sync + ".vcr");
        window->savePath = wxString::FromUTF8(windowPath);
        wxTEST_DIALOG(Click(window, wxID_SAVE),
                      ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));

        const std::string cliPath = folder / (std::string("cli-") + m.sync + ".vcr");
        std::vector<std::string> args = {"-merge", "-output", cliPath, "-sync", m.sync,
                                         "-interval", std::to_string(m.interval)};
        args.insert(args.end(), picks.begin(), picks.end());
        const ProgramRun run = RunProgram(QUORVEL_BIN, args, cliFolder);
        ASSERT_EQ(run.status, 0) << run.err;

        const std::string windowBytes = Inflated(windowPath);
        ASSERT_FALSE(windowBytes.empty());
        EXPECT_TRUE(windowBytes == Inflated(cliPath)) << "the two merged replays differ";
        const std::unique_ptr<cVCRfile> merged = LoadReplay(cliPath);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->header->participants.size(), 7u);
        EXPECT_EQ(merged->header->modName, "ANY_DEV_ONLY");
    }
#endif
}

// Slices of equal times: the window takes the three laps in one run of the
// add-laps dialog, the command line in one group per driver; merged in the
// same order, they give the same replay.
TEST_F(EndToEndTest, LapsAddedTogetherOrOneByOneMergeAlike) {
#ifdef _WIN32
    GTEST_SKIP() << "starts the command-line program the POSIX way";
#else
    const std::string racePath = folder / "equal.vcr";
    ASSERT_TRUE(EqualTimesRace().Save(racePath));
    AddLaps(racePath);  // "Fastest Laps": one lap of each driver
    ASSERT_EQ(Column(window->LapTable(), 0), (Texts{"Driver 2", "Driver 5", "Driver 9"}));
    const std::string cliFolder = folder / "cli";
    std::filesystem::create_directory(cliFolder);
    for (const char* sync : {"lap", "stagger"}) {
        SCOPED_TRACE(sync);
        const bool stagger = std::string(sync) == "stagger";
        Choose(window->SyncChoice(), stagger ? StaggeredStart : StartOfLap);
        window->IntervalSpin()->SetValue(stagger ? 2 : 0);
        const std::string windowPath = folder / (std::string("window-") + sync + ".vcr");
        window->savePath = wxString::FromUTF8(windowPath);
        wxTEST_DIALOG(Click(window, wxID_SAVE),
                      ExpectMessage("File saved successfully", "Quorvel", wxICON_INFORMATION));
        const std::string cliPath = folder / (std::string("cli-") + sync + ".vcr");
        const ProgramRun run = RunProgram(QUORVEL_BIN,
                                          {"-merge", "-output", cliPath, "-sync", sync, "-interval", stagger ? "2" : "0",
                                           "-input", racePath, "-driver", "Driver 2", "-input", racePath, "-driver",
                                           "Driver 5", "-input", racePath, "-driver", "Driver 9"},
                                          cliFolder);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string windowBytes = Inflated(windowPath);
        ASSERT_FALSE(windowBytes.empty());
        EXPECT_TRUE(windowBytes == Inflated(cliPath)) << "the two merged replays differ";
    }
#endif
}

}  // namespace
}  // namespace qtestgui
