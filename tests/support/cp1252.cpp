/*
 * Decodes UTF-8 one character at a time and passes each code point to CodePointToCp1252, writing
 * '?' when that reports no byte for it.
 */
#include "cp1252.h"

#include "replay/text.h"

namespace qtest {

std::string Utf8ToCp1252(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text gives one '?' and ends the conversion.
        if (i + n > utf8.size()) {
            out += '?';
            break;
        }
        // Each further byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and then 0x20AC.
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        char byte;
        out += CodePointToCp1252(cp, byte) ? byte : '?';
        i += n;
    }
    return out;
}

}  // namespace qtest
