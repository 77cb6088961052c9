// The texts that name the simulator, for every game variant (the windows of
// the programs show them: variant_test.cpp).

#include <gtest/gtest.h>

#include <string>

#include "gui/variant_texts.h"
#include "replay/game_variant.h"

namespace {

TEST(VariantTexts, EachVariantNamesItsSimulator) {
    struct Case {
        int variant;
        const char* title;
        const char* gameName;
        const char* sourceSuffix;
        const char* settings;
    };
    const Case cases[] = {
        {0, "Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)", "Quorvel"},
        {1, "Quorvel - Game Stock Car", "GSC", " (Game Stock Car)", "quorvel-gsc"},
        {3, "Quorvel - rFactor 1", "rFactor", " (rFactor or ARCA)", "Quorvel"},
        {4, "Quorvel - rFactor 2", "rFactor 2", " (rFactor 2)", "quorvel-rf2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const variant_texts::Texts& t = variant_texts::For(c.variant);
        EXPECT_STREQ(t.windowTitle, c.title);
        EXPECT_STREQ(t.gameName, c.gameName);
        EXPECT_STREQ(t.sourceSuffix, c.sourceSuffix);
        EXPECT_STREQ(t.settingsName, c.settings);
    }
    // This program is linked with variant 0.
    EXPECT_EQ(&variant_texts::OfProgram(), &variant_texts::For(gameVariant));
    EXPECT_EQ(gameVariant, 0);
}

}  // namespace
