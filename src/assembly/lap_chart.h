#pragma once

// Charts that help choose laps: every driver's lap times lap by lap, and for a
// race each lap's positions and gaps to the leader at the line. The chart is a
// model of series, axes and ticks, free of any window; the add-laps dialog
// draws it and the command line writes it as SVG.

#include <cstddef>
#include <string>
#include <vector>

#include "replay/vcrfile.h"

enum class ChartKind { LapTimes, Positions, Gaps };

// The name the command line takes: "laptimes", "positions", "gaps".
const char* ChartKindName(ChartKind kind);
// The kind of a name above (capitals do not count); false for any other text.
bool ChartKindFromName(const std::string& name, ChartKind& kind);

// Whether the header's session is a race: its session type is named "Race",
// or "Race 1" to "Race 4".
bool IsRaceSession(const cVCRheader& header);

// A lap time far above the driver's median (in-laps, out-laps, spins) counts
// as an outlier when it is more than this many times the median.
constexpr double kOutlierFactor = 1.12;
// The band a lap-time chart zooms to: the session best up to this many times it.
constexpr double kZoomFactor = 1.07;

// One point of a series: one lap of one participant.
struct ChartPoint {
    int lap = 0;           // as the lap lists number laps (stored number + 1)
    double value = 0;      // seconds (lap time, gap to the leader) or position (1 = leader)
    const cLap* source = nullptr;  // the lap (for gaps and positions: the lap that ends at the crossing)
    bool outlier = false;       // lap times: far above the driver's median
    bool sessionBest = false;   // lap times: equals the best lap time of the chart
    bool personalBest = false;  // lap times: equals the participant's best, and is no session best
};

// One participant's points, ascending by lap. A lap number missing between two
// points is a gap in the line (a lap without a time, or without a crossing).
struct ChartSeries {
    const cParticipant* participant = nullptr;
    std::string driverName;  // Windows-1252, as in the replay
    std::vector<ChartPoint> points;
    double median = 0;  // lap times: the median of the series' lap times
};

// One axis: its range and the tick values inside it.
struct ChartAxis {
    double min = 0;
    double max = 1;
    double step = 1;  // between ticks
    std::vector<double> ticks;
};

struct LapChart {
    ChartKind kind = ChartKind::LapTimes;
    std::vector<ChartSeries> series;  // participants with at least one point, in header order
    ChartAxis laps;
    ChartAxis values;     // the whole range of the values
    ChartAxis band;       // lap times: the zoomed band; otherwise the same as `values`
    bool valuesDown = false;  // positions and gaps: the leader (1, 0 s) at the top

    size_t PointCount() const;
};

// Where values land in a plot rectangle (y grows downwards, as on screens).
struct ChartFrame {
    double left = 0, top = 0, width = 1, height = 1;
    double X(const ChartAxis& laps, double lap) const;
    // A value beyond the axis lands on its edge.
    double Y(const ChartAxis& values, bool down, double value) const;
};

// The runs of a series' points (indices) that a line joins: laps one after
// another, each inside `shown` and no outlier. A point alone is a run too.
std::vector<std::vector<size_t>> ChartRuns(const ChartSeries& series, const ChartAxis& shown);

// The chart of one kind for the replay's participants (all when `participants`
// is empty). False, with `refusal` saying why, when the session cannot give it:
// positions and gaps of a session that is no race, or a chart without a point.
bool BuildLapChart(const cVCRfile& replay, ChartKind kind, const std::vector<const cParticipant*>& participants,
                   LapChart& chart, std::string& refusal);

// An axis from `min` to `max` on "nice" ticks (1, 2 or 5 times a power of ten,
// or whole seconds, 10, 15, 30 s and minutes for times) with at most
// `maxTicks` of them; the range widened to the ticks around it. `integers`
// keeps the step at 1 or more (lap numbers, positions).
ChartAxis NiceAxis(double min, double max, int maxTicks, bool integers, bool times);

// The label of a tick: a time "1:32" or "1:32.5" (to the step's precision),
// a gap "+12 s" or "+1.5 s", a lap or position "12".
std::string ChartTickText(ChartKind kind, double value, double step);

// The title: "Lap times - Track, Race, Mod" (names as the windows show them,
// Windows-1252).
std::string ChartTitle(ChartKind kind, const cVCRheader& header);
// What the value axis measures: "Lap time (m:ss)", "Position", "Gap to the leader (s)".
const char* ChartValueCaption(ChartKind kind);

// What a point is, for a tooltip: "Alex Marlow, lap 3: 1:32.000 (28.000,
// 33.000, 31.000)", with the position or gap for those charts (Windows-1252).
std::string ChartPointText(const LapChart& chart, const ChartSeries& series, const ChartPoint& point);

// How the n-th series is drawn: one of ten colours that stay apart and read on
// light and dark backgrounds, and from the eleventh series on a dash and a
// marker of their own, so that 40 series (a full grid) are 40 looks; then the
// looks come round again.
enum class SeriesDash { Solid, Dashed, Dotted, DashDot };
enum class SeriesMarker { Circle, Square, Triangle, Diamond };
struct SeriesLook {
    unsigned colour;  // 0xRRGGBB
    SeriesDash dash;
    SeriesMarker marker;
};
constexpr size_t kSeriesLooks = 40;
SeriesLook SeriesLookOf(size_t index);
// The colour of the n-th series, as 0xRRGGBB.
unsigned SeriesColour(size_t index);
