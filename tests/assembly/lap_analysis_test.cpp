// The timing figures over a set of laps, and the lap table as text and CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assembly/lap_analysis.h"
#include "assembly/lap_table_text.h"
#include "replay/participant.h"

namespace {

// Used as an input time, not as an expected one: NaN compares unequal even to itself, so an
// EXPECT_EQ against it would fail.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;

// One row: driver name and the four times (-1 never measured).
struct Row {
    std::string driver;
    float lap, s1, s2, s3;
};

// Expected bests of the session or of one driver. An empty optional means that no measured time
// exists. The theoretical best adds up the three best sectors, which may come from different laps,
// so it can be lower than the best lap.
struct Best {
    std::optional<float> lap;
    std::optional<float> s1, s2, s3;
    std::optional<double> theoretical;
};

// Purple and green are bit masks built from L, S1, S2 and S3. The gap is counted from the
// session's best lap: 0 on that lap, empty when the row has no measured lap time.
struct Marks {
    uint8_t purple;
    uint8_t green;
    std::optional<int64_t> gapMs;
};

// Laps that refer to participants, one participant per row (two rows of one
// name are two cars of one driver).
struct RowSet {
    explicit RowSet(const std::vector<Row>& rows) {
        int number = 0;
        for (const Row& r : rows) {
            // Each participant and lap is allocated on its own, so its address stays the same
            // while the vectors grow. The laps and the pointers list hold raw pointers to these
            // objects.
            people.push_back(std::make_unique<cParticipant>());
            people.back()->driverName = r.driver;
            laps.push_back(std::make_unique<cLap>(people.back().get()));
            cLap& lap = *laps.back();
            // Stored lap numbers start at 0, and the tables show them one higher.
            lap.lapNumber = number++;
            lap.lapTime = r.lap;
            lap.sector1 = r.s1;
            lap.sector2 = r.s2;
            lap.sector3 = r.s3;
            pointers.push_back(&lap);
        }
    }
    // Declared before the laps that point to them: members are destroyed in reverse order, so a
    // participant outlives its laps.
    std::vector<std::unique_ptr<cParticipant>> people;
    std::vector<std::unique_ptr<cLap>> laps;
    std::vector<const cLap*> pointers;
};

// The comparison is exact, with no tolerance, and two empty optionals count as equal. Expected
// figures must therefore be the very float or double that the analysis arrives at.
void ExpectBest(const BestTimes& actual, const Best& expected) {
    EXPECT_EQ(actual.lap, expected.lap);
    EXPECT_EQ(actual.sectors[0], expected.s1);
    EXPECT_EQ(actual.sectors[1], expected.s2);
    EXPECT_EQ(actual.sectors[2], expected.s3);
    EXPECT_EQ(actual.theoretical, expected.theoretical);
}

constexpr uint8_t L = kLapTimeBit, S1 = kSector1Bit, S2 = kSector2Bit, S3 = kSector3Bit;

struct AnalysisCase {
    const char* name;
    std::vector<Row> rows;
    Best session;
    std::vector<std::pair<std::string, Best>> drivers;  // in order of first appearance
    std::vector<Marks> marks;                           // per row
};

TEST(AnalyseLaps, BestTimesMarksAndGaps) {
    // Sums are made in double from the float32 values, not in float.
    const double sum281 = double(28.1f) + double(33.3f) + double(31.7f);
    // Were both sums equal, the last case would pass for a float sum as well and prove nothing.
    ASSERT_NE(sum281, double(28.1f + 33.3f + 31.7f)) << "the case below needs a float sum that differs";

    // In the first case with laps, Ann's best sectors are 27 (third lap), 32 and 30 (second lap).
    // They add up to 89, below her best lap of 91. With two drivers, Ann's 31 in sector 3 equals
    // the session best, so it is purple and not green as well. Green depends on how many rows a
    // driver has, not on how many times were measured: Cid's 34 is his one sector 2 time, yet it
    // is green because he has two rows.
    const AnalysisCase cases[] = {
        {"no rows", {}, {}, {}, {}},
        {"one driver: session bests are purple, never green",
         {{"Ann", 92, 28, 33, 31}, {"Ann", 91, 29, 32, 30}, {"Ann", 95, 27, 34, 34}},
         {91, 27, 32, 30, 89},
         {{"Ann", {91, 27, 32, 30, 89}}},
         {{0, 0, 1000}, {L | S2 | S3, 0, 0}, {S1, 0, 4000}}},
        {"two drivers: bests of a driver with several rows are green, a driver's only row is not",
         {{"Ann", 92, 28, 33, 31}, {"Bob", 90.5f, 28.5f, 31, 31}, {"Ann", 93, 27.5f, 34, 31.5f}},
         {90.5f, 27.5f, 31, 31, 89.5},
         {{"Ann", {92, 27.5f, 33, 31, 91.5}}, {"Bob", {90.5f, 28.5f, 31, 31, 90.5}}},
         {{S3, L | S2, 1500}, {L | S2 | S3, 0, 0}, {S1, 0, 2500}}},
        {"ties: every equal best is marked and shows no gap",
         {{"Ann", 90, 30, 30, 30}, {"Bob", 90, 30, 29, 31}, {"Bob", 90.25f, 29, 30, 31.25f}},
         {90, 29, 29, 30, 88},
         {{"Ann", {90, 30, 30, 30, 90}}, {"Bob", {90, 29, 29, 31, 89}}},
         {{L | S3, 0, 0}, {L | S2, S3, 0}, {S1, 0, 250}}},
        {"names that differ only in capitals are two drivers",
         {{"ann", 95, 30, 30, 35}, {"Ann", 94, 31, 31, 32}},
         {94, 30, 30, 32, 92},
         {{"ann", {95, 30, 30, 35, 95}}, {"Ann", {94, 31, 31, 32, 94}}},
         {{S1 | S2, 0, 1000}, {L | S3, 0, 0}}},
        {"a driver without a complete lap has no theoretical best",
         {{"Ann", 92, 28, 33, 31}, {"Cid", 91, -1, 34, -1}, {"Cid", -1, 27, -1, -1}},
         {91, 27, 33, 31, 91},
         {{"Ann", {92, 28, 33, 31, 92}}, {"Cid", {91, 27, 34, none, none}}},
         {{S2 | S3, 0, 1000}, {L, S2, 0}, {S1, 0, none}}},
        {"NaN, zero and never-measured times count for nothing",
         {{"Ann", kNaN, kNaN, 30, 0}, {"Ann", 0, -1, 31, -1}, {"Bob", 96, 32, kNaN, 33}},
         {96, 32, 30, 33, 95},
         {{"Ann", {none, none, 30, none, none}}, {"Bob", {96, 32, none, 33, none}}},
         {{S2, 0, none}, {0, 0, none}, {L | S1 | S3, 0, 0}}},
        {"sums in double",
         {{"Ann", 93.1f, 28.1f, 33.3f, 31.7f}},
         {93.1f, 28.1f, 33.3f, 31.7f, sum281},
         {{"Ann", {93.1f, 28.1f, 33.3f, 31.7f, sum281}}},
         {{L | S1 | S2 | S3, 0, 0}}},
    };
    for (const AnalysisCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RowSet set(c.rows);
        const LapAnalysis analysis = AnalyseLaps(set.pointers);
        ExpectBest(analysis.session, c.session);
        // ASSERT rather than EXPECT, because the loop below indexes the result by the expected
        // count.
        ASSERT_EQ(analysis.drivers.size(), c.drivers.size());
        for (size_t i = 0; i < c.drivers.size(); ++i) {
            SCOPED_TRACE(c.drivers[i].first);
            EXPECT_EQ(analysis.drivers[i].driverName, c.drivers[i].first);
            ExpectBest(analysis.drivers[i].best, c.drivers[i].second);
            // The lookup must return the entry inside the analysis itself, not just an equal one.
            // With "ann" and "Ann" in one set it also has to tell capitals apart.
            EXPECT_EQ(analysis.Driver(c.drivers[i].first), &analysis.drivers[i]);
        }
        ASSERT_EQ(analysis.rows.size(), c.marks.size());
        for (size_t row = 0; row < c.marks.size(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(analysis.rows[row].sessionBest, c.marks[row].purple);
            EXPECT_EQ(analysis.rows[row].personalBest, c.marks[row].green);
            EXPECT_EQ(analysis.rows[row].gapMs, c.marks[row].gapMs);
        }
    }
}

// The gap is taken between the times as they are shown, so it never disagrees
// with them by a millisecond; half a millisecond rounds up as in the lists.
TEST(AnalyseLaps, GapMatchesTheShownTimes) {
    // Ann's 83.0004 is shown as 83.000 and Bob's 83.4126 as 83.413, so the gap is 83413 - 83000 =
    // 413 ms.
    const RowSet set({{"Ann", 83.0004f, 30, 30, 23}, {"Bob", 83.4126f, 30, 30, 23}, {"Cid", 83.0625f, 30, 30, 23}});
    const LapAnalysis analysis = AnalyseLaps(set.pointers);
    EXPECT_EQ(LapTimeText(83.0004f), "1:23.000");
    EXPECT_EQ(LapTimeText(83.4126f), "1:23.413");
    EXPECT_EQ(analysis.rows[1].gapMs, 413);  // the exact difference, 0.4122, would show 0.412
    EXPECT_EQ(analysis.rows[2].gapMs, 63);   // 83.0625 is exact in a float: the half rounds up
    // The largest float times 1000 is far beyond a 64-bit integer, so the result stops at 10^12 ms
    // instead of overflowing.
    EXPECT_EQ(TimeInMilliseconds(std::numeric_limits<float>::max()), 1000000000000);
}

TEST(LapTableText, TimesGapsAndCells) {
    EXPECT_EQ(LapTimeText(83.456f), "1:23.456");
    // 3725.5 s is 1 h, 2 min and 5.5 s: from an hour on, the minutes are padded to two digits.
    // SecondsText keeps the same time as plain seconds.
    EXPECT_EQ(LapTimeText(3725.5f), "1:02:05.500");
    // The two texts differ for a missing time: the shown time becomes a dash, while the seconds
    // value stays empty.
    for (float unmeasured : {-1.0f, 0.0f, kNaN, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(LapTimeText(unmeasured), "-") << unmeasured;
        EXPECT_EQ(SecondsText(unmeasured), "") << unmeasured;
    }
    EXPECT_EQ(SecondsText(83.456f), "83.456");
    EXPECT_EQ(SecondsText(0.0625f), "0.063");
    EXPECT_EQ(SecondsText(3725.5f), "3725.500");

    LapMarks best{L, 0, 0};
    LapMarks behind{0, L, 412};
    // Gaps remain in seconds beyond a minute: 62005 ms is +62.005, not +1:02.005.
    LapMarks farBehind{0, 0, 62005};
    // No gap in the marks and no marks at all both give an empty text. The dash is kept for a gap
    // of 0, the best lap itself.
    LapMarks noGap{S1, 0, none};
    EXPECT_EQ(GapText(&best), "-");
    EXPECT_EQ(GapText(&behind), "+0.412");
    EXPECT_EQ(GapText(&farBehind), "+62.005");
    EXPECT_EQ(GapText(&noGap), "");
    EXPECT_EQ(GapText(nullptr), "");

    // Names hold Windows-1252 bytes, where FC is the u with two dots. The cell text is UTF-8, so
    // that byte becomes C3 BC.
    const RowSet set({{"J\xFCrgen", 92, 28, -1, 31}});
    const cLap& lap = *set.pointers[0];
    EXPECT_EQ(LapCellText(lap, &behind, LapColumn::Owner), "J\xC3\xBCrgen");
    EXPECT_EQ(LapCellText(lap, &behind, LapColumn::Lap), "1");
    EXPECT_EQ(LapCellText(lap, &behind, LapColumn::Time), "1:32.000");
    EXPECT_EQ(LapCellText(lap, &behind, LapColumn::Sector2), "-");
    // The gap comes from the marks passed in, not from the lap: this 92 s lap shows the 412 ms of
    // `behind`.
    EXPECT_EQ(LapCellText(lap, &behind, LapColumn::Gap), "+0.412");
}

// A set with a name holding a comma and quotes, one that a spreadsheet would
// take for a formula, one with a tab, and times never measured.
struct ExportFixture {
    // Must stay above `analysis`, whose initialiser reads these pointers; members are initialised
    // in the order of their declaration.
    RowSet set{{{"Smith, \"Flash\" Jo", 92, 28, 33, 31},
                {"=cmd|x", 90.5f, 28.5f, 31, 31},
                {"Tab\tName", 93.25f, -1, 34, 31.5f},
                {"Slow", -1, -1, -1, -1}}};
    // The fourth lap, without any times, is left out here, so Rows() has to give it null marks.
    LapAnalysis analysis = AnalyseLaps({set.pointers[0], set.pointers[1], set.pointers[2]});
    // The rows come in table order, fastest first, which differs from the order of the set. Each
    // lap must be paired with the marks of the same index, since the analysis keeps the order it
    // was given. The result points into this fixture, which must outlive it.
    std::vector<LapTableRow> Rows() const {
        return {{set.pointers[1], &analysis.rows[1]},
                {set.pointers[0], &analysis.rows[0]},
                {set.pointers[2], &analysis.rows[2]},
                {set.pointers[3], nullptr}};
    }
};

TEST(LapTableText, TabSeparatedCopy) {
    const ExportFixture f;
    // An apostrophe goes before a name starting with "=", and a tab within a name becomes a space,
    // since it would otherwise shift the columns. Quotes and commas stay as they are. Slow's line
    // still ends with a tab for its empty gap cell.
    EXPECT_EQ(LapTableTabText(f.Rows()),
              "Owner\tLap\tTime\tSector 1\tSector 2\tSector 3\tGap\n"
              "'=cmd|x\t2\t1:30.500\t0:28.500\t0:31.000\t0:31.000\t-\n"
              "Smith, \"Flash\" Jo\t1\t1:32.000\t0:28.000\t0:33.000\t0:31.000\t+1.500\n"
              "Tab Name\t3\t1:33.250\t-\t0:34.000\t0:31.500\t+2.750\n"
              "Slow\t4\t-\t-\t-\t-\t\n");
    EXPECT_EQ(LapTableTabText({}), "Owner\tLap\tTime\tSector 1\tSector 2\tSector 3\tGap\n");
}

TEST(LapTableText, CsvQuotesAndGivesSecondsBesideShownTimes) {
    const ExportFixture f;
    const std::string heading =
        "Owner,Lap,Time,Time (s),Sector 1,Sector 1 (s),Sector 2,Sector 2 (s),Sector 3,Sector 3 (s),Gap,Gap (s)";
    // Kept without a line end, so that the check with the Timed column can append ",yes" to it.
    const std::string rows =
        "'=cmd|x,2,1:30.500,90.500,0:28.500,28.500,0:31.000,31.000,0:31.000,31.000,-,0.000";
    // A field is quoted when it holds a comma or quotes, and the quotes inside are doubled. Lines
    // end in CR LF. The gap +1.500 gets no apostrophe although it starts with a plus sign.
    EXPECT_EQ(LapTableCsv(f.Rows(), false),
              heading + "\r\n" + rows + "\r\n" +
                  "\"Smith, \"\"Flash\"\" Jo\",1,1:32.000,92.000,0:28.000,28.000,0:33.000,33.000,0:31.000,31.000,"
                  "+1.500,1.500\r\n"
                  "Tab Name,3,1:33.250,93.250,-,,0:34.000,34.000,0:31.500,31.500,+2.750,2.750\r\n"
                  "Slow,4,-,,-,,-,,-,,,\r\n");
    const std::string timed = LapTableCsv(f.Rows(), true);
    EXPECT_EQ(timed.substr(0, timed.find("\r\n")), heading + ",Timed");
    EXPECT_NE(timed.find(rows + ",yes\r\n"), std::string::npos);
    // The leading CR LF ties the match to the start of a line, and the run of commas proves that
    // the empty cells are still there.
    EXPECT_NE(timed.find("\r\nSlow,4,-,,-,,-,,-,,,,no\r\n"), std::string::npos);
}

// Laps of several replays are told apart by their file: its name in a copy,
// name and full path in CSV, as safe for a spreadsheet as the names.
TEST(LapTableText, FileColumnsNameEachRowsReplay) {
    const ExportFixture f;
    std::vector<LapTableRow> rows = f.Rows();
    rows.resize(2);
    rows[0].fileName = "heat 1.vcr";
    rows[0].filePath = "/races/heat 1.vcr";
    // Needs both treatments: an apostrophe for the leading "=" and, in CSV, quotes for the comma.
    // The path below has its "=" further in, so it is quoted but gets no apostrophe.
    rows[1].fileName = "=a,b.vcr";
    rows[1].filePath = "/x/=a,b.vcr";
    EXPECT_EQ(LapTableTabText(rows, true),
              "Owner\tLap\tTime\tSector 1\tSector 2\tSector 3\tGap\tFile\n"
              "'=cmd|x\t2\t1:30.500\t0:28.500\t0:31.000\t0:31.000\t-\theat 1.vcr\n"
              "Smith, \"Flash\" Jo\t1\t1:32.000\t0:28.000\t0:33.000\t0:31.000\t+1.500\t'=a,b.vcr\n");
    // The third argument adds File and Path ahead of Timed, whereas the tab-separated copy gains
    // just the file name.
    const std::string csv = LapTableCsv(rows, true, true);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Owner,Lap,Time,Time (s),Sector 1,Sector 1 (s),Sector 2,Sector 2 (s),Sector 3,Sector 3 (s),Gap,Gap (s),"
              "File,Path,Timed");
    EXPECT_NE(csv.find(",-,0.000,heat 1.vcr,/races/heat 1.vcr,yes\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",+1.500,1.500,\"'=a,b.vcr\",\"/x/=a,b.vcr\",yes\r\n"), std::string::npos) << csv;
}

// The five bytes Windows-1252 leaves undefined are C1 control characters (0x9D
// is a terminal's OSC); an infinite time is no measured time.
TEST(LapTableText, ControlCharactersAndTimesThatAreNoTimes) {
    const float inf = std::numeric_limits<float>::infinity();
    // The literals are split because a hex escape takes in every hex digit that follows: unsplit,
    // \x81 and the B after it would be read as one number.
    const RowSet set{{{"A\x81" "B\x8D" "C\x8F" "D\x90" "E\x9D", 92, 28, 33, 31},
                      {"Inf", inf, 28, 33, 31},
                      {"NaN", std::numeric_limits<float>::quiet_NaN(), 28, 33, inf}}};
    // With null marks the gap cells stay empty, even for the first lap, which does have a time.
    const std::vector<LapTableRow> rows = {{set.pointers[0], nullptr}, {set.pointers[1], nullptr},
                                           {set.pointers[2], nullptr}};
    const std::string csv = LapTableCsv(rows, true);
    EXPECT_NE(csv.find("\r\nA?B?C?D?E?,1,1:32.000,92.000,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nInf,2,-,,0:28.000,28.000,0:33.000,33.000,0:31.000,31.000,,,no\r\n"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\nNaN,3,-,,0:28.000,28.000,0:33.000,33.000,-,,,,no\r\n"), std::string::npos) << csv;
    EXPECT_NE(LapTableTabText(rows).find("\nA?B?C?D?E?\t1\t"), std::string::npos);
    // These are the UTF-8 forms the five bytes would take if they were carried over as code
    // points; the CSV must hold "?" instead.
    for (const char* c1 : {"\xC2\x81", "\xC2\x8D", "\xC2\x8F", "\xC2\x90", "\xC2\x9D"})
        EXPECT_EQ(csv.find(c1), std::string::npos);
    EXPECT_FALSE(set.pointers[1]->IsTimed());
    EXPECT_FALSE(set.pointers[2]->IsTimed());
    // Infinity is greater than zero, so a check for a positive time alone would let it through.
    EXPECT_FALSE(IsMeasured(inf));
}

}  // namespace
