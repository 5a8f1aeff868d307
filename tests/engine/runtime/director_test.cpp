/*
 * Checks when the director switches scenes, what a stopped loop holds back, and how a frame's size
 * maps to design units and picture density. Time moves only through the stage's steps, sixty to
 * the second, so the step counts place each check just before or after a moment of interest. A
 * replaced scene takes over in a step, not in the call, and a counter raised by its destructor
 * shows when the old one is gone.
 */
#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/scene.h"
#include "support/stage.h"

using namespace eng;
using testing_support::Stage;

namespace {

// A scene that counts its destruction.
class CountedScene : public Scene {
public:
    static CountedScene* create(int* destroyed) {
        auto* s = new CountedScene();
        s->destroyed_ = destroyed;
        return s;
    }
    // The pointer is used unchecked, so the counter given to create() must be non-null and outlive
    // the scene.
    ~CountedScene() override { ++*destroyed_; }

private:
    int* destroyed_ = nullptr;
};

}  // namespace

TEST(Director, ReplacingFromACallbackSwitchesAtTheEndOfTheStep) {
    Stage stage;
    int destroyed = 0;
    auto* first = CountedScene::create(&destroyed);
    Director::get().replaceScene(first);
    stage.step();
    ASSERT_EQ(Director::get().runningScene(), first);
    Scene* second = Scene::create();
    bool ranAfter = false;
    first->run(act::sequence({act::delay(1.0f), act::call([&] { Director::get().replaceScene(second); }),
                              act::call([&] { ranAfter = true; })}));
    // 59 steps gather 59/60 s, one short of the delay.
    stage.steps(59);
    EXPECT_EQ(Director::get().runningScene(), first);
    stage.step();  // 1.0 s gathered: the call runs and the switch follows in the same step
    EXPECT_EQ(Director::get().runningScene(), second);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(ranAfter);  // the rest of the sequence ran in that step, before the switch
}

TEST(Director, FadeSwapsAtTheMiddleAndIgnoresInputWhileRunning) {
    Stage stage;
    int destroyed = 0;
    auto* old = CountedScene::create(&destroyed);
    Director::get().replaceScene(old);
    stage.step();
    Scene* next = Scene::create();
    Director::get().replaceSceneWithFade(next, 1.0f);
    stage.step();
    EXPECT_TRUE(Director::get().inTransition());
    // 29 steps so far, just under the middle at 0.5 s; the next two make 31 and pass it.
    stage.steps(28);
    EXPECT_EQ(Director::get().runningScene(), old);
    stage.steps(2);
    EXPECT_EQ(Director::get().runningScene(), next);
    EXPECT_EQ(destroyed, 1);
    stage.steps(31);
    EXPECT_FALSE(Director::get().inTransition());
}

TEST(Director, StoppedLoopAdvancesNothingAndRestartCountsAGeneration) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    n->run(act::moveBy(1.f, {60, 0}));
    Director& d = Director::get();
    unsigned gen = d.loopGeneration();
    for (int round = 0; round < 2; ++round) {  // background and foreground twice
        d.stopLoop();
        // The 60 steps over both rounds would complete the one-second move if stopped time
        // counted.
        stage.steps(30);
        d.startLoop();
    }
    EXPECT_EQ(n->positionX(), 0.f);
    EXPECT_EQ(d.loopGeneration(), gen + 2);
    EXPECT_TRUE(d.loopRunning());
    // Half of the move's second, so half of its 60 units.
    stage.steps(30);
    EXPECT_NEAR(n->positionX(), 30, 1e-3f);
}

TEST(Director, ExactFitStretchesEachAxisOnItsOwn) {
    Stage stage;
    Director& d = Director::get();
    d.setFrameSize({1920, 1080});  // a 16:9 screen
    d.setDesignResolution({800, 480});
    struct Case {
        Vec2 px, design;
    } cases[] = {{{0, 1080}, {0, 0}}, {{1920, 0}, {800, 480}}, {{960, 540}, {400, 240}}, {{480, 810}, {200, 120}}};
    // Pixel y runs down and design y up: {480, 810} gives 480 * 800 / 1920 = 200 and (1080 - 810)
    // * 480 / 1080 = 120.
    for (auto& c : cases) {
        Vec2 got = d.pixelsToDesign(c.px);
        EXPECT_NEAR(got.x, c.design.x, 1e-3f);
        EXPECT_NEAR(got.y, c.design.y, 1e-3f);
    }
}

TEST(Director, DensityTwoFromOneAndAHalfTimesTheDesignSizeInBothDirections) {
    struct Case {
        Size frame, design;
        int density;
    };
    // The smaller ratio decides: 1200 / 800 and 720 / 480 are both exactly 1.5, giving 2, while
    // 2400 x 700 is 3 times as wide but only 1.46 times as high, giving 1.
    const Case cases[] = {
        {{800, 480}, {800, 480}, 1},
        {{1199, 720}, {800, 480}, 1},
        {{1200, 720}, {800, 480}, 2},
        {{1920, 1080}, {800, 480}, 2},
        {{2400, 700}, {800, 480}, 1},
        {{2560, 1440}, {800, 480}, 2},
        // The host's tall design (800 x 960) needs a taller frame.
        {{1920, 1080}, {800, 960}, 1},
        {{1920, 1440}, {800, 960}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Director::densityFor(c.frame, c.design), c.density)
            << c.frame.width << " x " << c.frame.height << " over " << c.design.width << " x " << c.design.height;
    }
}
