// The chart view's texts, layout, labels and colours, without a window (the
// view itself: chart_view_test.cpp, desktop_test.cpp).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/chart_layout.h"

namespace {

using namespace chart_layout;

TEST(ChartLayout, Texts) {
    EXPECT_STREQ(EmptyChartText(false), "No file loaded.");
    EXPECT_STREQ(EmptyChartText(true), "Nothing to chart: no lap of this file has a lap time.");
    EXPECT_EQ(LapTickText(3.0), "3");
    // The value is rounded to the nearest lap and not cut off: 2.6 reads "3" and 10.4 reads "10".
    EXPECT_EQ(LapTickText(2.6), "3");
    EXPECT_EQ(LapTickText(10.4), "10");
    EXPECT_EQ(MoreDrivers(1), "and 1 more");
    EXPECT_EQ(MoreDrivers(19), "and 19 more");
    EXPECT_EQ(PointHint(true), "\nClick to tick or untick this lap.");
    EXPECT_EQ(PointHint(false), "\n(not in the list: a time is missing)");
    // A name stays on its line; tabs and other bytes are left alone.
    EXPECT_EQ(OneLine("Dr\nver\r\n02"), "Dr ver  02");
    // Each line-breaking character becomes one space of its own, so the "\r\n" above leaves two
    // spaces and the length of the name does not change.
    EXPECT_EQ(OneLine("a\vb\fc"), "a b c");
    EXPECT_EQ(OneLine("Tab\tName & \x01x"), "Tab\tName & \x01x");
    EXPECT_EQ(OneLine("J\xFCrgen"), "J\xFCrgen");
}

TEST(ChartLayout, ThePlotTakesWhatTheLabelsAndTheLegendLeave) {
    // Names 100 wide, lines and labels 15 high (a legend line 17), value labels 40 wide.
    struct Case {
        const char* what;
        double width, height;
        size_t shown;
        // expected
        size_t perColumn, columns, listed;
        double plotWidth, plotHeight;
    };
    // With 40 series and 2 columns of 11 lines there are 22 places. The last goes to the "and 19
    // more" line, leaving 21 names; with exactly 22 series no such line is needed. The lowest area
    // has one place for three series, so it lists no name, and its plot is held at 10 by 10.
    const Case cases[] = {
        {"one column", 900, 600, 8, 34, 1, 8, 900 - 71 - 126 - 16, 600 - 15.5 - 30 - 16},
        {"two columns, the rest summed up", 900, 200, 40, 11, 2, 21, 900 - 71 - 2 * 126 - 16, 200 - 15.5 - 30 - 16},
        {"a third of a narrow area: one column", 300, 200, 40, 11, 1, 10, 300 - 71 - 126 - 16, 200 - 15.5 - 30 - 16},
        {"every name fits", 900, 200, 22, 11, 2, 22, 900 - 71 - 2 * 126 - 16, 200 - 15.5 - 30 - 16},
        {"no series", 900, 600, 0, 34, 0, 0, 900 - 71 - 16, 600 - 15.5 - 30 - 16},
        {"an area lower than the padding", 50, 5, 3, 1, 1, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measures m;
        m.width = c.width;
        m.height = c.height;
        m.nameWidth = 100;
        m.lineHeight = 15;
        m.labelWidth = 40;
        m.labelHeight = 15;
        m.shown = c.shown;
        const Layout layout = LayOut(m, Spacing{});
        EXPECT_DOUBLE_EQ(layout.rowHeight, 17);
        EXPECT_DOUBLE_EQ(layout.columnWidth, 14 + 4 + 100 + 8);
        // Eleven lines of 17 take 187 of a height of 200, while a twelfth would need 204.
        EXPECT_EQ(layout.perColumn, c.perColumn);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.listed, c.listed);
        // Left of the plot there is room for the widest value label, 40, for the spacing of 16,
        // and for a caption 15 high standing on its end.
        EXPECT_DOUBLE_EQ(layout.frame.left, 40 + 16 + 15);
        // Half a label height is added at the top because value labels are centred on their line:
        // one at the top edge then starts at 8, inside the area.
        EXPECT_DOUBLE_EQ(layout.frame.top, 8 + 7.5);
        EXPECT_DOUBLE_EQ(layout.frame.width, c.plotWidth);
        EXPECT_DOUBLE_EQ(layout.frame.height, c.plotHeight);
    }
}

TEST(ChartLayout, LabelsAndLegendLinesGoBesideThePlot) {
    Measures m;
    m.width = 900;
    m.height = 200;
    m.nameWidth = 100;
    m.lineHeight = 15;
    m.labelWidth = 40;
    m.labelHeight = 15;
    m.shown = 40;
    const Layout layout = LayOut(m, Spacing{});
    // These are the numbers of the two-column case above: 900 - 71 - 252 - 16 = 561 wide and 200 -
    // 15.5 - 30 - 16 = 138.5 high.
    const double right = 71 + 561, bottom = 15.5 + 138.5;
    ASSERT_DOUBLE_EQ(layout.Right(), right);
    ASSERT_DOUBLE_EQ(layout.Bottom(), bottom);
    struct Case {
        size_t line;
        double x, y;
    };
    // Eleven lines a column: the twelfth starts the second.
    const Case lines[] = {
        {0, right + 8, 4}, {1, right + 8, 4 + 17}, {10, right + 8, 4 + 170}, {11, right + 8 + 126, 4}};
    for (const Case& c : lines) {
        SCOPED_TRACE(c.line);
        const Point at = layout.LegendLine(c.line);
        EXPECT_DOUBLE_EQ(at.x, c.x);
        EXPECT_DOUBLE_EQ(at.y, c.y);
    }
    const Point lap = layout.LapLabel(300, 20);
    // The label is centred on its lap: a text 20 wide at 300 starts at 290.
    EXPECT_DOUBLE_EQ(lap.x, 290);
    EXPECT_DOUBLE_EQ(lap.y, bottom + 3);
    const Point value = layout.ValueLabel(100, 30, 15);
    // Value labels end 8 before the plot, so they line up on the right whatever their width.
    EXPECT_DOUBLE_EQ(value.x, 71 - 8 - 30);
    EXPECT_DOUBLE_EQ(value.y, 92.5);
    const Point caption = layout.LapCaption(21);
    EXPECT_DOUBLE_EQ(caption.x, 71 + (561 - 21) / 2.0);
    EXPECT_DOUBLE_EQ(caption.y, bottom + 15 + 4);
    // A caption exactly as long as the plot is high still fits.
    EXPECT_TRUE(layout.ValueCaptionFits(138.5));
    EXPECT_FALSE(layout.ValueCaptionFits(139));
    const Point along = layout.ValueCaption(100);
    EXPECT_DOUBLE_EQ(along.x, 2);
    // The text runs upwards, so this is its lower end: 134.75. Its upper end is at 34.75, which
    // leaves 19.25 free on either side within the plot.
    EXPECT_DOUBLE_EQ(along.y, 15.5 + (138.5 + 100) / 2);
}

// Place keeps a box and returns true if it overlaps none kept before. A refused box is not kept,
// so it blocks no later label, and the labels placed first take precedence.
TEST(ChartLayout, ALabelThatWouldRunIntoAnotherIsLeftOut) {
    LabelPlacer placer;
    EXPECT_TRUE(placer.Place(LabelBox(0, 0, 20, 10, false)));
    EXPECT_FALSE(placer.Place(LabelBox(19, 9, 20, 10, false)));  // one pixel over the corner
    EXPECT_TRUE(placer.Place(LabelBox(20, 0, 20, 10, false)));   // touching
    EXPECT_TRUE(placer.Place(LabelBox(0, 10, 40, 10, false)));
    EXPECT_EQ(placer.Boxes().size(), 3u);
    // Standing on its end, the box reaches up from where the text starts.
    const TextBox upright = LabelBox(2, 100, 60, 12, true);
    EXPECT_DOUBLE_EQ(upright.x, 2);
    EXPECT_DOUBLE_EQ(upright.y, 40);
    EXPECT_DOUBLE_EQ(upright.width, 12);
    EXPECT_DOUBLE_EQ(upright.height, 60);
    // This box reaches from y = -35 to 25 and from x = 30 to 42, so it meets the second box at the
    // top.
    EXPECT_FALSE(placer.Place(LabelBox(30, 25, 60, 12, true)));  // reaches down into the boxes at the top
    EXPECT_TRUE(placer.Place(LabelBox(50, 80, 60, 12, true)));
}

TEST(ChartLayout, TheDriverPickedIsDrawnLastAndTheOthersFade) {
    EXPECT_EQ(Blend(0x000000, 0xFFFFFF, 0.5), 0x808080u);
    EXPECT_EQ(Blend(0x204060, 0x204060, 0.3), 0x204060u);
    // Each channel is mixed and rounded on its own: red 255 * 0.75 = 191.25 gives BF, blue 255 *
    // 0.25 = 63.75 gives 40.
    EXPECT_EQ(Blend(0xFF0000, 0x0000FF, 0.25), 0xBF0040u);
    EXPECT_EQ(Blend(0x123456, 0xFFFFFF, 0), 0x123456u);
    EXPECT_EQ(Blend(0x123456, 0xFFFFFF, 1), 0xFFFFFFu);

    const unsigned background = 0xFFFFFF;
    // -1 stands for no driver picked, and then no series fades.
    EXPECT_EQ(SeriesDrawColour(3, -1, background), SeriesColour(3));
    EXPECT_EQ(SeriesDrawColour(3, 3, background), SeriesColour(3));
    EXPECT_EQ(SeriesDrawColour(3, 5, background), Blend(SeriesColour(3), background, kFadedSeries));
    EXPECT_FALSE(Dimmed(3, -1));
    EXPECT_FALSE(Dimmed(3, 3));
    EXPECT_TRUE(Dimmed(3, 5));

    const std::vector<size_t> shown = {0, 2, 3, 7};
    EXPECT_EQ(DrawOrder(shown, -1), shown);
    // The second argument is a series number and not a position: series 2 stands second in the
    // list and moves to the end, so its line lies on top. The others keep their order.
    EXPECT_EQ(DrawOrder(shown, 2), (std::vector<size_t>{0, 3, 7, 2}));
    EXPECT_EQ(DrawOrder(shown, 7), shown);
    EXPECT_EQ(DrawOrder(shown, 5), shown);  // picked, but hidden by the filter
}

}  // namespace
