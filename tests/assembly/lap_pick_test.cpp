// Which laps the lap lists offer, which rows "Fastest Laps" ticks, and the
// track checks: plain functions shared by the window and the command line.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assembly/lap_pick.h"

namespace {

// A text without a dot and a text that begins with its only dot both give "", so the result alone
// can't tell the two apart. "a.b.c" gives "a.b": only the last dot cuts.
TEST(CutBeforeLastDot, KeepsTextUpToTheLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sample Ring.gdb", "Sample Ring"}, {"a.b.c", "a.b"}, {"No dot", ""}, {".gdb", ""}, {"", ""}, {"x.", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutBeforeLastDot(c.first), c.second) << c.first;
}

// A replay in memory whose participants hold the given laps (no events).
struct Replay {
    cVCRfile file;

    // Add writes into the header's participant list, so the header has to exist before the first
    // Add.
    Replay() { file.header = std::make_unique<cVCRheader>(); }

    // Each participant is held by its own unique_ptr, so the returned reference stays valid when
    // later calls make the vector grow.
    cParticipant& Add(const std::string& name) {
        file.header->participants.push_back(std::make_unique<cParticipant>());
        file.header->participants.back()->driverName = name;
        return *file.header->participants.back();
    }
    // The tests keep the returned references while they add more laps to the same participant, so
    // they rely on AddLap leaving earlier laps where they are. With the default sectors a lap
    // counts as fully timed; a test passes other values to break that.
    static cLap& Lap(cParticipant& p, float time, float s1 = 30, float s2 = 30, float s3 = 30) {
        cLap& lap = p.AddLap();
        lap.lapTime = time;
        lap.sector1 = s1;
        lap.sector2 = s2;
        lap.sector3 = s3;
        return lap;
    }
};

TEST(ListedLaps, TimedAndNotRemovedInNaturalOrder) {
    // NaN fails every ordered comparison, so a filter that rejects times with "<= 0" would let
    // such a lap through. It stands beside 0 and -1 to cover that.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Replay first, second;
    cParticipant& ann = first.Add("Ann");
    Replay::Lap(ann, -1.0f);  // out-lap
    cLap& annFast = Replay::Lap(ann, 90.0f, -1.0f, 0.0f, 91.0f);  // sector times do not count
    Replay::Lap(ann, 0.0f);
    Replay::Lap(ann, nan);
    cLap& annRemoved = Replay::Lap(ann, 89.0f);
    // At 89 s this would be Ann's quickest lap, so its absence below comes from the removed flag
    // and not from its time.
    annRemoved.removed = true;
    first.Add("Nobody");  // no lap list at all
    cParticipant& bob = first.Add("Bob");
    cLap& bobLap = Replay::Lap(bob, 95.0f);
    cParticipant& cy = second.Add("Cy");
    cLap& cyLap = Replay::Lap(cy, 93.0f);

    // The order follows the list of files first, then the participants of each file, then their
    // laps. Swapping the two files moves Cy to the front but leaves Ann before Bob.
    EXPECT_EQ(ListedLaps({&first.file, &second.file}), (std::vector<const cLap*>{&annFast, &bobLap, &cyLap}));
    EXPECT_EQ(ListedLaps({&second.file, &first.file}), (std::vector<const cLap*>{&cyLap, &annFast, &bobLap}));
    EXPECT_TRUE(ListedLaps({}).empty());
}

// Each rejected lap of Ann fails on one value only: sector 1 is -1, sector 2 is 0, sector 3 is
// NaN, or the lap time is -1. A check that forgot one of the four would let exactly one of them
// in.
TEST(FullyTimedLaps, NeedsLapAndThreeSectorTimesAboveZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Replay replay;
    cParticipant& ann = replay.Add("Ann");
    cLap& full = Replay::Lap(ann, 90, 30, 30, 30);
    Replay::Lap(ann, 90, -1, 61, 30);
    Replay::Lap(ann, 90, 30, 0, 60);
    Replay::Lap(ann, 90, 30, 30, nan);
    Replay::Lap(ann, -1, 30, 30, 30);
    replay.Add("Nobody");
    cParticipant& bob = replay.Add("Bob");
    cLap& bobFull = Replay::Lap(bob, 91, 30, 31, 30);

    EXPECT_EQ(FullyTimedLaps(replay.file), (std::vector<const cLap*>{&full, &bobFull}));
}

TEST(FastestLapRows, OneRowPerDriverNameUpperRowOnEqualTimes) {
    Replay replay;
    cParticipant& dee = replay.Add("Dee");
    cParticipant& deeAgain = replay.Add("Dee");  // a second participant of the same name
    cParticipant& deeSmall = replay.Add("dee");  // capitals count
    // The elements of a braced list are evaluated from left to right, so the laps are created in
    // row order. The expected results below are indexes into this vector, not lap numbers.
    const std::vector<const cLap*> rows = {
        &Replay::Lap(dee, 96.0f),      &Replay::Lap(deeSmall, 99.0f), &Replay::Lap(deeAgain, 95.0f),
        &Replay::Lap(dee, 95.0f),      &Replay::Lap(deeSmall, 98.5f),
    };

    // Dee has 96 in row 0 and 95 in rows 2 and 3, and the upper of the equal rows wins, which
    // gives 2. The name "dee" is a driver of its own with 99 in row 1 and 98.5 in row 4, which
    // gives 4.
    EXPECT_EQ(FastestLapRows(rows), (std::vector<size_t>{2, 4}));
    EXPECT_TRUE(FastestLapRows({}).empty());
}

// Differs from CutBeforeLastDot on a name without a dot: there the result is empty, here the whole
// name is kept.
TEST(ShownName, DropsTheExtensionAndKeepsANameWithoutOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sample Ring.gdb", "Sample Ring"}, {"a.b.c", "a.b"}, {"ANY_DEV_ONLY", "ANY_DEV_ONLY"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(ShownName(c.first), c.second) << c.first;
}

// Cutting at the last dot alone would turn both "Oval" and "Loop" into "" and make them equal, so
// a name without a dot has to be compared whole. "a.b.gdb" and "a.c.gdb" lose only ".gdb" and
// still differ.
TEST(IsOtherTrack, ComparesStoredNamesWithoutTheirExtension) {
    struct Case {
        const char* held;
        const char* candidate;
        bool other;
    };
    const Case cases[] = {
        {"Test Ring.gdb", "Test Ring.gdb", false},
        {"Test Ring.gdb", "Test Ring.trk", false},  // the extension plays no part
        {"Test Ring.gdb", "test ring.gdb", true},   // capitals count
        {"Test Ring.gdb", "Test Ring 2.gdb", true},
        {"Test Ring.gdb", "Test Ring", false},      // no extension: the whole name
        {"Oval", "Loop", true},                     // names without a '.' still differ
        {"a.b.gdb", "a.c.gdb", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOtherTrack(c.held, c.candidate), c.other) << c.held << " / " << c.candidate;
        // The same pair is asked the other way round, because the answer must not depend on which
        // track is held.
        EXPECT_EQ(IsOtherTrack(c.candidate, c.held), c.other) << c.candidate << " / " << c.held;
    }
}

// A pick is a driver name and a number. An empty name means every driver, number 0 the fastest
// row, and n above 0 the lap whose lapNumber is n - 1.
TEST(PickLaps, TicksRowsAsTheDialogWouldAndAddsThemInRowOrder) {
    Replay replay;
    cParticipant& twin = replay.Add("Twin");
    cParticipant& twinAgain = replay.Add("Twin");  // a second car of the same name
    cParticipant& ann = replay.Add("Ann");
    cLap& twin1 = Replay::Lap(twin, 95);
    cLap& twin2 = Replay::Lap(twin, 93);
    cLap& twinAgain1 = Replay::Lap(twinAgain, 94);
    cLap& twinAgain2 = Replay::Lap(twinAgain, 93);  // as fast as the upper row twin2
    cLap& ann1 = Replay::Lap(ann, 97);
    Replay::Lap(ann, 90, 30, -1, 60);  // Ann's fastest lap has no sector 2 time: no row
    int number = 0;
    // Lap numbers start at 0 for each participant, so both Twins own a lap 0 and a lap 1. The pick
    // {"Twin", 1} therefore matches twin1 and twinAgain1, and the upper row twin1 is taken.
    for (cLap* lap : {&twin1, &twin2}) lap->lapNumber = number++;
    number = 0;
    for (cLap* lap : {&twinAgain1, &twinAgain2}) lap->lapNumber = number++;
    ann1.lapNumber = 0;

    struct Case {
        const char* what;
        std::vector<LapPick> picks;
        std::vector<const cLap*> laps;
    };
    const Case cases[] = {
        {"what Fastest Laps ticks", {LapPick{}}, {&twin2, &ann1}},
        {"a driver's fastest row, the upper one of equal times", {{"Twin", 0}}, {&twin2}},
        {"a driver's lap: the upper row of that number", {{"Twin", 1}}, {&twin1}},
        {"every car's lap", {{"", 2}}, {&twin2, &twinAgain2}},
        {"several picks, in row order, a row once", {{"Ann", 0}, {"Twin", 2}, {"Twin", 0}}, {&twin2, &ann1}},
    };
    for (const Case& c : cases) {
        std::vector<const cLap*> laps;
        size_t failed = 99;
        EXPECT_TRUE(PickLaps(replay.file, c.picks, laps, failed)) << c.what;
        EXPECT_EQ(laps, c.laps) << c.what;
    }

    const std::pair<std::vector<LapPick>, size_t> failing[] = {
        {{{"Twin", 0}, {"twin", 0}}, 1},  // names match exactly
        {{{"Ann", 2}}, 0},                // a lap the dialog does not list
        {{{"Ann", 0}, {"", 3}}, 1},       // no car has lap 3
    };
    for (const auto& f : failing) {
        std::vector<const cLap*> laps;
        // No case has 99 picks, so an index that PickLaps did not write would show up in the
        // comparison below. The expected value is the position of the first pick that matches no
        // row.
        size_t failed = 99;
        EXPECT_FALSE(PickLaps(replay.file, f.first, laps, failed));
        EXPECT_EQ(failed, f.second);
    }
    Replay empty;
    std::vector<const cLap*> laps;
    size_t failed = 99;
    EXPECT_FALSE(PickLaps(empty.file, {LapPick{}}, laps, failed));
    EXPECT_EQ(failed, 0u);
}

}  // namespace
