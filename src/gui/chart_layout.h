#pragma once

// The add-laps dialog's chart view, as far as it is no drawing: its texts,
// where the plot, the labels and the legend go in the drawing area, which
// labels are left out where they would run into others, and the colour and
// order each series is drawn in. Kept apart from the widgets so that it can
// be checked without a display. Lengths are pixels; texts are UTF-8.

#include <cstddef>
#include <string>
#include <vector>

#include "assembly/lap_chart.h"

namespace chart_layout {

inline constexpr const char* kZoom = "&Zoom to the fastest 107 %";
inline constexpr const char* kLapCaption = "Lap";
// Where there is nothing to draw.
const char* EmptyChartText(bool fileLoaded);
// The label of a tick on the lap axis: the whole lap number.
std::string LapTickText(double lap);
// The legend's last line where not every name fits: "and 3 more".
std::string MoreDrivers(size_t more);
// Under a point's text in its tooltip.
std::string PointHint(bool inList);
// A driver's name on one line: a line break (\n, \r, \v, \f) becomes a
// blank, as drawn text would break its line there and run into the next name.
std::string OneLine(std::string name);

// The spacings of the chart, in pixels at the window's scale.
struct Spacing {
    double pad = 8;           // around the plot and the legend
    double swatch = 14;       // a legend line's sample of the series
    double rowGap = 2;        // between legend lines
    double tickGap = 3;       // between the plot and the lap labels
    double captionGap = 4;    // between the lap labels and "Lap"
    double captionInset = 2;  // the value caption from the left edge
};

// What the window measured: its drawing area and texts.
struct Measures {
    double width = 0, height = 0;            // the drawing area
    double nameWidth = 0, lineHeight = 0;    // the widest name of the legend, and the tallest
    double labelWidth = 0, labelHeight = 0;  // the widest value label, and the tallest
    size_t shown = 0;                        // the series shown
};

struct Point {
    double x = 0, y = 0;
};

// A text's box; an upright text stands on its end.
struct TextBox {
    double x = 0, y = 0, width = 0, height = 0;
    // Whether the two share any area (touching edges do not count).
    bool Overlaps(const TextBox& other) const;
};
// The box of a text `width` by `height` drawn at (x, y): level, or turned a
// quarter to the left (read from the bottom up), where (x, y) is its lower left.
TextBox LabelBox(double x, double y, double width, double height, bool upright);

// The legend on the right, in as many columns as its names need, and at most
// a third of the width; names beyond what fits are summed up in its last line
// (the tooltips and the filter name them). The plot takes the rest, with
// room for the labels on its left and under it.
struct Layout {
    Spacing spacing;
    ChartFrame frame;
    double rowHeight = 0;    // a legend line
    double columnWidth = 0;  // a legend column
    size_t perColumn = 1;    // legend lines in a column
    size_t columns = 0;      // legend columns
    size_t listed = 0;       // the series the legend names; the others are summed up after them
    double labelHeight = 0;  // of the value labels, as measured

    double Right() const { return frame.left + frame.width; }
    double Bottom() const { return frame.top + frame.height; }
    // Where the n-th legend line starts (its swatch; the last, summing up, is text alone).
    Point LegendLine(size_t n) const;
    // Where the label of a lap tick at `x` goes, `width` wide.
    Point LapLabel(double x, double width) const;
    // Where the label of a value tick at `y` goes, `width` by `height`.
    Point ValueLabel(double y, double width, double height) const;
    // Where "Lap" goes under the lap labels, `width` wide.
    Point LapCaption(double width) const;
    // Whether the value axis is long enough for its caption, `width` long,
    // and where it goes (its lower left, standing on its end).
    bool ValueCaptionFits(double width) const { return width <= frame.height; }
    Point ValueCaption(double width) const;
};
Layout LayOut(const Measures& measures, const Spacing& spacing);

// The labels drawn so far: one that would run into another is left out.
class LabelPlacer {
public:
    // Takes `box` unless it overlaps a box taken before.
    bool Place(const TextBox& box);
    const std::vector<TextBox>& Boxes() const { return boxes_; }

private:
    std::vector<TextBox> boxes_;
};

// The colours, as 0xRRGGBB. `f` of the way from `a` to `b`.
unsigned Blend(unsigned a, unsigned b, double f);
// How far the grid, the frame and a dimmed legend name are from the
// background towards the text, and a series not picked faded towards it.
inline constexpr double kGridShade = 0.15;
inline constexpr double kFrameShade = 0.5;
inline constexpr double kDimmedTextShade = 0.6;  // from the text towards the background
inline constexpr double kFadedSeries = 0.75;
// Whether series `index` is drawn dimmed: another driver is picked (-1: none).
bool Dimmed(size_t index, long picked);
// The colour series `index` is drawn in: its own, faded when dimmed.
unsigned SeriesDrawColour(size_t index, long picked, unsigned background);
// The order the shown series are drawn in: the picked one last, over the others.
std::vector<size_t> DrawOrder(const std::vector<size_t>& shown, long picked);

}  // namespace chart_layout
