// A driver's pace over a session and a race's stints, the names the merge
// gives cars after their laps, and the session report as an HTML page.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "assembly/car_labels.h"
#include "assembly/lap_pick.h"
#include "assembly/merge.h"
#include "assembly/pace.h"
#include "assembly/session_report.h"
#include "lap_fixtures.h"
#include "replay/game_variant.h"
#include "replay/header.h"

namespace {

uint8_t SessionNamed(const std::string& prefix) {
    for (unsigned v = 0; v < 256; ++v)
        if (std::string(SessionTypeName(v)).rfind(prefix, 0) == 0) return static_cast<uint8_t>(v);
    ADD_FAILURE() << "no session type " << prefix;
    return 0;
}

// One participant: an untimed out-lap (shown as lap 1), then a lap per entry
// (shown as lap 2, 3 ...): a positive entry is a timed lap of that length with
// sectors of a third each, a negative one an untimed lap of minus that length.
struct Driver {
    uint8_t slot;
    std::string name;
    std::vector<float> laps;
};

std::unique_ptr<cVCRfile> Session(const std::vector<Driver>& drivers, const std::string& session) {
    ReplayBuilder builder;
    builder.Texts("Test Series.rfm", "Test Ring.gdb").SessionType(SessionNamed(session));
    for (const Driver& d : drivers) builder.Participant(d.slot, d.name);
    for (const Driver& d : drivers) {
        float t = 10.0f + d.slot;
        builder.UntimedLap(d.slot, d.slot, t, 0);
        uint8_t number = 1;
        for (float lap : d.laps) {
            if (lap > 0)
                builder.Lap(d.slot, t, number, lap, lap / 4, lap / 4);
            else
                builder.UntimedLap(d.slot, t + 0.5f, t - lap, number);
            t += std::fabs(lap);
            ++number;
        }
        builder.Event(t + 1.0f, d.slot);
    }
    return builder.Build();
}

double Mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }

TEST(Pace, FiguresLeaveOutSlowLapsAndFindTheBestRun) {
    // Shown laps 2-10; 120 s is beyond 107 % of the best (88 s), the untimed
    // lap 7 breaks the laps in a row.
    const auto replay = Session({{4, "Ana Ruiz", {90, 91, 120, 89, 92, -95, 88, 90, 91}}}, "Practice");
    const SessionPace pace = AnalysePace(*replay);
    EXPECT_FALSE(pace.race);
    ASSERT_EQ(pace.drivers.size(), 1u);
    const DriverPace& d = pace.drivers[0];
    EXPECT_EQ(d.driverName, "Ana Ruiz");
    EXPECT_EQ(d.best, 88.0f);
    EXPECT_EQ(d.figures.laps, 8);
    EXPECT_EQ(d.figures.counted, 7);
    const std::vector<double> counted = {90, 91, 89, 92, 88, 90, 91};
    const double mean = Mean(counted);
    ASSERT_TRUE(d.figures.average);
    EXPECT_NEAR(*d.figures.average, mean, 1e-9);
    double squares = 0;
    for (double t : counted) squares += (t - mean) * (t - mean);
    ASSERT_TRUE(d.figures.spread);
    EXPECT_NEAR(*d.figures.spread, std::sqrt(squares / 6), 1e-9);
    // Laps 2-6 are the only five in a row (lap 7 has no time); the slow lap counts in a run.
    ASSERT_TRUE(d.figures.bestRun);
    EXPECT_NEAR(*d.figures.bestRun, (90 + 91 + 120 + 89 + 92) / 5.0, 1e-9);
    EXPECT_EQ(d.figures.bestRunFirstLap, 2);
    ASSERT_EQ(d.laps.size(), 8u);
    EXPECT_EQ(d.laps[2].number, 4);
    EXPECT_FALSE(d.laps[2].counted);
    EXPECT_NEAR(*d.laps[2].againstPace, 120 - mean, 1e-9);
    EXPECT_NEAR(*d.laps[5].againstPace, 88 - mean, 1e-9);
    EXPECT_EQ(d.laps[5].number, 8);
    EXPECT_TRUE(d.stints.empty());
}

TEST(Pace, OneCountedLapHasNoSpreadAndNoRun) {
    const auto replay = Session({{1, "Solo", {95}}, {2, "Nobody", {-90}}}, "Practice");
    const SessionPace pace = AnalysePace(*replay);
    ASSERT_EQ(pace.drivers.size(), 1u);  // a driver without a timed lap has no pace
    EXPECT_EQ(pace.drivers[0].figures.counted, 1);
    EXPECT_EQ(pace.drivers[0].figures.average, 95.0);
    EXPECT_FALSE(pace.drivers[0].figures.spread);
    EXPECT_FALSE(pace.drivers[0].figures.bestRun);
    EXPECT_EQ(pace.drivers[0].figures.bestRunFirstLap, 0);
}

TEST(Pace, RaceStintsSplitAfterPitStops) {
    struct Case {
        const char* name;
        std::vector<float> laps;  // shown laps 2, 3, ...
        std::vector<std::pair<int, int>> stints;
    };
    const Case cases[] = {
        {"no stop", {90, 91, 92, 90}, {{2, 5}}},
        {"one stop ends its stint", {90, 91, 130, 92, 90}, {{2, 4}, {5, 6}}},
        {"in- and out-lap are one break", {90, 91, 125, 140, 92, 90, 91}, {{2, 5}, {6, 8}}},
        {"two stops", {90, 130, 91, 92, 130, 90}, {{2, 3}, {4, 6}, {7, 7}}},
        {"a slow first lap is no stop", {130, 90, 91, 92}, {{2, 5}}},
        {"slow laps at the end are no stop", {90, 91, 92, 130, 140}, {{2, 6}}},
        {"a spin within 20 % is no stop", {90, 91, 105, 92}, {{2, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto replay = Session({{3, "Racer", c.laps}}, "Race");
        const SessionPace pace = AnalysePace(*replay);
        ASSERT_TRUE(pace.race);
        ASSERT_EQ(pace.drivers.size(), 1u);
        const DriverPace& d = pace.drivers[0];
        std::vector<std::pair<int, int>> got;
        for (const Stint& s : d.stints) got.emplace_back(s.firstLap, s.lastLap);
        EXPECT_EQ(got, c.stints);
        // Every lap lies in the stint it names, and the stints count every lap.
        int laps = 0;
        for (const Stint& s : d.stints) laps += s.figures.laps;
        EXPECT_EQ(laps, d.figures.laps);
        for (const PaceLap& lap : d.laps) {
            ASSERT_GE(lap.stint, 1);
            const Stint& s = d.stints[size_t(lap.stint - 1)];
            EXPECT_GE(lap.number, s.firstLap);
            EXPECT_LE(lap.number, s.lastLap);
        }
    }
    // Each stint has figures of its own.
    const auto replay = Session({{3, "Racer", {90, 90, 90, 90, 90, 150, 92, 92, 92, 92, 92}}}, "Race");
    const DriverPace d = AnalysePace(*replay).drivers.at(0);
    ASSERT_EQ(d.stints.size(), 2u);
    EXPECT_EQ(d.stints[0].figures.counted, 5);
    EXPECT_EQ(d.stints[0].figures.average, 90.0);
    EXPECT_EQ(d.stints[0].figures.bestRun, 90.0);
    EXPECT_EQ(d.stints[1].figures.average, 92.0);
    EXPECT_EQ(d.stints[1].figures.bestRunFirstLap, 8);
    EXPECT_EQ(d.stints[0].figures.spread, 0.0);
}

TEST(Pace, TwoParticipantsOfOneNameAreTwoDrivers) {
    const auto replay = Session({{1, "Twin", {90, 91}}, {2, "Twin", {95}}}, "Race");
    const SessionPace pace = AnalysePace(*replay);
    ASSERT_EQ(pace.drivers.size(), 2u);
    EXPECT_EQ(pace.drivers[0].figures.laps, 2);
    EXPECT_EQ(pace.drivers[1].figures.laps, 1);
    EXPECT_NE(pace.drivers[0].participant, pace.drivers[1].participant);
}

cLap LapOf(cParticipant& p, int stored, float time) {
    cLap lap(&p);
    lap.lapNumber = stored;
    lap.lapTime = time;
    return lap;
}

TEST(CarLabels, NameLapAndTimeWithinThirtyOneBytes) {
    struct Case {
        std::string name;
        int stored;
        float time;
        std::string label;
    };
    const Case cases[] = {
        {"Ana Ruiz", 3, 86.707f, "Ana Ruiz L4 1:26.707"},
        // Cut from the name's end, the blank the cut leaves taken away.
        {"Maximilian Alexander von Hohenberg", 11, 86.707f, "Maximilian Alexander L12 1:26.707"},
        {"Christopher Montgomery-Smithson", 0, 95.5f, "Christopher Montgomer L1 1:35.500"},
        // Windows-1252: one byte a character.
        {"J\xF6rg M\xFC" "ller-L\xFC" "denscheidt-Ost", 2, 90.0f, "J\xF6rg M\xFC" "ller-L\xFC" "densche L3 1:30.000"},
        {"Ana Ruiz", 3, -1.0f, "Ana Ruiz L4"},
        {"", 3, 86.707f, "L4 1:26.707"},
        {"Endurance Driver", 0, 3725.25f, "Endurance Driver L1 1:02:05.250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cParticipant p;
        p.driverName = c.name;
        const cLap lap = LapOf(p, c.stored, c.time);
        const std::string label = LapLabel(c.name, lap);
        EXPECT_LE(label.size(), kMaxLabelBytes);
        // The expected texts above are written out whole; those beyond 31 bytes are cut here.
        std::string expected = c.label;
        if (expected.size() > kMaxLabelBytes) {
            const std::string tail = expected.substr(expected.find(" L"));
            std::string name = expected.substr(0, expected.find(" L")).substr(0, kMaxLabelBytes - tail.size());
            while (!name.empty() && name.back() == ' ') name.pop_back();
            expected = name + tail;
        }
        EXPECT_EQ(label, expected);
    }
}

TEST(CarLabels, EqualLabelsAreToldApart) {
    cParticipant ana, ana2, anaCaps, longA, longB;
    ana.driverName = ana2.driverName = "Ana Ruiz";
    anaCaps.driverName = "ANA RUIZ";
    longA.driverName = "Bartholomew Featherstonehaugh-A";
    longB.driverName = "Bartholomew Featherstonehaugh-B";
    const cLap a = LapOf(ana, 3, 86.707f), b = LapOf(ana2, 3, 86.707f), c = LapOf(anaCaps, 3, 86.707f),
               d = LapOf(longA, 4, 90.0f), e = LapOf(longB, 4, 90.0f), f = LapOf(ana, 4, 86.707f);
    const std::vector<std::string> labels = LapLabels({&a, &b, &c, &d, &e, &f});
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0], "Ana Ruiz L4 1:26.707");
    EXPECT_EQ(labels[1], "Ana Ruiz L4 1:26.707 #2");
    EXPECT_EQ(labels[2], "ANA RUIZ L4 1:26.707 #3");  // capitals do not tell labels apart
    EXPECT_EQ(labels[3], "Bartholomew Feather L5 1:30.000");
    EXPECT_EQ(labels[4], "Bartholomew Feat L5 1:30.000 #2");
    EXPECT_EQ(labels[5], "Ana Ruiz L5 1:26.707");
    for (const std::string& label : labels) EXPECT_LE(label.size(), kMaxLabelBytes) << label;
}

// FNV-1a: a short digest of the bytes a merge writes.
uint64_t Digest(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST(CarLabels, MergeNamesTheCarsOnlyWhenAsked) {
    TwoDrivers f;
    const std::vector<const cLap*> rows = {f.alex1, f.alex2, f.ben1, f.alex1};
    const auto plain = BuildMergedReplay({f.replay.get()}, rows, EndOfLap, 0);
    const auto off = BuildMergedReplay({f.replay.get()}, rows, EndOfLap, 0, false);
    const auto on = BuildMergedReplay({f.replay.get()}, rows, EndOfLap, 0, true);
    ASSERT_TRUE(plain && off && on);
    const std::string bytes = off->Serialize();
    EXPECT_EQ(bytes, plain->Serialize());
    // The bytes the merge wrote before cars could be named after their laps
    // (the two header layouts give two files; slices of equal times in the
    // order they were added).
    EXPECT_EQ(Digest(bytes), gameVariant == 0 ? 0x1213a917a16c9582ull : 0x041823ad4b23348aull)
        << std::hex << Digest(bytes);

    const cParticipantList& cars = on->header->participants;
    ASSERT_EQ(cars.size(), 4u);
    EXPECT_EQ(cars[0]->driverName, "Alex Marlow L2 1:40.000");
    EXPECT_EQ(cars[1]->driverName, "Alex Marlow L3 1:32.000");
    EXPECT_EQ(cars[2]->driverName, "Ben Ortiz L2 1:36.000");
    EXPECT_EQ(cars[3]->driverName, "Alex Marlow L2 1:40.000 #2");
    // Nothing but the names differs.
    for (size_t i = 0; i < cars.size(); ++i) cars[i]->driverName = off->header->participants[i]->driverName;
    EXPECT_EQ(on->Serialize(), bytes);
}

// The markup outside the page's own inline parts: what a browser would fetch.
void ExpectNothingFetched(const std::string& html) {
    for (const char* reference : {"<script", "<link", "<img", "<iframe", "<object", "<embed", "src=", "href=",
                                  "url(", "@import", "https:", "//cdn", "<base"})
        EXPECT_EQ(html.find(reference), std::string::npos) << reference;
    // The one address in it names the SVG namespace, which is never loaded.
    size_t at = 0;
    while ((at = html.find("http:", at)) != std::string::npos) {
        EXPECT_EQ(html.compare(at, 26, "http://www.w3.org/2000/svg"), 0) << html.substr(at, 40);
        at += 4;
    }
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                        "style-src 'unsafe-inline'\">"),
              std::string::npos);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(SessionReport, RaceHasItsChartsStintsAndEveryListedLap) {
    const auto replay = Session({{3, "Ana Ruiz", {90, 91, 130, 92, 90}}, {5, "Ben <b>Bold</b> & 'Co'", {95, 89, 93}}},
                                "Race");
    const std::string html = SessionReportHtml(*replay, "heat <1>.vcr");
    ExpectNothingFetched(html);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<h1>heat &lt;1&gt;.vcr</h1>"), std::string::npos);
    EXPECT_NE(html.find("<dd id=\"track\">Test Ring</dd>"), std::string::npos);
    EXPECT_NE(html.find(std::string("<dd id=\"session\">") + SessionTypeName(replay->header->sessionType) + "</dd>"),
              std::string::npos);
    // Markup in a name stays text.
    EXPECT_EQ(html.find("<b>Bold"), std::string::npos);
    EXPECT_NE(html.find("Ben &lt;b&gt;Bold&lt;/b&gt; &amp; &apos;Co&apos;"), std::string::npos);
    for (const char* chart : {"chart-laptimes", "chart-positions", "chart-gaps"})
        EXPECT_NE(html.find(std::string("id=\"") + chart + "\"><svg"), std::string::npos) << chart;
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    // One row per lap the add-laps dialog lists; the stints of Ana's race.
    const size_t laps = FullyTimedLaps(*replay).size();
    EXPECT_EQ(laps, 8u);
    const size_t table = html.find("<table class=\"laps\">");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(Count(html.substr(table), "<tr data-driver="), laps);
    EXPECT_NE(html.find("Stint 1, laps 2-4"), std::string::npos);
    EXPECT_NE(html.find("Stint 2, laps 5-6"), std::string::npos);
    // The session's best lap (89, Ben's lap 3) and three sectors are purple; Ana's best green.
    const std::string lapTable = html.substr(table);
    EXPECT_EQ(Count(lapTable, "<td class=\"sb\">1:29.000</td>"), 1u);
    EXPECT_EQ(Count(lapTable, "<td class=\"pb\">1:30.000</td>"), 2u);
}

TEST(SessionReport, PracticeHasTheLapTimesChartAlone) {
    const auto replay = Session({{3, "Ana Ruiz", {90, 91}}}, "Practice");
    const std::string html = SessionReportHtml(*replay, "practice.vcr");
    ExpectNothingFetched(html);
    EXPECT_NE(html.find("id=\"chart-laptimes\""), std::string::npos);
    EXPECT_EQ(html.find("id=\"chart-positions\""), std::string::npos);
    EXPECT_EQ(html.find("<th>Stint"), std::string::npos);
    // A session without a timed lap still gives a page.
    const auto empty = Session({{3, "Ana Ruiz", {-90}}}, "Practice");
    const std::string none = SessionReportHtml(*empty, "empty.vcr");
    EXPECT_NE(none.find("No lap of the session has a lap time."), std::string::npos);
    EXPECT_NE(none.find("</html>"), std::string::npos);
}

TEST(SessionReport, HtmlTextEscapesAndReplacesWhatIsNoText) {
    EXPECT_EQ(HtmlText("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&#39;");
    EXPECT_EQ(HtmlText("J\xC3\xB6rg \xE2\x82\xAC"), "J\xC3\xB6rg \xE2\x82\xAC");
    EXPECT_EQ(HtmlText("bad \xC3 \xFF \xC0\xAF \xED\xA0\x80 \x01\x7F"), "bad ? ? ?? ??? ??");
    EXPECT_EQ(HtmlText("c1 \xC2\x85"), "c1 ?");
}

}  // namespace
