#pragma once

// The simulator dialect is fixed per build: 0 rFactor/ARCA, 1 Game Stock Car,
// 3 (Game Stock Car session names, rFactor texts), 4 rFactor 2.
#ifndef QUORVEL_GAME_VARIANT
#error "QUORVEL_GAME_VARIANT must be defined by the build"
#endif

constexpr int gameVariant = QUORVEL_GAME_VARIANT;
static_assert(gameVariant == 0 || gameVariant == 1 || gameVariant == 3 || gameVariant == 4,
              "unsupported game variant");
