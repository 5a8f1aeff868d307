/*
 * Checks three kinds of UI helper on a small stage: finding a node by name or tag, popping a box
 * in and out together with its parent, and building an endless frame animation. Each test builds
 * its own nodes, starts a helper and then moves time on by whole steps of 1/60 s. Scales,
 * visibility and frames are read between the steps, so both the moment of the call and the end of
 * an action are covered. The animation tests also depend on a frame cache that outlives a single
 * test, which their fixture fills and empties.
 */
#include "ui/UIUtils.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/action.h"
#include "engine/easing.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/sprite_frames.h"
#include "engine/texture.h"
#include "support/stage.h"

using eng::Node;
using testing_support::LogCapture;
using testing_support::Stage;

namespace {
Node* named(Node* parent, const char* name, int tag) {
    Node* n = Node::create();
    n->setName(name);
    n->setTag(tag);
    if (parent) parent->addChild(n);
    return n;
}
}  // namespace

TEST(UIUtils, SearchIsDepthFirstPreOrderInChildOrder) {
    Stage stage;
    //  root "root" 1
    //  ├── a "box" 2
    //  │   └── a1 "btn" 3
    //  ├── b "btn" 3
    //  │   └── b1 "deep" 4
    //  └── c "box" 5
    Node* root = named(stage.scene, "root", 1);
    // Every expected node can be found by name and by tag, so one table serves both searches. a1
    // and b share "btn" and 3 on purpose: a breadth-first search would reach b first and fail that
    // row.
    Node* a = named(root, "box", 2);
    Node* a1 = named(a, "btn", 3);
    Node* b = named(root, "btn", 3);
    Node* b1 = named(b, "deep", 4);
    named(root, "box", 5);

    struct Case {
        const char* name;
        int tag;
        Node* expected;
    };
    const Case cases[] = {
        {"root", 1, root},                        // the root itself, before its children
        {"box", 2, a},                            // first of two siblings
        {"btn", 3, a1},                           // inside the first child's subtree, before the second child
        {"deep", 4, b1},   {"Btn", 99, nullptr},  // exact, case-sensitive; no such tag
        {"", -7, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIUtils::seekNodeByName(root, c.name), c.expected) << c.name;
        EXPECT_EQ(UIUtils::seekNodeByTag(root, c.tag), c.expected) << c.tag;
    }
    // By name "box" stops at a, so only its own tag leads to the second box.
    EXPECT_EQ(UIUtils::seekNodeByTag(root, 5)->name(), "box");
    EXPECT_EQ(UIUtils::seekNodeByName(nullptr, "root"), nullptr);
    EXPECT_EQ(UIUtils::seekNodeByTag(nullptr, 1), nullptr);
    // A search starting below the root sees only that subtree.
    EXPECT_EQ(UIUtils::seekNodeByName(b, "btn"), b);
    // "deep" lies under b, a sibling of a, and the search climbs neither to the parent nor across
    // to siblings.
    EXPECT_EQ(UIUtils::seekNodeByName(a, "deep"), nullptr);
}

TEST(UIUtils, PopInShowsTheParentThenGrowsTheBoxWithABounce) {
    Stage stage;
    Node* panel = named(stage.scene, "panel", 0);
    Node* box = named(panel, "box", 0);
    // Both start hidden, so the checks below prove that the call shows the parent as well as the
    // box.
    panel->setVisible(false);
    box->setVisible(false);

    UIUtils::runShowAction(box);
    EXPECT_TRUE(panel->visible());
    EXPECT_TRUE(box->visible());
    // No step has run yet: the call itself sets scale 0, so the box is not seen at full size
    // before it grows.
    EXPECT_FLOAT_EQ(box->scaleX(), 0.f);
    stage.steps(24);  // 0.4 s: half way, on the bounce-out curve (a plain scale would be at 0.5)
    EXPECT_NEAR(box->scaleX(), eng::ease::bounceOut(0.5f), 1e-3f);
    stage.steps(24);  // 0.8 s
    EXPECT_FLOAT_EQ(box->scaleX(), 1.f);
    EXPECT_FLOAT_EQ(box->scaleY(), 1.f);
    // A finished pop-in leaves nothing running that could change the box later.
    EXPECT_EQ(box->runningActionCount(), 0u);
}

TEST(UIUtils, PopOutHidesParentAndBoxWhenTheShrinkEndsAndKeepsThemInPlace) {
    Stage stage;
    Node* panel = named(stage.scene, "panel", 0);
    Node* box = named(panel, "box", 0);

    UIUtils::runShowCloseAction(box);
    // The shrink takes 6 steps in all. Halfway through, both nodes must still be showing, since
    // hiding belongs to its end.
    stage.steps(3);  // 0.05 s
    EXPECT_TRUE(panel->visible());
    EXPECT_TRUE(box->visible());
    EXPECT_GT(box->scaleX(), 0.f);
    stage.steps(3);  // 0.1 s
    EXPECT_FALSE(panel->visible());
    EXPECT_FALSE(box->visible());
    EXPECT_FLOAT_EQ(box->scaleX(), 0.f);
    // Closing only hides: both nodes stay in the tree, which is what lets the same box be popped
    // in again below.
    EXPECT_EQ(box->parent(), panel);
    EXPECT_EQ(panel->parent(), stage.scene);

    // Popping in again starts from scale 0 and ends at full size.
    UIUtils::runShowAction(box);
    EXPECT_FLOAT_EQ(box->scaleX(), 0.f);
    stage.steps(48);
    EXPECT_TRUE(panel->visible());
    EXPECT_TRUE(box->visible());
    EXPECT_FLOAT_EQ(box->scaleX(), 1.f);
}

TEST(UIUtils, PopInDuringAPopOutWinsOverIt) {
    Stage stage;
    Node* panel = named(stage.scene, "panel", 0);
    Node* box = named(panel, "box", 0);
    UIUtils::runShowCloseAction(box);
    // 2 of the shrink's 6 steps are done, so its end would fall on the 4th step of the new pop-in,
    // well inside the 48 steps that follow.
    stage.steps(2);
    UIUtils::runShowAction(box);
    stage.steps(48);
    // The shrink's end would have hidden both; it was stopped.
    EXPECT_TRUE(panel->visible());
    EXPECT_TRUE(box->visible());
    EXPECT_FLOAT_EQ(box->scaleX(), 1.f);
}

// Boxes that share a parent: the one opened while a sibling shrinks stays up, the sibling
// goes at once, and a sibling's pop-in (not a close) is left alone.
TEST(UIUtils, PopInEndsASiblingsPendingPopOutAndKeepsTheParent) {
    Stage stage;
    Node* panel = named(stage.scene, "panel", 0);
    Node* closing = named(panel, "closing", 0);
    Node* opening = named(panel, "opening", 0);
    Node* growing = named(panel, "growing", 0);
    UIUtils::runShowAction(growing);
    // Gives this pop-in a head start, so it is under way both when the sibling closes and when the
    // other box opens.
    stage.steps(6);
    UIUtils::runShowCloseAction(closing);
    stage.steps(3);
    UIUtils::runShowAction(opening);
    // Checked without a step in between: the pending close is finished inside the call that opens
    // the other box. Its own end would have hidden the parent they share.
    EXPECT_FALSE(closing->visible());
    EXPECT_FLOAT_EQ(closing->scaleX(), 0.f);
    stage.steps(48);
    EXPECT_TRUE(panel->visible());
    EXPECT_TRUE(opening->visible());
    EXPECT_FLOAT_EQ(opening->scaleX(), 1.f);
    // This box has had 6 + 3 + 48 = 57 steps, more than the 48 it needs, so full size shows that
    // its action ran on undisturbed.
    EXPECT_TRUE(growing->visible());
    EXPECT_FLOAT_EQ(growing->scaleX(), 1.f);
}

// Puts three named frames, all cut from one small texture, into the shared cache and a sprite on
// the stage. The tests compare frame pointers and not pixels, so the picture's content does not
// matter. The stage is a member, so it is built before SetUp runs and is still alive during
// TearDown.
class EffectAction : public ::testing::Test {
protected:
    void SetUp() override {
        eng::SpriteFrameCache::get().clear();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        eng::Texture* tex = eng::Texture::createFromSurface(eng::TextureCache::get().renderer(), s, "effect-test");
        SDL_FreeSurface(s);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its frames.
        ASSERT_NE(tex, nullptr);
        // The fixture holds its own reference while the frames are made and gives it back after
        // the loop.
        tex->retain();
        for (const char* name : {"e1.png", "e2.png", "e3.png"}) {
            eng::SpriteFrameCache::get().addFrame(name, eng::SpriteFrame::create(tex, name));
        }
        tex->release();
        sprite = eng::Sprite::create();
        stage.scene->addChild(sprite);
    }
    void TearDown() override { eng::SpriteFrameCache::get().clear(); }
    eng::SpriteFrame* frame(const char* name) { return eng::SpriteFrameCache::get().frame(name); }

    Stage stage;
    eng::Sprite* sprite = nullptr;
};

TEST_F(EffectAction, CyclesThroughTheNamedFramesForever) {
    const char* names[] = {"e1.png", "e2.png", "e3.png"};
    sprite->run(UIUtils::getEffectAction(3, names, 0.2f));
    // The first frame shows as soon as the action is run, before any step.
    EXPECT_EQ(sprite->frame(), frame("e1.png"));
    stage.steps(12, 1.f / 60.f);  // 0.2 s
    EXPECT_EQ(sprite->frame(), frame("e2.png"));
    stage.steps(12);
    EXPECT_EQ(sprite->frame(), frame("e3.png"));
    stage.steps(12);  // 0.6 s: the next cycle
    EXPECT_EQ(sprite->frame(), frame("e1.png"));
    // 600 steps are 10 s, more than 16 cycles of 0.6 s, and the action still counts as running.
    stage.steps(600);
    EXPECT_EQ(sprite->runningActionCount(), 1u);
}

TEST_F(EffectAction, MissingNamesAreSkippedAndLogged) {
    LogCapture log;
    // Two kinds of gap: a name the cache does not hold, and a null pointer at index 2, counted
    // from 0 as in the log.
    const char* names[] = {"e1.png", "nope.png", nullptr, "e3.png"};
    sprite->run(UIUtils::getEffectAction(4, names, 0.1f));
    EXPECT_TRUE(log.contains("nope.png"));
    EXPECT_TRUE(log.contains("frame name 2 is null"));
    EXPECT_EQ(sprite->frame(), frame("e1.png"));
    stage.steps(6);
    // After 0.1 s e3 follows e1 directly: skipped names take up no time, and the cycle is two
    // frames long.
    EXPECT_EQ(sprite->frame(), frame("e3.png"));
    stage.steps(6);
    EXPECT_EQ(sprite->frame(), frame("e1.png"));
}

TEST_F(EffectAction, OneFrameOrNoneShowsAndNeverEnds) {
    const char* one[] = {"e2.png"};
    sprite->run(UIUtils::getEffectAction(1, one, 0.2f));
    stage.steps(120);
    EXPECT_EQ(sprite->frame(), frame("e2.png"));
    EXPECT_EQ(sprite->runningActionCount(), 1u);

    eng::Sprite* empty = eng::Sprite::create();
    stage.scene->addChild(empty);
    const char* missing[] = {"gone.png"};
    LogCapture log;
    empty->run(UIUtils::getEffectAction(1, missing, 0.2f));
    // A count of 0 comes with a null array, so the names must not be read at all.
    empty->run(UIUtils::getEffectAction(0, nullptr, 0.2f));
    stage.steps(120);
    EXPECT_EQ(empty->frame(), nullptr);
    // Both actions keep running with nothing to show, so code that waits on or stops such an
    // effect meets the same endless action as with real frames.
    EXPECT_EQ(empty->runningActionCount(), 2u);
}
