#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "assembly/assembly.h"
#include "assembly/lap_pick.h"
#include "assembly/merge.h"
#include "lap_fixtures.h"

namespace {

// Where each row's lap starts in the merged replay, for every mode. Rows:
// Alex lap 1 (s1 30, s1+s2 65, 100 s), Alex lap 2 (28, 61, 92),
// Ben lap 1 (29.5, 63.5, 96), Ben lap 2 (no sector times: -1, -2, 94.5).
TEST(BuildMergedReplay, EachModePlacesTheLapsAsDocumented) {
    struct Case {
        const char* name;
        int mode;
        int interval;
        float landing[4];
        float duration;
    };
    // Each landing is the shared reference time minus the lap's own. For sector 3 the reference is
    // 65, so 65 - 61 = 4, 65 - 63.5 = 1.5 and 65 - (-2) = 67. For the end of the lap it is 100, so
    // 100 - 92 = 8 and 100 - 94.5 = 5.5. In these modes the duration is the longest lap time, even
    // where a lap lands late; staggered, the last lap ends at 30 + 94.5 = 124.5.
    const Case cases[] = {
        {"start of lap", StartOfLap, 10, {0, 0, 0, 0}, 100},
        // The largest sector 1 (30) is shared; a lap without sector times
        // takes -1 and begins 1 s after it.
        {"start of sector 2", StartOfSector2, 10, {0, 2, 0.5f, 31}, 100},
        {"start of sector 3", StartOfSector3, 10, {0, 4, 1.5f, 67}, 100},
        {"end of lap", EndOfLap, 10, {0, 8, 4, 5.5f}, 100},
        // Lap i starts i intervals after lap 0; the duration is the latest end.
        {"staggered start", StaggeredStart, 10, {0, 10, 20, 30}, 124.5f},
        {"unknown mode", 9, 10, {0, 0, 0, 0}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoDrivers f;
        const std::vector<const cLap*> rows = {f.alex1, f.alex2, f.ben1, f.ben2};
        auto merged = BuildMergedReplay({f.replay.get()}, rows, c.mode, c.interval);
        ASSERT_TRUE(merged);
        auto out = RoundTrip(*merged);
        ASSERT_TRUE(out);

        EXPECT_EQ(out->header->duration, c.duration);
        // The first lap of a participant keeps its slot, 3 for Alex and 7 for Ben. A second lap of
        // the same one needs an id of its own and gets the next free one, 4 and 8.
        const uint8_t slots[4] = {3, 4, 7, 8};
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out->header->participants[i]->slot, slots[i]);
            ExpectLapPlaced(*out, f.builder, *rows[i], slots[i], c.landing[i]);
        }
    }
}

TEST(BuildMergedReplay, HeaderParticipantsRosterAndCounts) {
    TwoDrivers f("Test Series.rfm", 0x81);
    const std::string sourceBytes = f.replay->Serialize();
    auto merged = BuildMergedReplay({f.replay.get()}, {f.ben1, f.alex1, f.ben2}, EndOfLap, 0);
    // The new slot ids go into the copies only.
    EXPECT_EQ(f.replay->Serialize(), sourceBytes);
    auto out = RoundTrip(*merged);
    ASSERT_TRUE(out);
    const cVCRheader& h = *out->header;

    EXPECT_EQ(h.sessionType, 0x01);  // session flag cleared
    EXPECT_EQ(h.modName, "Test Series.rfm");
    EXPECT_EQ(h.startTime, 12.5f);  // kept from the first replay
    EXPECT_EQ(h.duration, 100.0f);
    EXPECT_EQ(h.endTime, 112.5f);
    EXPECT_EQ(h.sliceCount, out->slices->size());
    EXPECT_EQ(h.eventCount, out->slices->TotalEvents());
    EXPECT_EQ(h.eventCount, f.ben1->events.size() + f.alex1->events.size() + f.ben2->events.size() + 1);

    ASSERT_EQ(h.participantCount, 3u);
    ASSERT_EQ(h.participants.size(), 3u);
    const uint8_t slots[3] = {7, 3, 8};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.participants[i]->slot, slots[i]);
        EXPECT_EQ(h.participants[i]->tailValue1, 0.0f);
        EXPECT_EQ(FloatBits(h.participants[i]->tailValue2), 0xF49DC5AEu);
    }
    EXPECT_EQ(h.participants[1]->driverName, "Alex Marlow");

    const std::optional<cEvent> roster = FindRoster(*out);
    ASSERT_TRUE(roster);
    EXPECT_EQ(roster->slice->time, 0.5f);
    EXPECT_EQ(roster->header(), 0x71140FFFu);
    EXPECT_EQ(Payload(*roster), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 3, 8}));

    for (size_t i = 1; i < out->slices->size(); ++i)
        EXPECT_LE((*out->slices)[i - 1].time, (*out->slices)[i].time);
}

TEST(BuildMergedReplay, ModCheckComparesEveryReplayExactly) {
    struct Case {
        std::vector<std::string> mods;
        std::string expected;
    };
    const Case cases[] = {
        {{"Test Series.rfm", "Test Series.rfm"}, "Test Series.rfm"},
        {{"Test Series.rfm", "TEST SERIES.rfm"}, "ANY_DEV_ONLY"},  // capitals count
        {{"Test Series.rfm", "Test Series.rfm "}, "ANY_DEV_ONLY"},
        // The third replay has no row in the merge and still counts.
        {{"A.rfm", "A.rfm", "B.rfm"}, "ANY_DEV_ONLY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mods.back());
        // The fixtures own the replays and laps that the raw pointers below refer to. Holding each
        // by unique_ptr keeps those addresses fixed while the vector grows.
        std::vector<std::unique_ptr<TwoDrivers>> fixtures;
        std::vector<const cVCRfile*> replays;
        for (const std::string& mod : c.mods) {
            fixtures.push_back(std::make_unique<TwoDrivers>(mod));
            replays.push_back(fixtures.back()->replay.get());
        }
        auto merged = BuildMergedReplay(replays, {fixtures[0]->alex1, fixtures[1]->ben1}, StartOfLap, 0);
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->header->modName, c.expected);
        EXPECT_EQ(merged->header->trackName, "Test Ring.gdb");
    }
}

TEST(BuildMergedReplay, NoReplaysGiveNoReplay) {
    EXPECT_EQ(BuildMergedReplay({}, {}, StartOfLap, 0), nullptr);
}

// The window takes laps into its list one run of the add-laps dialog at a
// time, in the order that dialog shows them, as the command line takes each
// -input; merged in one order, the same laps give the same bytes however they
// came into the list.
TEST(BuildMergedReplay, TheSameLapsInTheSameOrderGiveTheSameBytes) {
    const std::unique_ptr<cVCRfile> source = EqualTimesRace().Build();
    const std::vector<const cLap*> laps = FullyTimedLaps(*source);
    ASSERT_EQ(laps.size(), 3u);
    // How the laps came into the list: by run of the dialog, each run's laps in order.
    const std::vector<std::vector<size_t>> ways[] = {
        {{0, 1, 2}},
        {{2, 1, 0}},
        {{0}, {1}, {2}},
        {{1}, {2, 0}},
    };
    for (int mode : {StartOfLap, EndOfLap, StaggeredStart}) {
        std::string first;
        for (const auto& runs : ways) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << runs.size() << " runs");
            std::vector<std::unique_ptr<cVCRfile>> held;
            for (const std::vector<size_t>& run : runs) {
                std::vector<const cLap*> ticked;
                for (size_t i : run) ticked.push_back(laps[i]);
                held.push_back(AssembleTickedLaps(*source, ticked));
                held.back()->IndexLaps();
            }
            std::vector<const cVCRfile*> replays;
            for (const auto& replay : held) replays.push_back(replay.get());
            // The rows by driver, as a list sorted by name shows them.
            std::vector<const cLap*> rows = ListedLaps(replays);
            std::sort(rows.begin(), rows.end(), [](const cLap* a, const cLap* b) {
                return a->participant->driverName < b->participant->driverName;
            });
            const std::unique_ptr<cVCRfile> merged = BuildMergedReplay(replays, rows, mode, 3);
            ASSERT_TRUE(merged);
            const std::string bytes = merged->Serialize();
            if (first.empty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "the merged replays differ";
        }
    }
}

// The checks come before the path is looked at, and nothing is written
// unless all of them pass.
TEST(MergeLapsToFile, OutcomesAndTheFileWritten) {
    TwoDrivers f;
    qtest::TempDir folder;
    const std::vector<const cVCRfile*> replays{f.replay.get()};
    const std::vector<const cLap*> two{f.alex1, f.ben2};
    // One lap over the limit. The same lap may fill every row, since only the number of rows
    // matters here.
    const std::vector<const cLap*> tooMany(kMaxAssembledLaps + 1, f.alex1);
    const std::string target = folder / "merged.vcr";
    struct Case {
        const char* name;
        std::vector<const cVCRfile*> replays;
        const std::vector<const cLap*>* rows;
        std::string path;
        MergeOutcome expected;
    };
    const std::vector<const cLap*> none;
    // The saved case has to stay last. The target is never deleted between cases, so a failing
    // case after it would find the file and break the check that only a successful merge creates
    // one.
    const Case cases[] = {
        {"no rows", replays, &none, target, MergeOutcome::NothingToMerge},
        {"no replays", {}, &two, target, MergeOutcome::NothingToMerge},
        {"too many rows", replays, &tooMany, target, MergeOutcome::TooManyLaps},
        {"no path", replays, &two, "", MergeOutcome::Cancelled},
        {"folder missing", replays, &two, folder / "missing/merged.vcr", MergeOutcome::SaveFailed},
        {"saved", replays, &two, target, MergeOutcome::Saved},
    };
    qtest::CollectingReporter reports;
    ScopedReporter scope(&reports);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeLapsToFile(c.replays, *c.rows, EndOfLap, 0, c.path), c.expected);
        EXPECT_EQ(std::filesystem::exists(target), c.expected == MergeOutcome::Saved);
    }
    auto out = LoadReplay(target);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->header->participants.size(), 2u);
    // alex1 takes 100 s and ben2 94.5 s; aligned at their ends, both finish at 100.
    EXPECT_EQ(out->header->duration, 100.0f);
}

}  // namespace
