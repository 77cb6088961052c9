#pragma once

// The header word of an event, composed for tests and the race generator.

#include <cstdint>

namespace qtest {

// Header-word field positions by game variant: variant 0 has a 10-bit size at
// bits 8-17 and the type at 18-23, every other variant a 9-bit size at 8-16
// and the type at 17-22. Values are cut to their field widths. Each field has
// a type of its own, so two of them cannot change places unnoticed:
// EventHeaderWord(0, word::Slot{7}, word::Size{10}, word::Type{6}, word::Class{3}).
namespace word {
struct Slot { uint8_t value; };
struct Size { uint32_t value; };
struct Type { uint32_t value; };
struct Class { uint32_t value; };
}  // namespace word
// Largest payload a header word can state in the variant.
inline uint32_t MaxPayload(int variant) { return variant == 0 ? 1023u : 511u; }
inline uint32_t EventHeaderWord(int variant, word::Slot slot, word::Size payloadSize, word::Type type,
                                word::Class eventClass) {
    const unsigned typeShift = variant == 0 ? 18 : 17;
    return (eventClass.value & 7u) << 29 | (type.value & 0x3Fu) << typeShift |
           (payloadSize.value & MaxPayload(variant)) << 8 | slot.value;
}

}  // namespace qtest
