#include "replay/game_variant.h"

// The only file compiled once per game variant.
#ifndef QUORVEL_GAME_VARIANT
#error "QUORVEL_GAME_VARIANT must be defined by the build"
#endif
static_assert(QUORVEL_GAME_VARIANT == 0 || QUORVEL_GAME_VARIANT == 1 || QUORVEL_GAME_VARIANT == 3 ||
                  QUORVEL_GAME_VARIANT == 4,
              "unsupported game variant");

extern const int gameVariant = QUORVEL_GAME_VARIANT;

// Variant 0 has a 10-bit size field; the others a 9-bit one, which moves the
// type field down by one bit.
extern const EventHeaderLayout eventHeaderLayout = QUORVEL_GAME_VARIANT == 0 ? EventHeaderLayout{1023u, 18u}
                                                                             : EventHeaderLayout{511u, 17u};
