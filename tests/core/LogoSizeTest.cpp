/*
 * Checks the size at which a logo is shown and the path of its file below the program folder's
 * Image directory.
 */
#include "core/LogoSize.h"

#include <gtest/gtest.h>

// Proportional sets the height to 35 and lets the width follow: 10 by 3 gives 116.67, so 117. An
// empty picture stays 0 by 0.
TEST(LogoSize, ProportionalWinsThenStretchThenNatural) {
    struct Case {
        LogoSize natural;
        bool proportional;
        bool stretch;
        LogoSize expected;
    } cases[] = {
        {{100, 50}, true, false, {70, 35}},   {{100, 50}, false, true, {200, 35}},
        {{100, 50}, false, false, {100, 50}}, {{100, 50}, true, true, {70, 35}},
        {{300, 100}, true, false, {105, 35}}, {{10, 3}, true, false, {117, 35}}, // rounds up
        {{0, 0}, true, false, {0, 0}},
    };
    for (const Case& c : cases) {
        LogoSize size = ScaledLogoSize(c.natural, c.proportional, c.stretch);
        EXPECT_EQ(size, c.expected) << c.natural.width << "x" << c.natural.height << " p"
                                    << c.proportional << " s" << c.stretch;
    }
}

TEST(LogoSize, AnEmptyNameMeansNoLogo) {
    EXPECT_EQ(LogoFilePath({"", true, false}, "/opt/v"), "");
    EXPECT_EQ(LogoFilePath({"logo.bmp", false, false}, "/opt/v"), "/opt/v/Image/logo.bmp");
}
