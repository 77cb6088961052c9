/*
 * Converts text between single-byte Windows-1252 and Unicode, and prints a time in seconds as a
 * lap time. One table serves both directions: indexed by byte on the way to a code point, searched
 * on the way back. Cp1252ToUtf8 chains the byte lookup with the UTF-8 encoder.
 */
#include "replay/text.h"

#include <cmath>
#include <cstdio>

namespace {

// Code points of the bytes 0x80-0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Cp1252CodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return byte;
}

// On false, out is left untouched. A code point from U+0080 to U+009F converts only if the table
// lists it: U+0081 does, U+0080 does not.
bool CodePointToCp1252(char32_t cp, char& out) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<char>(cp);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighControls[i] == cp) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned loop variable keeps bytes from 0x80 up from turning negative where char is
    // signed.
    for (unsigned char c : text) AppendUtf8(out, Cp1252CodePoint(c));
    return out;
}

std::string FormatLapTime(double t) {
    // Past this the double arithmetic below is no longer exact to the
    // millisecond and the parts would not fit an int.
    constexpr double kLargest = 1e9;
    // NaN compares false with everything, so the range test alone would let it through.
    if (!std::isfinite(t) || std::fabs(t) > kLargest) return "--:--.---";

    // For 3725.5 the parts are h 1, m 62 - 60 = 2, s 3725 - 120 - 3600 = 5 and ms 500, giving
    // "1:02:05.500".
    const double whole = std::floor(t);
    const double hd = std::floor(t / 3600.0);
    int h = static_cast<int>(hd);
    int m = static_cast<int>(std::floor(t / 60.0) - 60.0 * hd);
    int s = static_cast<int>(whole - 60.0 * m - 3600.0 * hd);
    int ms = static_cast<int>(std::floor((t - whole) * 1000.0 + 0.5));

    // A fraction of .9995 or more rounds to the next second.
    if (ms >= 1000) {
        // The carry can run through every part: 3599.9996 starts as 59:59 with ms 1000 and ends as
        // "1:00:00.000".
        ms -= 1000;
        if (++s == 60) {
            s = 0;
            if (++m == 60) {
                m = 0;
                ++h;
            }
        }
    }

    char buffer[48];
    if (h > 0)
        std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d.%03d", h, m, s, ms);
    else
        std::snprintf(buffer, sizeof buffer, "%d:%02d.%03d", m, s, ms);
    return buffer;
}
