#pragma once

// The tick pictures of the lap lists are drawn by the desktop's theme twice,
// once on black and once on white; what differs between the two gives each
// pixel's coverage. Kept apart from the widgets so that it can be checked
// without a display.

namespace tick_pixels {

struct Rgba {
    unsigned char r = 0, g = 0, b = 0, a = 0;
};

// A pixel of the picture from the same pixel drawn on black and on white
// (red, green, blue, 0 to 255): opaque where both agree, transparent where
// the grounds show through unchanged, and in between its colour as it would
// be drawn alone.
Rgba OverGrounds(const int black[3], const int white[3]);

}  // namespace tick_pixels
