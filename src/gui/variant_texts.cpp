#include "gui/variant_texts.h"

#include "replay/game_variant.h"

namespace variant_texts {

const Texts& For(int variant) {
    // Only variant 0 reads the wide header-word layout; the hint names the
    // program of the other layout.
    static const Texts kRFactor = {"Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)",
                                   "This looks like a Game Stock Car replay: open it with quorvel-gsc.", "quorvel-gsc"};
    static const Texts kNarrowRFactor = {"Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)",
                                         "This looks like an rFactor replay: open it with quorvel.", "quorvel"};
    static const Texts kStockCar = {"Quorvel - Game Stock Car", "GSC", " (Game Stock Car)",
                                    "This looks like an rFactor replay: open it with quorvel.", "quorvel"};
    static const Texts kRFactor2 = {"Quorvel - rFactor 2", "rFactor 2", " (rFactor 2)",
                                    "This looks like an rFactor replay: open it with quorvel.", "quorvel"};
    // Variant 3 reads session names as variant 1 does but keeps rFactor's texts.
    switch (variant) {
        case 1: return kStockCar;
        case 3: return kNarrowRFactor;
        case 4: return kRFactor2;
        default: return kRFactor;
    }
}

const Texts& OfProgram() { return For(gameVariant); }

}  // namespace variant_texts
