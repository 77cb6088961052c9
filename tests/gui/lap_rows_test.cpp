// What the lap lists show and how they order it, without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/lap_rows.h"

namespace {

struct TimeCase {
    double value;
    const char* text;
};

TEST(FormatLapTime, FormatsMinutesHoursNegativesAndCarries) {
    const float nearest83456 = 83.456f;
    const float nearest839996 = 83.9996f;
    const TimeCase cases[] = {
        {0.0, "0:00.000"},
        {9.5, "0:09.500"},
        {nearest83456, "1:23.456"},
        {600.0, "10:00.000"},
        {3725.5, "1:02:05.500"},
        {36000.0, "10:00:00.000"},
        {-1.0, "59:59.000"},
        {-0.5, "59:59.500"},
        // Half a millisecond rounds up.
        {0.0625, "0:00.063"},
        // A fraction that rounds to 1000 ms carries into the seconds, minutes and hours.
        {nearest839996, "1:24.000"},
        {59.9996, "1:00.000"},
        {3599.9996, "1:00:00.000"},
        {3659.9996, "1:01:00.000"},
        // Times no lap can have.
        {std::numeric_limits<double>::quiet_NaN(), "--:--.---"},
        {std::numeric_limits<double>::infinity(), "--:--.---"},
        {-std::numeric_limits<double>::infinity(), "--:--.---"},
        {3.0e38, "--:--.---"},
    };
    for (const TimeCase& c : cases) EXPECT_EQ(FormatLapTime(c.value), c.text) << "value " << c.value;
}

TEST(CutBeforeLastDot, KeepsTextUpToTheLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sample Ring.gdb", "Sample Ring"}, {"a.b.c", "a.b"}, {"No dot", ""}, {".gdb", ""}, {"", ""}, {"x.", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutBeforeLastDot(c.first), c.second) << c.first;
}

// Laps for the comparator and the row choices; they refer to these participants.
struct Laps {
    std::vector<std::unique_ptr<cParticipant>> people;

    cParticipant* Person(const std::string& name) {
        people.push_back(std::make_unique<cParticipant>());
        people.back()->driverName = name;
        return people.back().get();
    }
};

cLap MakeLap(cParticipant* p, int number, float time, float s1 = 30, float s2 = 30, float s3 = 30) {
    cLap lap(p);
    lap.lapNumber = number;
    lap.lapTime = time;
    lap.sector1 = s1;
    lap.sector2 = s2;
    lap.sector3 = s3;
    return lap;
}

TEST(LapComparator, OrdersByEachKeyInEitherDirection) {
    Laps laps;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cParticipant* zed = laps.Person("Zed");
    cParticipant* abe = laps.Person("abe");
    cParticipant* al = laps.Person("Al");
    cParticipant* alex = laps.Person("Alex");
    cParticipant* accented = laps.Person("\xC9mile");  // É sorts after every ASCII letter
    struct Case {
        LapSortKey key;
        cLap a, b;
        int ascending;  // expected result with ascending order
    };
    const Case cases[] = {
        {LapSortKey::Owner, MakeLap(zed, 0, 90), MakeLap(abe, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(al, 0, 90), MakeLap(alex, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(accented, 0, 90), MakeLap(abe, 0, 90), 1},
        {LapSortKey::Owner, MakeLap(alex, 3, 90), MakeLap(alex, 1, 80), 0},
        {LapSortKey::LapNumber, MakeLap(zed, -2, 90), MakeLap(zed, 1, 90), -1},
        {LapSortKey::LapNumber, MakeLap(zed, 4, 90), MakeLap(abe, 4, 80), 0},
        {LapSortKey::LapTime, MakeLap(zed, 0, 91.5f), MakeLap(zed, 0, 91.25f), 1},
        {LapSortKey::LapTime, MakeLap(zed, 0, nan), MakeLap(zed, 0, 91.0f), 0},
        {LapSortKey::Sector1, MakeLap(zed, 0, 90, 29, 40, 40), MakeLap(zed, 0, 90, 30, 20, 20), -1},
        {LapSortKey::Sector2, MakeLap(zed, 0, 90, 29, 40, 40), MakeLap(zed, 0, 90, 30, 20, 20), 1},
        {LapSortKey::Sector3, MakeLap(zed, 0, 90, 29, 40, -1), MakeLap(zed, 0, 90, 30, 20, 20), -1},
        {LapSortKey::Sector3, MakeLap(zed, 0, 90, 29, 40, nan), MakeLap(zed, 0, 90, 30, 20, nan), 0},
        {LapSortKey::None, MakeLap(zed, 1, 80), MakeLap(abe, 2, 90), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ((LapComparator{c.key, true}(c.a, c.b)), c.ascending);
        EXPECT_EQ((LapComparator{c.key, false}(c.a, c.b)), -c.ascending);
        EXPECT_EQ((LapComparator{c.key, true}(c.b, c.a)), -c.ascending);
    }
}

// A replay in memory whose participants hold the given laps (no events).
struct Replay {
    cVCRfile file;

    Replay() { file.header = std::make_unique<cVCRheader>(); }

    cParticipant& Add(const std::string& name) {
        file.header->participants.push_back(std::make_unique<cParticipant>());
        file.header->participants.back()->driverName = name;
        return *file.header->participants.back();
    }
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
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Replay first, second;
    cParticipant& ann = first.Add("Ann");
    Replay::Lap(ann, -1.0f);  // out-lap
    cLap& annFast = Replay::Lap(ann, 90.0f, -1.0f, 0.0f, 91.0f);  // sector times do not count
    Replay::Lap(ann, 0.0f);
    Replay::Lap(ann, nan);
    cLap& annRemoved = Replay::Lap(ann, 89.0f);
    annRemoved.removed = true;
    first.Add("Nobody");  // no lap list at all
    cParticipant& bob = first.Add("Bob");
    cLap& bobLap = Replay::Lap(bob, 95.0f);
    cParticipant& cy = second.Add("Cy");
    cLap& cyLap = Replay::Lap(cy, 93.0f);

    EXPECT_EQ(ListedLaps({&first.file, &second.file}), (std::vector<cLap*>{&annFast, &bobLap, &cyLap}));
    EXPECT_EQ(ListedLaps({&second.file, &first.file}), (std::vector<cLap*>{&cyLap, &annFast, &bobLap}));
    EXPECT_TRUE(ListedLaps({}).empty());
}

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

    EXPECT_EQ(FullyTimedLaps(replay.file), (std::vector<cLap*>{&full, &bobFull}));
}

TEST(FastestLapRows, OneRowPerDriverNameUpperRowOnEqualTimes) {
    Laps laps;
    cParticipant* dee = laps.Person("Dee");
    cParticipant* deeAgain = laps.Person("Dee");  // a second participant of the same name
    cParticipant* deeSmall = laps.Person("dee");  // capitals count
    const cLap rows[] = {
        MakeLap(dee, 1, 96.0f), MakeLap(deeSmall, 1, 99.0f), MakeLap(deeAgain, 2, 95.0f),
        MakeLap(dee, 3, 95.0f), MakeLap(deeSmall, 2, 98.5f),
    };
    std::vector<const cLap*> pointers;
    for (const cLap& lap : rows) pointers.push_back(&lap);

    EXPECT_EQ(FastestLapRows(pointers), (std::vector<size_t>{2, 4}));
    EXPECT_TRUE(FastestLapRows({}).empty());
}

TEST(RefusesTrack, OnlyWhenBothNamesAreShownAndTheTrackDiffers) {
    struct Case {
        const char* shownMod;
        const char* shownTrack;
        const char* newTrack;
        bool refused;
    };
    const Case cases[] = {
        {"", "", "Anywhere.gdb", false},             // the main window holds no laps
        {"", "Test Ring", "Elsewhere.gdb", false},   // a mod without a name after its prefix
        {"Series", "", "Elsewhere.gdb", false},      // a track without a name after its prefix
        {"Series", "Test Ring", "Test Ring.gdb", false},
        {"Series", "Test Ring", "Test Ring.trk", false},  // only the part before the last '.' counts
        {"Series", "Test Ring", "test ring.gdb", true},   // capitals count
        {"Series", "Test Ring", "Test Ring 2.gdb", true},
        {"Series", "Test Ring", "Test Ring", true},  // no '.': an empty name
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefusesTrack(c.shownMod, c.shownTrack, c.newTrack), c.refused)
            << c.shownMod << " / " << c.shownTrack << " / " << c.newTrack;
}

TEST(Cp1252ToUtf8, EveryByteBecomesTheCharacterWindows1252Means) {
    EXPECT_EQ(Cp1252ToUtf8("J\xFCrgen Wei\xDF"), "J\xC3\xBCrgen Wei\xC3\x9F");
    EXPECT_EQ(Cp1252ToUtf8("\x80\x9F\xA0\xFF"), "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF");
    // Bytes Windows-1252 leaves undefined keep their value as C1 controls.
    EXPECT_EQ(Cp1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(Cp1252ToUtf8("plain"), "plain");
}

}  // namespace
