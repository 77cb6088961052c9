/*
 * Draws a LapChart as one SVG document held in a string. LayOut fixes the geometry once, then the
 * head, axes, series and legend are appended in that order, which is also the painting order, so
 * the lines lie over the grid. AddAxes and AddSeries place things through the same ChartFrame and
 * the same band, which keeps the points in step with the ticks. Driver names and the title pass
 * through XmlText before they enter the markup.
 */
#include "assembly/chart_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "replay/participant.h"
#include "replay/text.h"

namespace {

constexpr double kWidth = 1200;
constexpr double kLegendWidth = 230;
constexpr double kLegendRow = 18;
constexpr char kSessionBest[] = "#6a1b9a";   // as the lap lists mark the best times
constexpr char kPersonalBest[] = "#1b6e20";

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string Colour(unsigned rgb) {
    char text[8];
    // The mask keeps the low 24 bits, so '#', six digits and the closing zero fill the eight bytes
    // exactly.
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// The dash of a series' line, as an attribute (none for a solid line).
std::string DashAttribute(SeriesDash dash) {
    switch (dash) {
        case SeriesDash::Dashed: return " stroke-dasharray=\"6 3\"";
        case SeriesDash::Dotted: return " stroke-dasharray=\"1.5 2.5\"";
        case SeriesDash::DashDot: return " stroke-dasharray=\"6 2.5 1.5 2.5\"";
        case SeriesDash::Solid: break;
    }
    return std::string();
}

// Plain ASCII of the program's own, escaped all the same.
std::string Escaped(const std::string& ascii) { return XmlText(ascii); }

}  // namespace

// Decodes the bytes one by one to UTF-8 and escapes both kinds of quotes too, so the result fits
// inside an attribute such as data-driver as well as between tags.
std::string XmlText(const std::string& cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (const char byte : cp1252) {
        const char32_t c = Cp1252CodePoint(static_cast<unsigned char>(byte));
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 forbids most characters below 0x20 even in escaped form, and one of them
                // in a name would make the whole picture unreadable to a strict parser. Tabs and
                // line breaks are legal there but become '?' as well.
                if (c < 0x20 || (c >= 0x7F && c < 0xA0))
                    out += '?';
                else
                    AppendUtf8(out, c);
        }
    }
    return out;
}

namespace {

// Where the parts of the picture go.
struct SvgLayout {
    double height;  // of the whole picture: the legend may need more than the plot
    ChartFrame frame;
    double right, bottom;  // of the plot
};

SvgLayout LayOut(const LapChart& chart) {
    SvgLayout layout;
    // Up to 28 series fit the minimum height (130 + 18 * 28 = 634); with 29 the picture grows to
    // 652. The 130 covers the space above the legend's driver rows, which start at 105 in a
    // lap-time chart, and a margin below them.
    layout.height = std::max(640.0, 130 + kLegendRow * double(chart.series.size()));
    ChartFrame& frame = layout.frame;
    frame.left = 90;
    frame.top = 60;
    // 1200 - 230 - 90 - 30 = 850, so the plot ends at x = 940 and the legend starts 30 further on,
    // at 970.
    frame.width = kWidth - kLegendWidth - frame.left - 30;
    // The plot stays 640 - 60 - 80 = 500 high however many drivers the legend lists. The 80 below
    // it hold the tick labels, the caption and the zoom note, which AddAxes puts 18, 42 and 62
    // under the plot.
    frame.height = std::min(layout.height, 640.0) - frame.top - 80;
    layout.right = frame.left + frame.width;
    layout.bottom = frame.top + frame.height;
    return layout;
}

// The document's start, its white ground and the title.
void AddHead(std::string& svg, const LapChart& chart, const cVCRheader& header, const SvgLayout& layout) {
    const double height = layout.height;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox repeats the width and height, so one unit is one pixel at the natural size and
    // the drawing scales as a whole.
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" + Number(height) +
           "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(height) +
           "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n";
    const std::string title = XmlText(ChartTitle(chart.kind, header));
    svg += "<title>" + title + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Number(kWidth / 2) + "\" y=\"30\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\">" +
           title + "</text>\n";
}

// Grid, ticks and their labels, the axes' captions and, zoomed, the note on the laps beyond the band.
void AddAxes(std::string& svg, const LapChart& chart, const SvgLayout& layout) {
    const ChartFrame& frame = layout.frame;
    const ChartAxis& values = chart.band;
    // The band is the range that is drawn and chart.values the full one; the picture counts as
    // zoomed only where the band ends below the slowest lap.
    const bool zoomed = chart.kind == ChartKind::LapTimes && values.max < chart.values.max;
    const double right = layout.right, bottom = layout.bottom;
    svg += "<g class=\"axes\" stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
    for (double t : chart.laps.ticks) {
        const double x = frame.X(chart.laps, t);
        svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(frame.top) + "\" x2=\"" + Number(x) + "\" y2=\"" +
               Number(bottom) + "\"/>\n";
    }
    for (double t : values.ticks) {
        const double y = frame.Y(values, chart.valuesDown, t);
        svg += "<line x1=\"" + Number(frame.left) + "\" y1=\"" + Number(y) + "\" x2=\"" + Number(right) + "\" y2=\"" +
               Number(y) + "\"/>\n";
    }
    svg += "<rect x=\"" + Number(frame.left) + "\" y=\"" + Number(frame.top) + "\" width=\"" + Number(frame.width) +
           "\" height=\"" + Number(frame.height) + "\" fill=\"none\" stroke=\"#404040\"/>\n</g>\n";
    svg += "<g class=\"labels\" fill=\"#202020\">\n";
    // Lap numbers are formatted as ChartKind::Positions with a step of 1 whatever the chart shows,
    // so this axis does not follow the format of the value axis.
    for (double t : chart.laps.ticks)
        svg += "<text x=\"" + Number(frame.X(chart.laps, t)) + "\" y=\"" + Number(bottom + 18) +
               "\" text-anchor=\"middle\">" + Escaped(ChartTickText(ChartKind::Positions, t, 1)) + "</text>\n";
    // The extra 4 lowers the baseline so that the digits sit about level with their grid line.
    for (double t : values.ticks)
        svg += "<text x=\"" + Number(frame.left - 8) + "\" y=\"" + Number(frame.Y(values, chart.valuesDown, t) + 4) +
               "\" text-anchor=\"end\">" + Escaped(ChartTickText(chart.kind, t, values.step)) + "</text>\n";
    svg += "<text x=\"" + Number(frame.left + frame.width / 2) + "\" y=\"" + Number(bottom + 42) +
           "\" text-anchor=\"middle\">Lap</text>\n";
    // The translation is written first, so the rotation turns the text about its own anchor and
    // not about the picture's corner.
    svg += "<text transform=\"translate(22 " + Number(frame.top + frame.height / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + Escaped(ChartValueCaption(chart.kind)) + "</text>\n";
    if (zoomed) {
        size_t clipped = 0;
        // Uses the same comparison with values.max as the triangles in AddSeries; if one changes,
        // the other must too, or the note gives a wrong number.
        for (const ChartSeries& s : chart.series)
            for (const ChartPoint& p : s.points) clipped += p.value > values.max ? 1 : 0;
        const std::string note = "Zoomed to the fastest 107 %: " + std::to_string(clipped) +
                                 " slower laps are marked at the top edge; hollow points are far above the "
                                 "driver's median.";
        svg += "<text x=\"" + Number(frame.left) + "\" y=\"" + Number(bottom + 62) + "\" font-size=\"11\">" +
               Escaped(note) + "</text>\n";
    }
    svg += "</g>\n";
}

// One group per driver: the line through its laps, its points, the marks.
void AddSeries(std::string& svg, const LapChart& chart, const SvgLayout& layout) {
    const ChartFrame& frame = layout.frame;
    const ChartAxis& values = chart.band;
    const size_t n = chart.series.size();
    for (size_t i = 0; i < n; ++i) {
        const ChartSeries& s = chart.series[i];
        // Colour and dash depend only on the index in chart.series. AddLegend uses the same index,
        // so both loops must keep the same order.
        const std::string colour = Colour(SeriesColour(i));
        const std::string name = XmlText(s.driverName);
        // Shapes in the group inherit this stroke and fill, so those that must stay hollow set a
        // fill of their own.
        svg += "<g class=\"series\" data-driver=\"" + name + "\" stroke=\"" + colour + "\" fill=\"" + colour + "\">\n";
        svg += "<title>" + name + "</title>\n";
        for (const std::vector<size_t>& run : ChartRuns(s, values)) {
            // A line needs two points; a lap that stands alone still gets its dot from the loop
            // over s.points below.
            if (run.size() < 2) continue;
            svg += "<polyline fill=\"none\" stroke-width=\"1.5\"" + DashAttribute(SeriesLookOf(i).dash) + " points=\"";
            for (size_t k : run) {
                const ChartPoint& p = s.points[k];
                svg += Number(frame.X(chart.laps, p.lap)) + "," + Number(frame.Y(values, chart.valuesDown, p.value)) + " ";
            }
            // Each pair leaves a blank behind it, and the last blank is overwritten by the quote
            // that closes the attribute. The run holds at least two points here, so the last
            // character is that blank.
            svg.back() = '"';
            svg += "/>\n";
        }
        for (const ChartPoint& p : s.points) {
            const double x = frame.X(chart.laps, p.lap), y = frame.Y(values, chart.valuesDown, p.value);
            if (p.value > values.max && !chart.valuesDown) {
                // Beyond the band: a hollow triangle on the top edge.
                svg += "<path class=\"clipped\" fill=\"none\" d=\"M" + Number(x) + "," + Number(y - 1) + " l-4,7 h8 z\"/>\n";
                // The triangle replaces both ring and dot, so a driver's best lap beyond the band
                // is not ringed.
                continue;
            }
            // One ring at most: a lap that is both bests gets the session's colour.
            if (p.sessionBest || p.personalBest)
                svg += "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"6\" fill=\"none\" stroke-width=\"2\" stroke=\"" +
                       (p.sessionBest ? kSessionBest : kPersonalBest) + "\"/>\n";
            // An outlier's white fill overrides the group's while the stroke keeps the driver's
            // colour, which makes the dot hollow.
            svg += "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"2.5\"" +
                   (p.outlier ? " fill=\"#ffffff\"" : "") + "/>\n";
        }
        svg += "</g>\n";
    }
}

// The legend, and what the rings mean.
void AddLegend(std::string& svg, const LapChart& chart, const SvgLayout& layout) {
    const ChartFrame& frame = layout.frame;
    const size_t n = chart.series.size();
    const double lx = kWidth - kLegendWidth;
    svg += "<g class=\"legend\">\n";
    double y = frame.top;
    if (chart.kind == ChartKind::LapTimes) {
        svg += "<circle cx=\"" + Number(lx + 8) + "\" cy=\"" + Number(y) + "\" r=\"6\" fill=\"none\" stroke-width=\"2\" stroke=\"" +
               kSessionBest + "\"/><text x=\"" + Number(lx + 22) + "\" y=\"" + Number(y + 4) + "\">Best lap of the session</text>\n";
        y += kLegendRow;
        svg += "<circle cx=\"" + Number(lx + 8) + "\" cy=\"" + Number(y) + "\" r=\"6\" fill=\"none\" stroke-width=\"2\" stroke=\"" +
               kPersonalBest + "\"/><text x=\"" + Number(lx + 22) + "\" y=\"" + Number(y + 4) + "\">Driver's best lap</text>\n";
        // The extra half row sets the rings apart from the drivers: they stand at y = 60 and 78,
        // and the first driver at 105.
        y += kLegendRow * 1.5;
    }
    // Lists each series, even one whose points are all beyond the band, so the legend's length
    // follows the count LayOut used for the height.
    for (size_t i = 0; i < n; ++i) {
        svg += "<line x1=\"" + Number(lx) + "\" y1=\"" + Number(y - 3) + "\" x2=\"" + Number(lx + 16) + "\" y2=\"" +
               Number(y - 3) + "\" stroke-width=\"3\"" + DashAttribute(SeriesLookOf(i).dash) + " stroke=\"" +
               Colour(SeriesColour(i)) + "\"/><text x=\"" + Number(lx + 22) + "\" y=\"" + Number(y + 4) + "\">" +
               XmlText(chart.series[i].driverName) + "</text>\n";
        y += kLegendRow;
    }
    svg += "</g>\n";
}

}  // namespace

std::string ChartSvg(const LapChart& chart, const cVCRheader& header) {
    const SvgLayout layout = LayOut(chart);
    std::string svg;
    AddHead(svg, chart, header, layout);
    AddAxes(svg, chart, layout);
    AddSeries(svg, chart, layout);
    AddLegend(svg, chart, layout);
    svg += "</svg>\n";
    return svg;
}
