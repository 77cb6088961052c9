/*
 * Turns the measured sizes of the drawing area and its texts into positions, and settles what
 * gives way when space is short. LayOut comes first: the position methods of Layout only read the
 * frame, row and column sizes it stored. LabelPlacer alone keeps state between calls, the boxes
 * accepted so far. The colour and order functions depend on nothing but their arguments and the
 * series' own colours.
 */
#include "gui/chart_layout.h"

#include <algorithm>
#include <cmath>

namespace chart_layout {

const char* EmptyChartText(bool fileLoaded) {
    return fileLoaded ? "Nothing to chart: no lap of this file has a lap time." : "No file loaded.";
}

// Rounds to the nearest whole lap, since to_string on a double would print decimals.
std::string LapTickText(double lap) { return std::to_string(std::llround(lap)); }

std::string MoreDrivers(size_t more) { return "and " + std::to_string(more) + " more"; }

// Each hint starts with its own line break, so it can be appended directly to the point's text.
std::string PointHint(bool inList) {
    return inList ? "\nClick to tick or untick this lap." : "\n(not in the list: a time is missing)";
}

std::string OneLine(std::string name) {
    // The breaks are single bytes in Windows-1252 and in UTF-8 alike.
    for (char& c : name)
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') c = ' ';
    return name;
}

bool TextBox::Overlaps(const TextBox& other) const {
    const double left = std::max(x, other.x), right = std::min(x + width, other.x + other.width);
    const double top = std::max(y, other.y), bottom = std::min(y + height, other.y + other.height);
    // A box without width or height overlaps nothing.
    return left < right && top < bottom;
}

TextBox LabelBox(double x, double y, double width, double height, bool upright) {
    // Upright text swaps its sides and rises from y: 40 by 12 at (2, 100) covers y 60 to 100 and
    // is 12 wide.
    return upright ? TextBox{x, y - width, height, width} : TextBox{x, y, width, height};
}

Point Layout::LegendLine(size_t n) const {
    return {Right() + spacing.pad + double(n / perColumn) * columnWidth,
            spacing.pad / 2 + double(n % perColumn) * rowHeight};
}

Point Layout::LapLabel(double x, double width) const { return {x - width / 2, Bottom() + spacing.tickGap}; }

Point Layout::ValueLabel(double y, double width, double height) const {
    return {frame.left - spacing.pad - width, y - height / 2};
}

Point Layout::LapCaption(double width) const {
    return {frame.left + (frame.width - width) / 2, Bottom() + labelHeight + spacing.captionGap};
}

Point Layout::ValueCaption(double width) const {
    // Upright text grows upwards from this point, so half its length is added to the middle of the
    // plot.
    return {spacing.captionInset, frame.top + (frame.height + width) / 2};
}

Layout LayOut(const Measures& m, const Spacing& spacing) {
    Layout layout;
    layout.spacing = spacing;
    layout.labelHeight = m.labelHeight;
    const double pad = spacing.pad;
    layout.rowHeight = std::max(m.lineHeight, m.labelHeight) + spacing.rowGap;
    ChartFrame& frame = layout.frame;
    // The extra label height is the thickness of the upright value caption left of the labels.
    frame.left = m.labelWidth + pad * 2 + m.labelHeight;
    // A value label is centred on its tick, so half of one stands above the plot's top edge.
    frame.top = pad + m.labelHeight / 2;
    frame.height = std::max(10.0, m.height - frame.top - m.labelHeight * 2 - pad * 2);
    // An area lower than the padding has room for one line.
    const double lines = std::max(0.0, (m.height - pad) / std::max(1.0, layout.rowHeight));
    // At least 1, because the column count below and LegendLine divide by it.
    layout.perColumn = std::max<size_t>(1, static_cast<size_t>(lines));
    layout.columnWidth = spacing.swatch + pad / 2 + m.nameWidth + pad;
    const double fit = std::max(0.0, m.width / 3.0 / layout.columnWidth);
    const size_t fitColumns = std::max<size_t>(1, static_cast<size_t>(fit));
    const size_t perColumn = layout.perColumn;
    // Rounds up: 25 series at 10 per column need 3 columns, but no more than fitColumns are given.
    layout.columns = std::min(fitColumns, m.shown == 0 ? 0 : (m.shown + perColumn - 1) / perColumn);
    const size_t room = layout.columns * perColumn;
    // When names are left over, one line is kept for the summary: 25 series in 2 columns of 10
    // list 19 and sum up 6.
    layout.listed = m.shown <= room ? m.shown : std::max<size_t>(1, room) - 1;
    const double legendWidth = double(layout.columns) * layout.columnWidth;
    frame.width = std::max(10.0, m.width - frame.left - legendWidth - pad * 2);
    return layout;
}

// Earlier boxes win, so labels that matter more have to be placed first. A refused box is not
// stored and blocks nothing later.
bool LabelPlacer::Place(const TextBox& box) {
    for (const TextBox& other : boxes_)
        if (other.Overlaps(box)) return false;
    boxes_.push_back(box);
    return true;
}

unsigned Blend(unsigned a, unsigned b, double f) {
    unsigned blended = 0;
    // Red, green and blue are mixed separately, as a carry between them would spoil the colour; 0
    // to 255 at 0.75 gives 191. `f` has to stay within 0 to 1.
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        blended |= static_cast<unsigned>(static_cast<unsigned char>(std::lround(x + (y - x) * f))) << shift;
    }
    return blended;
}

bool Dimmed(size_t index, long picked) { return picked >= 0 && static_cast<long>(index) != picked; }

unsigned SeriesDrawColour(size_t index, long picked, unsigned background) {
    const unsigned own = SeriesColour(index);
    return Dimmed(index, picked) ? Blend(own, background, kFadedSeries) : own;
}

// `picked` is a series index, not a position in `shown`: {0, 1, 2, 3} with 1 picked gives {0, 2,
// 3, 1}. A picked series that is not shown is not added.
std::vector<size_t> DrawOrder(const std::vector<size_t>& shown, long picked) {
    std::vector<size_t> order;
    order.reserve(shown.size());
    for (size_t i : shown)
        if (static_cast<long>(i) != picked) order.push_back(i);
    for (size_t i : shown)
        if (static_cast<long>(i) == picked) order.push_back(i);
    return order;
}

}  // namespace chart_layout
