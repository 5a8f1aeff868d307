// Where the floating points of a cut go: beside or above the ones on show, never over them for
// as long as both are shown, and in a game the points of one stroke stand apart.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/atlas_label.h"
#include "game/FloatingPoints.h"
#include "support_game/game_table.h"

using floatpoints::Shown;
using testing_support::GameTable;

namespace {
constexpr eng::Size kTwo{40, 32};    // "+4"
constexpr eng::Size kThree{60, 32};  // "+10"
// Centre distances of two labels side by side and one above the other, gaps included.
constexpr float kBeside = 40 + floatpoints::kGapX;      // two of kTwo
constexpr float kBesideWide = 50 + floatpoints::kGapX;  // kThree next to kTwo
constexpr float kAbove = 32 + floatpoints::kGapY;

bool overlap(eng::Vec2 a, eng::Size as, eng::Vec2 b, eng::Size bs) {
    return std::abs(a.x - b.x) < (as.width + bs.width) / 2 && std::abs(a.y - b.y) < (as.height + bs.height) / 2;
}
}  // namespace

TEST(FloatingPoints, ALabelGoesBesideOrAboveTheOnesOnShow) {
    const eng::Vec2 at{300, 200};
    struct Case {
        const char* what;
        eng::Vec2 at;
        eng::Size size;
        std::vector<Shown> shown;
        eng::Vec2 expected;
    };
    const Case cases[] = {
        {"nothing on show", at, kTwo, {}, at},
        {"one far away", at, kTwo, {{{500, 200}, kTwo, 0.f}}, at},
        {"one of the same stroke on the spot: above it", at, kTwo, {{at, kTwo, 0.f}}, {300, 200 + kAbove}},
        {"two stacked on the spot: beside the lower",
         at,
         kTwo,
         {{at, kTwo, 0.f}, {{300, 200 + kAbove}, kTwo, 0.f}},
         {300 + kBeside, 200}},
        {"a wider label beside",
         at,
         kThree,
         {{at, kTwo, 0.f}, {{300, 200 + kAbove}, kTwo, 0.f}},
         {300 + kBesideWide, 200}},
        {"at the right edge: beside on the left",
         {780, 200},
         kTwo,
         {{{780, 200}, kTwo, 0.f}, {{780, 200 + kAbove}, kTwo, 0.f}},
         {780 - kBeside, 200}},
        {"one fading on the spot is passed over", at, kTwo, {{at, kTwo, 0.6f}}, at},
        // An older label beneath rises more slowly now: just above it is free for good.
        {"an older one just beneath", at, kTwo, {{{300, 190}, kTwo, 0.2f}}, {300, 190 + kAbove}},
        // Clear of it now, but the newer label rises faster and would reach it.
        {"an older one just above, caught up", at, kTwo, {{{300, 237}, kTwo, 0.3f}}, {300 + kBeside, 200}},
        {"an older one far enough above", at, kTwo, {{{300, 270}, kTwo, 0.3f}}, at},
    };
    for (const Case& c : cases) {
        const eng::Vec2 got = floatpoints::place(c.at, c.size, c.shown, 800.f);
        EXPECT_NEAR(got.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-3f) << c.what;
    }
}

// A burst of cuts in a small patch over a quarter of a second, as a rush gives: followed over
// their whole rise, no two labels ever overlap.
TEST(FloatingPoints, ABurstNeverOverlapsWhileItRises) {
    struct Label {
        eng::Vec2 born;
        eng::Size size;
        int frame;
    };
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> x(250.f, 370.f), y(120.f, 180.f);
    const float dt = 1.f / 60.f;
    std::vector<Label> labels;
    for (int frame = 0; frame < 15; ++frame) {
        const int cuts = int(random() % 3);
        for (int n = 0; n < cuts; ++n) {
            const float now = frame * dt;
            std::vector<Shown> shown;
            for (const Label& l : labels) {
                const float age = now - l.frame * dt;
                shown.push_back({{l.born.x, l.born.y + floatpoints::risen(age)}, l.size, age});
            }
            const eng::Size size = random() % 2 ? kTwo : kThree;
            labels.push_back({floatpoints::place({x(random), y(random)}, size, shown, 800.f), size, frame});
        }
    }
    ASSERT_GE(labels.size(), 10u);
    const int lifeFrames = int(floatpoints::kSeconds / dt);
    for (int frame = 0; frame < 15 + lifeFrames; ++frame) {
        for (size_t i = 0; i < labels.size(); ++i) {
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const Label &a = labels[i], &b = labels[j];
                if (frame < b.frame || frame > a.frame + lifeFrames) continue;  // not both on show
                const eng::Vec2 pa{a.born.x, a.born.y + floatpoints::risen((frame - a.frame) * dt)};
                const eng::Vec2 pb{b.born.x, b.born.y + floatpoints::risen((frame - b.frame) * dt)};
                EXPECT_FALSE(overlap(pa, a.size, pb, b.size))
                    << "labels " << i << " and " << j << " at frame " << frame;
            }
        }
    }
}

// Three fruits on one spot cut by one move: three labels apart from each other, and the score
// is what the three fruits are worth.
TEST(FloatingPoints, OneStrokeOverSeveralFruitsShowsEachPointsApart) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    for (int kind : {0, 3, 2}) table.place(kind, {400, 200});
    table.swipe({390, 190}, {{400, 200}});
    std::vector<eng::AtlasLabel*> labels;
    for (eng::Node* n : game->playLayer->children()) {
        if (n->name() == GameScene::kFloatingPointsName) labels.push_back(dynamic_cast<eng::AtlasLabel*>(n));
    }
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(game->score, 1 + 4 + 3);
    for (int frames : {0, 12, 12, 12}) {  // to 0.6 s, while all three are on show
        table.steps(frames);
        for (size_t i = 0; i < labels.size(); ++i) {
            for (size_t j = i + 1; j < labels.size(); ++j) {
                EXPECT_FALSE(labels[i]->boundingBox().intersects(labels[j]->boundingBox()))
                    << labels[i]->text() << " and " << labels[j]->text() << " after " << frames << " frames";
            }
        }
    }
    EXPECT_EQ(labels[0]->position().x, 400.f);  // the first stays at its fruit
}
