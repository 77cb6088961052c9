// The tick pictures' pixels from the theme's drawing on black and on white
// (the pictures in the lists: checklist_test.cpp, desktop_test.cpp).

#include <gtest/gtest.h>

#include "gui/tick_pixels.h"

namespace {

TEST(TickPixels, CoverageComesFromWhatTheGroundsChange) {
    struct Case {
        const char* what;
        int black[3], white[3];
        int r, g, b, a;
    };
    const Case cases[] = {
        {"the grounds show through", {0, 0, 0}, {255, 255, 255}, 0, 0, 0, 0},
        {"opaque, the same on both", {30, 60, 90}, {30, 60, 90}, 30, 60, 90, 255},
        {"opaque white", {255, 255, 255}, {255, 255, 255}, 255, 255, 255, 255},
        // (200, 100, 0) at half coverage.
        {"half covered", {100, 50, 0}, {227, 177, 127}, 199, 99, 0, 128},
        // The channel that lets most of the ground through sets the coverage.
        {"coloured edge", {0, 100, 0}, {55, 255, 55}, 0, 255, 0, 100},
        // A theme that draws darker on white than on black: opaque, as on black.
        {"darker on white", {80, 80, 80}, {60, 60, 60}, 80, 80, 80, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tick_pixels::Rgba pixel = tick_pixels::OverGrounds(c.black, c.white);
        EXPECT_EQ(pixel.r, c.r);
        EXPECT_EQ(pixel.g, c.g);
        EXPECT_EQ(pixel.b, c.b);
        EXPECT_EQ(pixel.a, c.a);
    }
}

}  // namespace
