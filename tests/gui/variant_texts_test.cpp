// The texts that name the simulator, for every game variant (the windows of
// the two programs show them: variant_test.cpp).

#include <gtest/gtest.h>

#include <string>

#include "gui/variant_texts.h"
#include "replay/game_variant.h"
#include "replay/layout_fit.h"

namespace {

TEST(VariantTexts, EachVariantNamesItsSimulator) {
    struct Case {
        int variant;
        const char* title;
        const char* gameName;
        const char* sourceSuffix;
        const char* hint;
    };
    const char* const toGsc = "This looks like a Game Stock Car replay: open it with quorvel-gsc.";
    const char* const toRFactor = "This looks like an rFactor replay: open it with quorvel.";
    const Case cases[] = {
        {0, "Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)", toGsc},
        {1, "Quorvel - Game Stock Car", "GSC", " (Game Stock Car)", toRFactor},
        {3, "Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)", toRFactor},
        {4, "Quorvel - rFactor 2", "rFactor 2", " (rFactor 2)", toRFactor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const variant_texts::Texts& t = variant_texts::For(c.variant);
        EXPECT_STREQ(t.windowTitle, c.title);
        EXPECT_STREQ(t.gameName, c.gameName);
        EXPECT_STREQ(t.sourceSuffix, c.sourceSuffix);
        EXPECT_STREQ(t.otherGameHint, c.hint);
        EXPECT_STREQ(OtherLayoutHint(c.variant), c.hint) << "the command line says what the window says";
    }
    // This program is linked with variant 0.
    EXPECT_EQ(&variant_texts::OfProgram(), &variant_texts::For(gameVariant));
    EXPECT_EQ(gameVariant, 0);
}

}  // namespace
