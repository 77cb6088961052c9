/*
 * Works out a pixel's colour and coverage by integer arithmetic, without any state.
 */
#include "gui/tick_pixels.h"

#include <algorithm>

namespace tick_pixels {

Rgba OverGrounds(const int black[3], const int white[3]) {
    int alpha = 255;
    // The channel that differs most sets alpha: black 100 and white 227 give 128, and that
    // channel's colour becomes 100 * 255 / 128 = 199.
    for (int c = 0; c < 3; ++c) alpha = std::min(alpha, 255 - (white[c] - black[c]));
    alpha = std::max(alpha, 0);
    unsigned char rgb[3] = {0, 0, 0};
    if (alpha > 0)
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>(std::min(255, black[c] * 255 / alpha));
    return {rgb[0], rgb[1], rgb[2], static_cast<unsigned char>(alpha)};
}

}  // namespace tick_pixels
