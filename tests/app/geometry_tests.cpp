// The window's size rule and the autoresizing rule, without a display.
#include "shell/geometry.h"

#include <gtest/gtest.h>

using namespace halvorine;

// Below some screen size the minimum of 820×570 wins, even when it is wider than the visible area,
// and an empty screen gets it too. 1000×700 lands between the limits at 870×616.
TEST(SizeRule, ClampsToTheWindowsRange) {
    struct Case {
        Size visible, content;
    } cases[] = {
        {{1600, 1000}, {1220, 830}},
        {{800, 600}, {820, 570}},
        {{1000, 700}, {870, 616}},
        {{0, 0}, {820, 570}},
    };
    for (const auto& c : cases) {
        Size content = contentSizeFor(c.visible);
        EXPECT_NEAR(content.width, c.content.width, 1e-9);
        EXPECT_NEAR(content.height, c.content.height, 1e-9);
    }
}

TEST(Autoresizing, EveryResizingWordGrowsAndShrinks) {
    const Size design{1000, 800};
    const Frame f{100, 200, 300, 100}; // margins: left 100, right 600, bottom 200, top 500
    struct Case {
        const char* word;
        uint8_t resizing;
        Size to;
        Frame expected;
    } cases[] = {
        {"fills", kFills, {1200, 900}, {100, 200, 500, 200}},
        {"fills shrinking", kFills, {900, 700}, {100, 200, 200, 0}},
        {"tall", kTall, {1200, 900}, {100, 200, 300, 200}},
        {"top", kTop, {1200, 900}, {100, 300, 300, 100}},
        {"top shrinking", kTop, {800, 600}, {100, 0, 300, 100}},
        {"top-right", kTopRight, {1200, 900}, {300, 300, 300, 100}},
        {"top-right shrinking", kTopRight, {900, 760}, {0, 160, 300, 100}},
        {"wide", kWide, {1200, 900}, {100, 200, 500, 100}},
        {"wide, top", kWideTop, {1200, 900}, {100, 300, 500, 100}},
        // 100 more height shared 200 : 500 between the bottom and top margins.
        {"wide, middle", kWideMiddle, {1200, 870}, {100, 220, 500, 100}},
        {"wide, middle shrinking", kWideMiddle, {800, 730}, {100, 180, 100, 100}},
        // 200 more width shared 100 : 600, 70 more height 200 : 500.
        {"centred", kCentred, {1140, 870}, {120, 220, 300, 100}},
        {"fixed", kFixed, {1200, 900}, f},
        {"fixed shrinking", kFixed, {800, 600}, f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Frame got = autoresized(f, c.resizing, design, c.to);
        EXPECT_NEAR(got.x, c.expected.x, 1e-9);
        EXPECT_NEAR(got.y, c.expected.y, 1e-9);
        EXPECT_NEAR(got.width, c.expected.width, 1e-9);
        EXPECT_NEAR(got.height, c.expected.height, 1e-9);
        // Going back restores the frame (no drift across resizes).
        if (got.width > 0 && got.height > 0) {
            Frame back = autoresized(got, c.resizing, c.to, design);
            EXPECT_NEAR(back.x, f.x, 1e-9);
            EXPECT_NEAR(back.y, f.y, 1e-9);
        }
    }
}

TEST(Autoresizing, FlexibleLengthsOfZeroShareEqually) {
    const Frame flush{0, 0, 100, 50}; // no margins on the origin side
    // All four margins are zero here, so the 200 extra width and 100 extra height split evenly,
    // giving x 100 and y 50.
    Frame got = autoresized(flush, kCentred, {100, 50}, {300, 150});
    EXPECT_NEAR(got.x, 100, 1e-9);
    EXPECT_NEAR(got.y, 50, 1e-9);
}
