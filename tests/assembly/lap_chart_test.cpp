// The lap charts: lap times per participant, a race's positions and gaps lap by
// lap, the axes, and the SVG picture of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assembly/chart_svg.h"
#include "assembly/lap_chart.h"
#include "replay/header.h"
#include "replay_builder.h"

namespace {

// The first session type named as the variant names its race (or practice).
uint8_t SessionNamed(const std::string& prefix) {
    for (unsigned v = 0; v < 256; ++v)
        if (std::string(SessionTypeName(v)).rfind(prefix, 0) == 0) return static_cast<uint8_t>(v);
    ADD_FAILURE() << "no session type " << prefix;
    return 0;
}

// One participant's laps: an untimed out-lap from `start`, 10 s long (stored
// lap 0, shown as lap 1), then one lap per entry (shown as lap 2, 3 ...): a
// positive entry is a timed lap of that length, a negative one an untimed lap
// of minus that length.
struct Driver {
    uint8_t slot;
    std::string name;
    float start;
    std::vector<float> laps;
};

std::unique_ptr<cVCRfile> Session(const std::vector<Driver>& drivers, const std::string& session) {
    ReplayBuilder builder;
    builder.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(SessionNamed(session));
    for (const Driver& d : drivers) builder.Participant(d.slot, d.name);
    for (const Driver& d : drivers) {
        float t = d.start + 10.0f;
        builder.UntimedLap(d.slot, d.start, t, 0);
        uint8_t number = 1;
        for (float lap : d.laps) {
            if (lap > 0) {
                builder.Lap(d.slot, t, number, lap);
                t += lap;
            } else {
                builder.UntimedLap(d.slot, t + 0.5f, t - lap, number);
                t -= lap;
            }
            ++number;
        }
        builder.Event(t + 1.0f, d.slot);  // into the next lap, which stays open
    }
    return builder.Build();
}

// A series as (shown lap, value) pairs.
using Points = std::vector<std::pair<int, double>>;

Points PointsOf(const ChartSeries& series) {
    Points out;
    for (const ChartPoint& p : series.points) out.emplace_back(p.lap, p.value);
    return out;
}

struct ChartCase {
    const char* name;
    std::vector<Driver> drivers;
    const char* session;
    ChartKind kind;
    std::vector<std::string> names;  // of the series, in order
    std::vector<Points> points;      // per series
};

class ChartTable : public testing::TestWithParam<ChartCase> {};

TEST_P(ChartTable, SeriesPerParticipantLapByLap) {
    const ChartCase& c = GetParam();
    const auto replay = Session(c.drivers, c.session);
    LapChart chart;
    std::string refusal;
    ASSERT_TRUE(BuildLapChart(*replay, c.kind, {}, chart, refusal)) << refusal;
    ASSERT_EQ(chart.series.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
        SCOPED_TRACE(c.names[i]);
        EXPECT_EQ(chart.series[i].driverName, c.names[i]);
        EXPECT_EQ(chart.series[i].participant, replay->header->participants[i].get());
        EXPECT_EQ(PointsOf(chart.series[i]), c.points[i]);
        for (const ChartPoint& p : chart.series[i].points) {
            ASSERT_NE(p.source, nullptr);
            EXPECT_EQ(p.source->participant, chart.series[i].participant);
            EXPECT_EQ(p.source->lapNumber + 1, p.lap);
        }
    }
}

const ChartCase kCases[] = {
    {"OneDriver", {{3, "Alex", 0, {90, 91, 92.5f}}}, "Practice", ChartKind::LapTimes, {"Alex"},
     {{{2, 90}, {3, 91}, {4, 92.5}}}},
    // An untimed lap is a gap: no point, never 0 or 59:59.
    {"UntimedLapsAreGaps", {{3, "Alex", 0, {90, -95, 91, -200, -95, 92}}}, "Practice", ChartKind::LapTimes,
     {"Alex"}, {{{2, 90}, {4, 91}, {7, 92}}}},
    // Two participants of one name are two series.
    {"TwoParticipantsOfOneName", {{3, "Sam Lee", 0, {90, 91}}, {9, "Sam Lee", 1, {95}}}, "Practice",
     ChartKind::LapTimes, {"Sam Lee", "Sam Lee"}, {{{2, 90}, {3, 91}}, {{2, 95}}}},
    // A driver who joins late is ranked behind those who crossed the line before.
    {"LateJoinerPositions", {{3, "Alex", 0, {90, 90, 90}}, {7, "Ben", 150, {80, 80}}}, "Race",
     ChartKind::Positions, {"Alex", "Ben"}, {{{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{1, 2}, {2, 2}, {3, 2}}}},
    // Ben passes Alex at the end of lap 3 (his 88 s lap); Cleo, lapped, is last at every line.
    {"RaceWithLappedCarPositions",
     {{3, "Alex", 0, {90, 90, 95, 95}}, {7, "Ben", 0.5f, {90, 88, 88, 88}}, {5, "Cleo", 1, {140, 140}}}, "Race",
     ChartKind::Positions, {"Alex", "Ben", "Cleo"},
     {{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}}, {{1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 1}}, {{1, 3}, {2, 3}, {3, 3}}}},
    // Gaps at the line: Cleo's gap grows beyond a lap as she is lapped.
    {"RaceWithLappedCarGaps", {{3, "Alex", 0, {90, 90}}, {5, "Cleo", 1, {140, 140}}}, "Race", ChartKind::Gaps,
     {"Alex", "Cleo"}, {{{1, 0}, {2, 0}, {3, 0}}, {{1, 1}, {2, 51}, {3, 101}}}},
    // Equal crossing times keep the order of the participants.
    {"TiedCrossings", {{3, "Alex", 0, {90}}, {7, "Ben", 0, {90}}}, "Race", ChartKind::Positions, {"Alex", "Ben"},
     {{{1, 1}, {2, 1}}, {{1, 2}, {2, 2}}}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, ChartTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ChartCase>& info) { return std::string(info.param.name); });

TEST(LapChart, BestsTiesAndOutliersAreMarked) {
    // Alex and Ben share the best lap; Ben's 130 s lap is far above his median.
    const auto replay =
        Session({{3, "Alex", 0, {90, 92, 91}}, {7, "Ben", 1, {93, 90, 130, 94}}, {5, "Cleo", 2, {99, 97}}}, "Practice");
    LapChart chart;
    std::string refusal;
    ASSERT_TRUE(BuildLapChart(*replay, ChartKind::LapTimes, {}, chart, refusal));
    ASSERT_EQ(chart.series.size(), 3u);
    auto marks = [](const ChartSeries& s) {
        std::string out;
        for (const ChartPoint& p : s.points) out += p.sessionBest ? 'S' : p.personalBest ? 'P' : p.outlier ? 'O' : '.';
        return out;
    };
    EXPECT_EQ(marks(chart.series[0]), "S..");
    EXPECT_EQ(marks(chart.series[1]), ".SO.");
    EXPECT_EQ(marks(chart.series[2]), ".P");
    EXPECT_DOUBLE_EQ(chart.series[1].median, 93.5);

    // The band: from the best lap to 107 % of it; the slow lap lies beyond it
    // and the line does not run through it.
    EXPECT_LE(chart.band.min, 90.0);
    EXPECT_GE(chart.band.max, 90.0 * kZoomFactor);
    EXPECT_LT(chart.band.max, 130.0);
    EXPECT_GE(chart.values.max, 130.0);
    const auto runs = ChartRuns(chart.series[1], chart.band);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::vector<size_t>{0, 1}));
    EXPECT_EQ(runs[1], (std::vector<size_t>{3}));
}

TEST(LapChart, SelectionAndRefusals) {
    const auto practice = Session({{3, "Alex", 0, {90}}, {7, "Ben", 1, {95}}}, "Practice");
    LapChart chart;
    std::string refusal;
    EXPECT_FALSE(BuildLapChart(*practice, ChartKind::Positions, {}, chart, refusal));
    EXPECT_NE(refusal.find("race"), std::string::npos) << refusal;
    EXPECT_FALSE(BuildLapChart(*practice, ChartKind::Gaps, {}, chart, refusal));

    ASSERT_TRUE(BuildLapChart(*practice, ChartKind::LapTimes, {practice->header->participants[1].get()}, chart,
                              refusal));
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].driverName, "Ben");

    // Only untimed laps: nothing to draw.
    const auto untimed = Session({{3, "Alex", 0, {-90, -91}}}, "Practice");
    EXPECT_FALSE(BuildLapChart(*untimed, ChartKind::LapTimes, {}, chart, refusal));

    // A race's positions count every participant, also those not shown.
    const auto race = Session({{3, "Alex", 0, {90}}, {7, "Ben", 1, {95}}}, "Race");
    ASSERT_TRUE(BuildLapChart(*race, ChartKind::Positions, {race->header->participants[1].get()}, chart, refusal));
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(PointsOf(chart.series[0]), (Points{{1, 2}, {2, 2}}));
    EXPECT_TRUE(chart.valuesDown);
}

TEST(LapChart, RaceSessionsByName) {
    cVCRheader header;
    int races = 0;
    for (unsigned v = 0; v < 256; ++v) {
        header.sessionType = static_cast<uint8_t>(v);
        const std::string name = SessionTypeName(v);
        const bool race = name == "Race" || name == "Race 1" || name == "Race 2" || name == "Race 3" || name == "Race 4";
        EXPECT_EQ(IsRaceSession(header), race) << name;
        races += race;
    }
    EXPECT_GE(races, 1);
}

TEST(LapChart, NiceAxes) {
    struct AxisCase {
        double min, max;
        int maxTicks;
        bool integers, times;
    };
    for (const AxisCase& c : {AxisCase{88.4, 96.1, 10, false, true}, AxisCase{0, 523.2, 10, false, true},
                              AxisCase{1, 38, 16, true, false}, AxisCase{0.003, 0.0071, 6, false, false},
                              AxisCase{90, 90, 10, false, true}, AxisCase{85.2, 3700, 8, false, true},
                              AxisCase{80, 2.5e38, 10, false, true}}) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        const ChartAxis axis = NiceAxis(c.min, c.max, c.maxTicks, c.integers, c.times);
        EXPECT_LE(axis.min, c.min);
        EXPECT_GE(axis.max, c.max);
        EXPECT_LT(axis.min, axis.max);
        ASSERT_GE(axis.ticks.size(), 2u);
        EXPECT_LE(axis.ticks.size(), static_cast<size_t>(c.maxTicks));
        // Ticks on whole multiples of a step of 1, 2 or 5 times a power of ten,
        // or for times of 15 s, 30 s or whole minutes.
        const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step) + 1e-9));
        const bool nice = std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                          std::fabs(mantissa - 5) < 1e-9 ||
                          (c.times && std::fmod(axis.step, 15.0) == 0);
        EXPECT_TRUE(nice) << axis.step;
        if (c.integers) {
            EXPECT_GE(axis.step, 1.0);
        }
        for (double t : axis.ticks) EXPECT_NEAR(std::remainder(t, axis.step), 0.0, 1e-6 * axis.step) << t;
    }
    EXPECT_EQ(ChartTickText(ChartKind::LapTimes, 92.0, 1), "1:32");
    EXPECT_EQ(ChartTickText(ChartKind::LapTimes, 92.5, 0.5), "1:32.5");
    EXPECT_EQ(ChartTickText(ChartKind::LapTimes, 59.96, 0.1), "1:00.0");
    EXPECT_EQ(ChartTickText(ChartKind::Gaps, 1.5, 0.5), "+1.5 s");
    EXPECT_EQ(ChartTickText(ChartKind::Gaps, 120, 30), "+2:00");
    EXPECT_EQ(ChartTickText(ChartKind::Positions, 3, 1), "3");
}

// The SVG as XML: every element closed, every name escaped.
TEST(ChartSvg, WellFormedWithOneGroupPerSeriesAndEscapedNames) {
    const auto replay = Session({{3, "Alex <&> \"Fast\"", 0, {90, 91}},
                                 {7, std::string("J\xF6rg's \x01"), 1, {95, 130, 96}},
                                 {5, "Alex <&> \"Fast\"", 2, {97}}},
                                "Race");
    for (ChartKind kind : {ChartKind::LapTimes, ChartKind::Positions, ChartKind::Gaps}) {
        LapChart chart;
        std::string refusal;
        ASSERT_TRUE(BuildLapChart(*replay, kind, {}, chart, refusal));
        const std::string svg = ChartSvg(chart, *replay->header);
        SCOPED_TRACE(ChartKindName(kind));

        // A small checking parser: tags balance, attributes are quoted, and
        // every '&' starts one of the five entities.
        std::vector<std::string> open;
        size_t groups = 0;
        for (size_t i = svg.find("<svg"); i < svg.size();) {
            const size_t lt = svg.find('<', i);
            if (lt == std::string::npos) break;
            for (size_t k = i; k < lt; ++k)
                if (svg[k] == '&') {
                    const std::string rest = svg.substr(k, 6);
                    EXPECT_TRUE(rest.rfind("&amp;", 0) == 0 || rest.rfind("&lt;", 0) == 0 ||
                                rest.rfind("&gt;", 0) == 0 || rest.rfind("&quot;", 0) == 0 ||
                                rest.rfind("&apos;", 0) == 0)
                        << rest;
                }
            const size_t gt = svg.find('>', lt);
            ASSERT_NE(gt, std::string::npos);
            std::string tag = svg.substr(lt + 1, gt - lt - 1);
            ASSERT_EQ(tag.find('<'), std::string::npos) << tag;
            ASSERT_EQ(std::count(tag.begin(), tag.end(), '"') % 2, 0) << tag;
            if (tag[0] == '/') {
                ASSERT_FALSE(open.empty());
                EXPECT_EQ(open.back(), tag.substr(1));
                open.pop_back();
            } else if (tag.back() != '/') {
                const std::string name = tag.substr(0, tag.find_first_of(" \n"));
                open.push_back(name);
                if (tag.find("class=\"series\"") != std::string::npos) ++groups;
            }
            i = gt + 1;
        }
        EXPECT_TRUE(open.empty());
        EXPECT_EQ(groups, 3u);
        EXPECT_EQ(svg.find("Alex <"), std::string::npos);
        EXPECT_NE(svg.find("Alex &lt;&amp;&gt; &quot;Fast&quot;"), std::string::npos);
        EXPECT_NE(svg.find("J\xC3\xB6rg&apos;s ?"), std::string::npos);  // UTF-8, the control byte shown as '?'
        EXPECT_NE(svg.find("Test Ring, Race"), std::string::npos);
        EXPECT_NE(svg.find(ChartValueCaption(kind)), std::string::npos);
    }
}

}  // namespace

// Forty series, forty looks; the ten colours stay well apart from one another.
TEST(SeriesLook, FortyDistinctLooksOfTenColoursApart) {
    std::set<std::tuple<unsigned, int, int>> looks;
    for (size_t i = 0; i < kSeriesLooks; ++i) {
        const SeriesLook look = SeriesLookOf(i);
        looks.insert({look.colour, static_cast<int>(look.dash), static_cast<int>(look.marker)});
        EXPECT_EQ(SeriesColour(i), look.colour);
    }
    EXPECT_EQ(looks.size(), kSeriesLooks);
    EXPECT_EQ(SeriesLookOf(kSeriesLooks).colour, SeriesLookOf(0).colour);
    EXPECT_EQ(SeriesLookOf(kSeriesLooks + 3).dash, SeriesLookOf(3).dash);
    auto channel = [](unsigned rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
    for (size_t a = 0; a < 10; ++a)
        for (size_t b = a + 1; b < 10; ++b) {
            const unsigned x = SeriesColour(a), y = SeriesColour(b);
            int distance = 0;
            for (int shift : {0, 8, 16}) distance += std::abs(channel(x, shift) - channel(y, shift));
            EXPECT_GT(distance, 90) << a << " and " << b;
        }
}
