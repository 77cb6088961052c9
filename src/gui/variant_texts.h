#pragma once

// The texts that name the simulator a build is for.

#include "replay/game_variant.h"

namespace variant_texts {

constexpr const char* kWindowTitle = gameVariant == 1   ? "Quorvel - Game Stock Car"
                                     : gameVariant == 4 ? "Quorvel - rFactor 2"
                                                        : "Quorvel - rFactor 1";

// Game name in front of " replay files (*.vcr)" in file dialogs.
constexpr const char* kGameName = gameVariant == 1 ? "GSC" : gameVariant == 4 ? "rFactor 2" : "rFactor";

// Suffix of the add-laps dialog's "Source file" box.
constexpr const char* kSourceSuffix = gameVariant == 1   ? " (Game Stock Car)"
                                      : gameVariant == 4 ? " (rFactor 2)"
                                                         : " (rFactor or ARCA)";

}  // namespace variant_texts

namespace variant_texts {

// Said when a file this build reads badly reads cleanly as the other game's replay.
constexpr const char* kOtherGameHint = gameVariant == 0
                                           ? "This looks like a Game Stock Car replay: open it with quorvel-gsc."
                                           : "This looks like an rFactor replay: open it with quorvel.";

}  // namespace variant_texts
