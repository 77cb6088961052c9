/*
 * Maps a variant number to one of three fixed sets of texts, with OfProgram passing in
 * gameVariant.
 */
#include "gui/variant_texts.h"

#include "replay/game_variant.h"

namespace variant_texts {

const Texts& For(int variant) {
    // Statics, so the returned reference and its strings stay valid after the call.
    static const Texts kRFactor = {"Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)", "Quorvel"};
    static const Texts kStockCar = {"Quorvel - Game Stock Car", "GSC", " (Game Stock Car)", "quorvel-gsc"};
    static const Texts kRFactor2 = {"Quorvel - rFactor 2", "rFactor 2", " (rFactor 2)", "quorvel-rf2"};
    // Variant 3 reads session names as variant 1 does but keeps rFactor's texts.
    switch (variant) {
        case 1: return kStockCar;
        case 4: return kRFactor2;
        default: return kRFactor;
    }
}

// Looks gameVariant up at each call; nothing is cached here.
const Texts& OfProgram() { return For(gameVariant); }

}  // namespace variant_texts
