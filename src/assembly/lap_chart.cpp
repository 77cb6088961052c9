/*
 * Turns a replay into chart data and supplies the geometry and texts needed to draw it.
 * BuildLapChart checks the session, lets LapTimeSeries or RaceSeries fill the series, and then
 * derives the axes from the points found. ChartFrame maps lap and value to coordinates, ChartRuns
 * tells which points a line may join, and the text functions label ticks, axes and points. Lap
 * numbers in the chart are the stored ones plus one. Series and points keep raw pointers into the
 * replay, so it must outlive the chart.
 */
#include "assembly/lap_chart.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "assembly/lap_analysis.h"
#include "assembly/lap_pick.h"
#include "assembly/lap_table_text.h"
#include "replay/header.h"
#include "replay/participant.h"
#include "replay/text.h"

namespace {

// Equal only if both texts end together: "gap" against "gaps" leaves the loop at index 3 with an s
// remaining and fails. Bytes outside A-Z are compared as they are.
bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

// An empty selection means every participant.
bool Selected(const std::vector<const cParticipant*>& participants, const cParticipant* p) {
    return participants.empty() || std::find(participants.begin(), participants.end(), p) != participants.end();
}

// A crossing of the line: the end of a lap whose end was recorded.
bool HasCrossing(const cLap& lap) { return std::isfinite(lap.endTime) && lap.endTime < FLT_MAX; }

// Taken by value because sorting reorders the list. An even count averages the two middle values:
// 90, 92, 94, 200 gives 93.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An axis over whole numbers from `lo` to `hi` exactly: ticks at `lo` and at the
// multiples of a nice step above it.
ChartAxis IntegerAxis(int lo, int hi, int maxTicks) {
    // A single lap or position would give an axis without length, so 1 to 1 becomes 1 to 2.
    if (hi <= lo) hi = lo + 1;
    const ChartAxis nice = NiceAxis(lo, hi, maxTicks, true, false);
    ChartAxis axis;
    axis.min = lo;
    axis.max = hi;
    axis.step = nice.step;
    axis.ticks.push_back(lo);
    // A tick closer than half a step to `lo` is dropped so that labels do not crowd. From 4 to 50
    // with 16 ticks allowed the step is 5: the tick at 5 is only 1 away from 4 and goes, leaving
    // 4, 10, 15 and so on to 50.
    for (double t : nice.ticks)
        if (t > lo && t <= hi && t - lo >= nice.step / 2) axis.ticks.push_back(t);
    return axis;
}

bool LapTimeSeries(const cVCRfile& replay, const std::vector<const cParticipant*>& participants,
                   std::vector<ChartSeries>& out) {
    for (const auto& p : replay.header->participants) {
        if (!Selected(participants, p.get()) || !p->laps) continue;
        ChartSeries series;
        series.participant = p.get();
        series.driverName = p->driverName;
        // The map also sorts by lap number, and ChartRuns needs the points in that order to
        // recognise neighbours.
        std::map<int, const cLap*> byLap;  // the first lap of each number
        for (const auto& lap : *p->laps)
            if (!lap->removed && IsMeasured(lap->lapTime)) byLap.emplace(lap->lapNumber + 1, lap.get());
        if (byLap.empty()) continue;
        std::vector<double> times;
        for (const auto& [number, lap] : byLap) {
            ChartPoint point;
            point.lap = number;
            point.value = lap->lapTime;
            point.source = lap;
            series.points.push_back(point);
            times.push_back(lap->lapTime);
        }
        // The median needs the complete list, hence the second loop for the outliers. Unlike a
        // mean it is hardly moved by a few very slow laps, such as those with a pit stop.
        series.median = Median(times);
        for (ChartPoint& point : series.points) point.outlier = point.value > series.median * kOutlierFactor;
        out.push_back(std::move(series));
    }
    if (out.empty()) return false;
    // Best marks as the lap lists give them: every equal best is marked.
    double sessionBest = DBL_MAX;
    for (const ChartSeries& s : out)
        for (const ChartPoint& point : s.points) sessionBest = std::min(sessionBest, point.value);
    for (ChartSeries& s : out) {
        double own = DBL_MAX;
        for (const ChartPoint& point : s.points) own = std::min(own, point.value);
        for (ChartPoint& point : s.points) {
            // Exact comparison is sound here, as both minima were copied from points. A point gets
            // at most one of the two marks, the session's taking precedence.
            point.sessionBest = point.value == sessionBest;
            point.personalBest = !point.sessionBest && point.value == own;
        }
    }
    return true;
}

// Positions and gaps: at every crossing of the line, the order in which the
// participants crossed it at the end of that lap, and their time behind the
// first of them. Participants are ranked among all of the replay's, whatever
// the selection shows; equal crossing times keep the order of the header.
bool RaceSeries(const cVCRfile& replay, ChartKind kind, const std::vector<const cParticipant*>& participants,
                std::vector<ChartSeries>& out) {
    struct Crossing {
        double time;
        // RaceSeries uses this index to reach the matching slot in `series`.
        size_t participant;  // index in the header
        const cLap* lap;
    };
    const cParticipantList& all = replay.header->participants;
    std::map<int, std::vector<Crossing>> byLap;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i]->laps) continue;
        // Keeps the first crossing of a lap number. A repeated number would otherwise rank the
        // same participant twice on one lap and push the others back.
        std::map<int, bool> seen;
        for (const auto& lap : *all[i]->laps) {
            // A lap with no measured time still counts, provided its end was recorded.
            if (!HasCrossing(*lap) || !seen.emplace(lap->lapNumber, true).second) continue;
            // Participants are added in header order, which is what lets the stable sort below
            // keep that order for equal times.
            byLap[lap->lapNumber + 1].push_back({lap->endTime, i, lap.get()});
        }
    }
    // One slot per header participant, so a crossing's index addresses it directly. Slots left
    // empty are dropped at the end.
    std::vector<ChartSeries> series(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        series[i].participant = all[i].get();
        series[i].driverName = all[i]->driverName;
    }
    for (auto& [lap, crossings] : byLap) {
        // The list cannot be empty, since an entry is created only by adding a crossing, so
        // front() is valid. Crossings at 184.2, 183.9 and 185.0 for participants 0, 1 and 2 rank
        // 1, 0, 2 with gaps 0, 0.3 and 1.1. Someone who did not complete the lap has no crossing,
        // and those behind move up.
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Crossing& a, const Crossing& b) { return a.time < b.time; });
        const double leader = crossings.front().time;
        for (size_t rank = 0; rank < crossings.size(); ++rank) {
            ChartPoint point;
            point.lap = lap;
            point.value = kind == ChartKind::Positions ? double(rank + 1) : crossings[rank].time - leader;
            point.source = crossings[rank].lap;
            series[crossings[rank].participant].points.push_back(point);
        }
    }
    // The selection is applied after ranking; filtering earlier would change the positions and
    // gaps of the drivers shown.
    for (ChartSeries& s : series)
        if (!s.points.empty() && Selected(participants, s.participant)) out.push_back(std::move(s));
    return !out.empty();
}

}  // namespace

const char* ChartKindName(ChartKind kind) {
    switch (kind) {
        case ChartKind::LapTimes:
            return "laptimes";
        case ChartKind::Positions:
            return "positions";
        case ChartKind::Gaps:
            return "gaps";
    }
    return "";
}

// The names come from ChartKindName, so both directions agree. `kind` is left untouched when
// nothing matches.
bool ChartKindFromName(const std::string& name, ChartKind& kind) {
    for (ChartKind k : {ChartKind::LapTimes, ChartKind::Positions, ChartKind::Gaps})
        if (SameIgnoringAsciiCase(name, ChartKindName(k))) {
            kind = k;
            return true;
        }
    return false;
}

// Depends on the exact wording of SessionTypeName: if a race is renamed there, position and gap
// charts are refused until this list follows.
bool IsRaceSession(const cVCRheader& header) {
    const std::string name = SessionTypeName(header.sessionType);
    return name == "Race" || name == "Race 1" || name == "Race 2" || name == "Race 3" || name == "Race 4";
}

size_t LapChart::PointCount() const {
    size_t n = 0;
    for (const ChartSeries& s : series) n += s.points.size();
    return n;
}

// Picks the smallest listed step at which the range, widened to whole multiples of the step, needs
// no more than maxTicks ticks. For times from 83.2 to 91.7 and 10 ticks, a step of 0.5 would need
// 19, while 1 gives 83 to 92 with exactly 10.
ChartAxis NiceAxis(double min, double max, int maxTicks, bool integers, bool times) {
    ChartAxis axis;
    if (!std::isfinite(min) || !std::isfinite(max)) min = 0, max = 1;
    if (max < min) std::swap(min, max);
    // A flat range is widened so that the logarithm and divisions below have a span to work on: 90
    // to 90 becomes 90 to 91, and 300 to 300 becomes 300 to 303.
    if (max - min < 1e-9) max = min + (integers ? 1.0 : std::max(1.0, std::fabs(min) * 0.01));
    if (maxTicks < 2) maxTicks = 2;
    // From 10 seconds up the steps follow the clock, so that ticks fall on round parts of minutes
    // and hours.
    static const double kTimeSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,
                                        1,     2,     5,     10,   15,   30,   60,   120,  300,
                                        600,   900,   1800,  3600, 7200, 18000, 36000, 86400};
    std::vector<double> steps;
    if (times) {
        steps.assign(std::begin(kTimeSteps), std::end(kTimeSteps));
    } else {
        for (double power = 1e-3; power <= 1e12; power *= 10)
            for (double m : {1.0, 2.0, 5.0}) steps.push_back(m * power);
    }
    // Beyond every listed step (a damaged file's absurd times): a power of ten.
    double step = std::max(steps.back(), std::pow(10.0, std::ceil(std::log10((max - min) / (maxTicks - 1)))));
    // The steps ascend, so the first that fits is the smallest. If none fits, the power of ten
    // computed above stays.
    for (double s : steps) {
        if (integers && s < 1) continue;
        // The 1e-9 absorbs rounding in the division: 0.3 / 0.1 comes out just under 3 in double,
        // and a plain floor would start the axis a whole step too low.
        const double lo = std::floor(min / s + 1e-9) * s;
        const double hi = std::ceil(max / s - 1e-9) * s;
        if ((hi - lo) / s + 1 <= maxTicks + 1e-9) {
            step = s;
            break;
        }
    }
    axis.step = step;
    axis.min = std::floor(min / step + 1e-9) * step;
    axis.max = std::ceil(max / step - 1e-9) * step;
    if (axis.max <= axis.min) axis.max = axis.min + step;
    const long long count = std::llround((axis.max - axis.min) / step);
    // Ticks are computed from the index rather than by repeated addition, so rounding errors do
    // not build up. The limit keeps the list at 1001 entries or fewer.
    for (long long i = 0; i <= count && i <= 1000; ++i) axis.ticks.push_back(axis.min + double(i) * step);
    return axis;
}

// `chart` is reset even when the call is refused; `refusal` is written only when the result is
// false.
bool BuildLapChart(const cVCRfile& replay, ChartKind kind, const std::vector<const cParticipant*>& participants,
                   LapChart& chart, std::string& refusal) {
    chart = LapChart();
    chart.kind = kind;
    if (!replay.header) {
        refusal = "the file holds no session";
        return false;
    }
    if (kind != ChartKind::LapTimes && !IsRaceSession(*replay.header)) {
        refusal = std::string("a ") + (kind == ChartKind::Positions ? "position" : "gap") +
                  " chart needs a race; this session is " + SessionTypeName(replay.header->sessionType);
        return false;
    }
    const bool built = kind == ChartKind::LapTimes ? LapTimeSeries(replay, participants, chart.series)
                                                   : RaceSeries(replay, kind, participants, chart.series);
    if (!built) {
        refusal = kind == ChartKind::LapTimes ? "no lap of the session has a lap time"
                                              : "no driver of the session crossed the line";
        return false;
    }

    // These start values are sure to be replaced, because a series is added only if it has points.
    int firstLap = INT32_MAX, lastLap = INT32_MIN;
    double low = DBL_MAX, high = -DBL_MAX;
    for (const ChartSeries& s : chart.series)
        for (const ChartPoint& point : s.points) {
            firstLap = std::min(firstLap, point.lap);
            lastLap = std::max(lastLap, point.lap);
            low = std::min(low, point.value);
            high = std::max(high, point.value);
        }
    chart.laps = IntegerAxis(firstLap, lastLap, 16);
    switch (kind) {
        case ChartKind::LapTimes:
            // `values` spans all the laps, `band` stops near the best lap times kZoomFactor. If
            // the slowest lap lies within that factor, both are the same axis.
            chart.values = NiceAxis(low, high, 10, false, true);
            // Zoomed to the session best and the laps close to it; the others
            // are drawn at the edge.
            chart.band = high > low * kZoomFactor ? NiceAxis(low, low * kZoomFactor, 10, false, true) : chart.values;
            chart.valuesDown = false;
            break;
        case ChartKind::Positions: {
            // The axis ends at the worst position among the series shown: if the selected drivers
            // were never lower than fifth, it runs from 1 to 5.
            int last = 1;
            for (const ChartSeries& s : chart.series)
                for (const ChartPoint& point : s.points) last = std::max(last, static_cast<int>(point.value));
            chart.values = IntegerAxis(1, last, 20);
            chart.band = chart.values;
            chart.valuesDown = true;
            break;
        }
        case ChartKind::Gaps:
            // Starts at 0 even if no selected driver led, so the distance to the leader can be
            // read from the edge. If the gaps are all 0, NiceAxis widens the range to 1.
            chart.values = NiceAxis(0, high, 10, false, true);
            chart.band = chart.values;
            chart.valuesDown = true;
            break;
    }
    return true;
}

// An axis without length puts the point in the middle instead of dividing by zero. Laps outside
// the axis are not clamped, unlike values in Y.
double ChartFrame::X(const ChartAxis& laps, double lap) const {
    const double span = laps.max - laps.min;
    return left + (span > 0 ? (lap - laps.min) / span : 0.5) * width;
}

double ChartFrame::Y(const ChartAxis& values, bool down, double value) const {
    const double span = values.max - values.min;
    double f = span > 0 ? (value - values.min) / span : 0.5;
    // Clamping puts values outside the axis on its edge. With a band of 90 to 100, top 10, height
    // 200 and `down` false, 95 lands at 110 and 130 at 10, the top edge.
    f = std::clamp(f, 0.0, 1.0);
    return down ? top + f * height : top + (1 - f) * height;
}

// Splits a series into stretches that may be joined by a line; the entries are indices into
// series.points, not lap numbers. For laps 1, 2, 3, 5, 6 with lap 3 an outlier the runs are {0, 1}
// and {3, 4}. A skipped lap breaks the line just as a missing one does, and a lone lap forms a run
// of one.
std::vector<std::vector<size_t>> ChartRuns(const ChartSeries& series, const ChartAxis& shown) {
    std::vector<std::vector<size_t>> runs;
    const std::vector<ChartPoint>& points = series.points;
    for (size_t i = 0; i < points.size(); ++i) {
        const ChartPoint& point = points[i];
        if (point.outlier || point.value > shown.max || point.value < shown.min) continue;
        if (runs.empty() || runs.back().empty() || points[runs.back().back()].lap + 1 != point.lap)
            runs.emplace_back();
        runs.back().push_back(i);
    }
    return runs;
}

std::string ChartTickText(ChartKind kind, double value, double step) {
    char text[64];
    // The bound also keeps the scaled value, at most 1e12, well inside the range of llround.
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return "-";
    if (kind == ChartKind::Positions) {
        std::snprintf(text, sizeof text, "%lld", std::llround(value));
        return text;
    }
    // The decimals follow the step so that neighbouring ticks read differently: a step of 0.5
    // shows one, 0.05 shows two.
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    if (kind == ChartKind::Gaps) {
        // Minutes are used only with coarse steps: 90 reads "+1:30" at a step of 30 but "+90 s" at
        // a step of 10.
        if (value >= 60 && step >= 15) {
            const long long s = std::llround(value);
            std::snprintf(text, sizeof text, "+%lld:%02lld", s / 60, s % 60);
        } else {
            std::snprintf(text, sizeof text, "+%.*f s", decimals, value);
        }
        return text;
    }
    // m:ss, m:ss.s ... ; rounded to the shown precision first, so 59.96 reads 1:00.0.
    const double scale = std::pow(10.0, decimals);
    // Works in whole units of the last shown digit. 83.04 at a step of 0.02 is 8304 units, so
    // whole is 83 and fraction 4; padding to two digits gives 1:23.04 rather than 1:23.4.
    const long long units = std::llround(value * scale);
    const long long whole = units / static_cast<long long>(scale);
    const long long fraction = units % static_cast<long long>(scale);
    if (decimals == 0)
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%0*lld", whole / 60, whole % 60, decimals, fraction);
    return text;
}

std::string ChartTitle(ChartKind kind, const cVCRheader& header) {
    const char* what = kind == ChartKind::LapTimes ? "Lap times" : kind == ChartKind::Positions ? "Positions" : "Gaps to the leader";
    return std::string(what) + " - " + ShownName(header.trackName) + ", " + SessionTypeName(header.sessionType) +
           ", " + ShownName(header.modName);
}

const char* ChartValueCaption(ChartKind kind) {
    switch (kind) {
        case ChartKind::LapTimes:
            return "Lap time (m:ss)";
        case ChartKind::Positions:
            return "Position";
        case ChartKind::Gaps:
            return "Gap to the leader (s)";
    }
    return "";
}

// The position or gap comes first, then the lap's own time with its three sectors in brackets.
// RaceSeries sets no best marks, so those endings belong to lap-time charts.
std::string ChartPointText(const LapChart& chart, const ChartSeries& series, const ChartPoint& point) {
    std::string text = series.driverName + ", lap " + std::to_string(point.lap) + ": ";
    char figure[64];
    if (chart.kind == ChartKind::Positions) {
        std::snprintf(figure, sizeof figure, "P%lld, ", std::llround(point.value));
        text += figure;
    } else if (chart.kind == ChartKind::Gaps) {
        std::snprintf(figure, sizeof figure, "+%.3f s to the leader, ", point.value);
        text += figure;
    }
    const cLap* lap = point.source;
    if (!lap) return text;
    text += LapTimeText(lap->lapTime) + " (" + LapTimeText(lap->sector1) + ", " + LapTimeText(lap->sector2) + ", " +
            LapTimeText(lap->sector3) + ")";
    if (point.sessionBest)
        text += ", best of the session";
    else if (point.personalBest)
        text += ", the driver's best";
    return text;
}

SeriesLook SeriesLookOf(size_t index) {
    // Ten hues spread round the wheel, each at a lightness that reads on white
    // and on dark grey; no two of them are shades of one another.
    static const unsigned kColours[] = {0x1F77B4, 0xFF7F0E, 0x2CA02C, 0xD62728, 0x9467BD,
                                        0x8C564B, 0xE377C2, 0x7F7F7F, 0xBCBD22, 0x17BECF};
    constexpr size_t kCount = sizeof kColours / sizeof *kColours;
    static_assert(kCount * 4 == kSeriesLooks, "ten colours, four dashes and markers");
    // The colour changes fastest, the style after every ten series: index 23 takes colour 3 with
    // style 2, and index 40 looks like index 0 again. The style number is cast to both enums, so
    // their values must run from 0 to 3.
    const size_t n = index % kSeriesLooks;
    const auto style = static_cast<int>(n / kCount);
    return SeriesLook{kColours[n % kCount], static_cast<SeriesDash>(style), static_cast<SeriesMarker>(style)};
}

// Colour alone repeats after ten series; only together with dash or marker are forty told apart.
unsigned SeriesColour(size_t index) { return SeriesLookOf(index).colour; }
