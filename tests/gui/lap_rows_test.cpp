// How the lap lists order their rows and write times, without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "gui/lap_rows.h"

namespace {

// Checks the data side of the lap lists: time text, lap comparison, sorting, filtering and ticking
// of rows, click-driven sort state, suggested file names and Windows-1252 conversion. Several
// tests walk a table of inputs and expected results. Laps point at participants owned by a Laps
// object, and the row model is given pointers into a local vector of laps, so both have to outlive
// the model's use. LapListSort turns column numbers into a key and a direction, the same two
// values a LapComparator is built from.
struct TimeCase {
    double value;
    const char* text;
};

TEST(FormatLapTime, FormatsMinutesHoursNegativesAndCarries) {
    // Lap times are floats, so these are the nearest floats widened to double, off by a few
    // millionths; rounding to milliseconds has to hide that.
    const float nearest83456 = 83.456f;
    const float nearest839996 = 83.9996f;
    // Hours appear from 3600 s on: 3725.5 is 3600 + 120 + 5.5, hence 1:02:05.500. Negative times
    // wrap within an hour, so -1.0 reads as 3599 s. 0.0625 is exact in binary, which makes 62.5 ms
    // a true tie. 3.0e38 is finite and still gets the dashes.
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

// The windows' lists show every number as FormatLapTime writes it, also a
// time never measured; the command line's own outputs keep "-" for those.
TEST(LapListTimeText, ShowsUnmeasuredTimesCountedBackFromTheHour) {
    const std::pair<float, const char*> cases[] = {
        {83.456f, "1:23.456"},
        {-1.0f, "59:59.000"},
        {-0.5f, "59:59.500"},
        {0.0f, "0:00.000"},
        {std::numeric_limits<float>::quiet_NaN(), "-"},
        {std::numeric_limits<float>::infinity(), "-"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(LapListTimeText(value), text) << value;
    EXPECT_EQ(LapTimeText(-1.0f), "-");
    EXPECT_EQ(LapTimeText(0.0f), "-");
}

// Laps for the comparator; they refer to these participants.
struct Laps {
    // Held through unique_ptr so that the addresses handed out stay valid when the vector grows.
    std::vector<std::unique_ptr<cParticipant>> people;

    // Each call makes a new participant, even for a name already used; the pointer lives as long
    // as this object.
    cParticipant* Person(const std::string& name) {
        people.push_back(std::make_unique<cParticipant>());
        people.back()->driverName = name;
        return people.back().get();
    }
};

// The sectors need not add up to the time, so a test can vary just the field it compares.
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
    cParticipant* lowerAccented = laps.Person("\xE9mile");
    cParticipant* sam = laps.Person("SAM O'NEIL 2");
    cParticipant* carla = laps.Person("carla reyes");
    cParticipant* shouted = laps.Person("ALEX");
    struct Case {
        LapSortKey key;
        cLap a, b;
        int ascending;  // expected result with ascending order
    };
    const Case cases[] = {
        // Names compare byte by byte: capitals count, a capital Z before a small a.
        {LapSortKey::Owner, MakeLap(zed, 0, 90), MakeLap(abe, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(sam, 0, 90), MakeLap(carla, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(al, 0, 90), MakeLap(alex, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(shouted, 0, 90), MakeLap(alex, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(accented, 0, 90), MakeLap(abe, 0, 90), 1},
        {LapSortKey::Owner, MakeLap(accented, 0, 90), MakeLap(lowerAccented, 0, 90), -1},
        {LapSortKey::Owner, MakeLap(accented, 0, 90), MakeLap(zed, 0, 90), 1},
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

// Names that differ only in capitals sort apart, the capitals first; rows of
// one name keep the order they had, in either direction.
TEST(LapRowModel, SortByNameCountsCapitalsAndKeepsEqualNamesInOrder) {
    Laps people;
    cParticipant* carla = people.Person("Carla Reyes");
    std::vector<cLap> laps = {MakeLap(people.Person("carla reyes"), 0, 95), MakeLap(people.Person("SAM O'NEIL 2"), 0, 91),
                              MakeLap(carla, 1, 93), MakeLap(people.Person("bo"), 1, 97),
                              MakeLap(people.Person("CARLA REYES"), 2, 92), MakeLap(carla, 3, 90)};
    LapRowModel rows;
    rows.Assign({&laps[0], &laps[1], &laps[2], &laps[3], &laps[4], &laps[5]});
    rows.Sort(LapComparator{LapSortKey::Owner, true});
    EXPECT_EQ(rows.ShownLaps(),
              (std::vector<const cLap*>{&laps[4], &laps[2], &laps[5], &laps[1], &laps[3], &laps[0]}));
    rows.Sort(LapComparator{LapSortKey::Owner, false});
    EXPECT_EQ(rows.ShownLaps(),
              (std::vector<const cLap*>{&laps[0], &laps[3], &laps[1], &laps[2], &laps[5], &laps[4]}));
}

// A filter hides rows without losing their ticks or their place in the sort;
// the ticked laps come in sort order whether shown or not.
TEST(LapRowModel, FilterHidesRowsButKeepsTheirTicksAndSortPlace) {
    Laps people;
    cParticipant* ann = people.Person("Ann");
    cParticipant* bob = people.Person("Bob");
    std::vector<cLap> laps = {MakeLap(ann, 0, 95), MakeLap(bob, 0, 91), MakeLap(ann, 1, 93), MakeLap(bob, 1, 97)};
    LapRowModel rows;
    rows.Assign({&laps[0], &laps[1], &laps[2], &laps[3]});
    rows.SetTicked(1, true);  // Bob 91
    rows.SetTicked(3, true);  // Bob 97

    // Row numbers now count shown rows only: row 0 is laps[0] and row 1 is laps[2].
    rows.SetFilter([](const cLap& lap) { return lap.participant->driverName == "Ann"; });
    ASSERT_EQ(rows.Count(), 2u);
    EXPECT_EQ(rows.TotalCount(), 4u);
    EXPECT_EQ(rows.Lap(0), &laps[0]);
    EXPECT_EQ(rows.Lap(1), &laps[2]);
    EXPECT_FALSE(rows.Ticked(0));
    EXPECT_EQ(rows.TickedCount(), 2u) << "hidden rows keep their ticks";
    rows.SetTicked(1, true);  // Ann 93, shown as row 1

    // A sort while filtered orders the hidden rows too.
    rows.Sort(LapComparator{LapSortKey::LapTime, true});
    EXPECT_EQ(rows.ShownLaps(), (std::vector<const cLap*>{&laps[2], &laps[0]}));
    // By time the ticked laps run 91, 93, 97; the two of Bob count although they are hidden.
    EXPECT_EQ(rows.TickedLaps(), (std::vector<const cLap*>{&laps[1], &laps[2], &laps[3]}));

    // An empty function removes the filter, and the hidden rows turn up at their sorted places:
    // 91, 93, 95, 97.
    rows.SetFilter({});
    EXPECT_EQ(rows.ShownLaps(), (std::vector<const cLap*>{&laps[1], &laps[2], &laps[0], &laps[3]}));
    EXPECT_EQ(rows.TickedCount(), 3u);

    // New rows start unticked and unsorted, under the filter still in force.
    rows.SetFilter([](const cLap& lap) { return lap.participant->driverName == "Bob"; });
    rows.Assign({&laps[3], &laps[2], &laps[1]});
    // Ann's lap is filtered out, and 97 stays ahead of 91 as assigned, so the earlier sort by time
    // was not applied again.
    EXPECT_EQ(rows.ShownLaps(), (std::vector<const cLap*>{&laps[3], &laps[1]}));
    EXPECT_EQ(rows.TickedCount(), 0u);
}

// The add-laps dialog's columns: the ticks, then the six of the table and the gap.
LapListSort AddListSort() {
    // A key's index is its column number, so the ticks take index 0 with a key that sorts nothing.
    std::vector<LapSortKey> keys = {LapSortKey::None};
    for (LapColumn column : {LapColumn::Owner, LapColumn::Lap, LapColumn::Time, LapColumn::Sector1,
                             LapColumn::Sector2, LapColumn::Sector3, LapColumn::Gap})
        keys.push_back(SortKeyOf(column));
    // Eight keys make columns 0 to 7 valid, which is why the tests use 8 and -1 as columns outside
    // the list.
    return LapListSort(keys);
}

TEST(LapListSort, EachColumnAlternatesOnItsOwnStartingAscending) {
    LapListSort sort = AddListSort();
    EXPECT_EQ(sort.Column(), -1);
    EXPECT_EQ(sort.Order().key, LapSortKey::None);

    struct Step {
        int column;
        LapSortKey key;
        bool ascending;
    };
    // The steps build on each other. Column 3 ends descending, so its third click gives ascending
    // even after a click on column 1. Column 7 shares its key but starts ascending by itself, and
    // the second click on column 1 gives descending.
    const Step steps[] = {
        {3, LapSortKey::LapTime, true},   {3, LapSortKey::LapTime, false}, {1, LapSortKey::Owner, true},
        {3, LapSortKey::LapTime, true},   {7, LapSortKey::LapTime, true},  // the gap sorts as the time, on its own
        {7, LapSortKey::LapTime, false},  {2, LapSortKey::LapNumber, true}, {6, LapSortKey::Sector3, true},
        {1, LapSortKey::Owner, false},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(sort.Click(step.column));
        EXPECT_EQ(sort.Column(), step.column);
        EXPECT_EQ(sort.Ascending(), step.ascending) << "column " << step.column;
        EXPECT_EQ(sort.Order().key, step.key) << "column " << step.column;
        EXPECT_EQ(sort.Order().ascending, step.ascending) << "column " << step.column;
    }

    // The ticks, and columns the list does not have, sort nothing and leave the sort alone.
    for (int column : {0, 8, -1}) {
        EXPECT_FALSE(sort.Click(column)) << column;
        EXPECT_EQ(sort.Column(), 1);
        EXPECT_FALSE(sort.Ascending());
    }
}

// New rows come unsorted; each column's next click goes on from its direction.
TEST(LapListSort, UnsortingKeepsEachColumnsDirection) {
    LapListSort sort = AddListSort();
    sort.Click(3);
    sort.Click(3);  // "Time" descending
    sort.Click(2);  // "Lap" ascending
    sort.Unsort();
    EXPECT_EQ(sort.Column(), -1);
    EXPECT_EQ(sort.Order().key, LapSortKey::None);
    sort.Click(3);
    EXPECT_TRUE(sort.Ascending()) << "the column last sorted descending sorts ascending";
    sort.Unsort();
    sort.Click(2);
    EXPECT_FALSE(sort.Ascending()) << "the column last sorted ascending sorts descending";
    sort.Click(4);
    EXPECT_TRUE(sort.Ascending()) << "a column never sorted starts ascending";
}

TEST(Cp1252ToUtf8, EveryByteBecomesTheCharacterWindows1252Means) {
    EXPECT_EQ(Cp1252ToUtf8("J\xFCrgen Wei\xDF"), "J\xC3\xBCrgen Wei\xC3\x9F");
    // 0x80 is the euro sign, U+20AC, and takes three bytes; 0x9F is U+0178, while 0xA0 and 0xFF
    // keep their value as code points and take two.
    EXPECT_EQ(Cp1252ToUtf8("\x80\x9F\xA0\xFF"), "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF");
    // Bytes Windows-1252 leaves undefined keep their value as C1 controls.
    EXPECT_EQ(Cp1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(Cp1252ToUtf8("plain"), "plain");
}

}  // namespace
