#pragma once

#include <cstdint>

// The simulator dialect of a program: 0 rFactor/ARCA, 1 Game Stock Car,
// 3 (Game Stock Car session names, rFactor texts), 4 rFactor 2. Every layer is
// compiled once and asks these at run time; only game_variant.cpp is compiled
// per variant (library quorvel_variant_vN), so a program or test links exactly
// one definition.
extern const int gameVariant;

// Where the event header word keeps its payload size and type in this variant
// (docs/replay-format.md). Kept as ready masks and shifts, as the reader
// decodes a header word for every event.
struct EventHeaderLayout {
    uint32_t sizeMask;   // of the size field at bit 8: 1023 or 511
    uint32_t typeShift;  // of the 6-bit type field: 18 or 17
};
extern const EventHeaderLayout eventHeaderLayout;
