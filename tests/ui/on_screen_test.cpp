// Where a close button meant for a fixed place stands when only part of the design is shown.
#include <gtest/gtest.h>

#include "ui/OnScreen.h"

// Positions are the button's centre. A centre past an edge is pulled in on that axis alone to half
// the button, 30, plus the margin: x 680 in a width of 600 becomes 570 - m, while y stays 350.
TEST(OnScreen, AButtonOffTheVisibleAreaComesFullyIntoIt) {
    constexpr eng::Size button{60, 60};
    constexpr float m = ui::kScreenMargin;
    struct Case {
        const char* what;
        eng::Vec2 at;
        eng::Size visible;
        eng::Vec2 expected;
    };
    const Case cases[] = {
        {"the whole design", {680, 350}, {800, 480}, {680, 350}},
        {"the design shown twice as tall", {680, 350}, {800, 960}, {680, 350}},
        {"the lower half: under the top edge", {680, 350}, {800, 240}, {680, 240 - 30 - m}},
        {"a centre on the edge is kept", {680, 240}, {800, 240}, {680, 240}},
        {"off the right edge", {680, 350}, {600, 480}, {600 - 30 - m, 350}},
        {"off both edges, below and left", {-10, -20}, {800, 480}, {30 + m, 30 + m}},
        {"an area too small for it: centred", {680, 350}, {40, 50}, {20, 25}},
    };
    // The label is printed only when its row fails, and the other rows still run.
    for (const Case& c : cases) EXPECT_EQ(ui::keepOnScreen(c.at, button, c.visible), c.expected) << c.what;
}
