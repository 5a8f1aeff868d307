// Fades: the director's fade between scenes holds input back, and a colour layer's fill is
// its own colour, so it does not dim what the layer holds, while fading the layer fades both.
// Also the director's frame statistics switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "support/stage.h"

using namespace eng;
using testing_support::Stage;

namespace {

// A node covering the scene whose listener claims every touch and notes it.
void listen(Scene* scene, std::vector<std::string>& log, const std::string& who) {
    Node* n = Node::create();
    scene->addChild(n);
    auto* l = TouchListener::create();
    l->onBegan = [&log, who](const Touch&) {
        log.push_back(who + " began");
        return true;
    };
    l->onEnded = [&log, who](const Touch&) { log.push_back(who + " ended"); };
    l->onCancelled = [&log, who](const Touch&) { log.push_back(who + " cancelled"); };
    n->addTouchListener(l);
    auto* k = KeyListener::create();
    k->onPressed = [&log, who](Key) { log.push_back(who + " key"); };
    n->addKeyListener(k);
}

Color4 pixelAt(SDL_Surface* s, int x, int y) {
    Uint32 v = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Color4 c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace

TEST(Fade, InputIsHeldBackWhileTheFadeRunsAndTouchesInFlightAreCancelled) {
    Stage stage;
    std::vector<std::string> log;
    listen(stage.scene, log, "old");
    stage.driver->touchDown({10, 10});  // held through the start of the fade
    Scene* next = Scene::create();
    listen(next, log, "new");
    Director::get().replaceSceneWithFade(next, 0.5f);
    stage.step();
    ASSERT_TRUE(Director::get().inTransition());
    EXPECT_EQ(log, (std::vector<std::string>{"old began", "old cancelled"}));

    log.clear();
    for (int i = 0; i < 29; ++i) {  // before and after the swap at the middle
        stage.driver->touchDown({10, 10});
        stage.driver->touchUp({10, 10});
        stage.driver->key();
        stage.step();
    }
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(Director::get().runningScene(), next);
    stage.step();
    ASSERT_FALSE(Director::get().inTransition());
    stage.driver->touchDown({10, 10});
    stage.driver->touchUp({10, 10});
    stage.driver->key();
    EXPECT_EQ(log, (std::vector<std::string>{"new began", "new ended", "new key"}));
}

TEST(Fade, AColourLayersFillDoesNotDimItsChildrenButFadingTheLayerFadesBoth) {
    Director::get().reset();
    auto driver = std::make_unique<HeadlessDriver>(32, 16);
    Director& d = Director::get();
    d.setDesignResolution({32, 16});
    Scene* scene = Scene::create();
    d.runScene(scene);
    // A half-transparent red fill over the left half; a green child on the right half.
    ColorLayer* layer = ColorLayer::create({255, 0, 0, 128}, {32, 16});
    scene->addChild(layer);
    ColorLayer* child = ColorLayer::create({0, 255, 0, 255}, {16, 16});
    child->setPosition(16, 0);
    layer->addChild(child);

    SDL_Surface* s = driver->renderFrame();
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(pixelAt(s, 4, 8).r, 128, 2);
    EXPECT_EQ(pixelAt(s, 24, 8).g, 255) << "the fill's opacity is not the child's";

    layer->run(act::fadeOut(1.f));
    driver->advance(0.5f, 0.1f);
    s = driver->renderFrame();
    EXPECT_NEAR(pixelAt(s, 4, 8).r, 64, 3);
    EXPECT_NEAR(pixelAt(s, 24, 8).g, 128, 3);
    driver->advance(0.5f, 0.1f);
    s = driver->renderFrame();
    EXPECT_EQ(pixelAt(s, 4, 8).r, 0);
    EXPECT_EQ(pixelAt(s, 24, 8).g, 0);
    EXPECT_EQ(layer->fillColor(), Color4(255, 0, 0, 128)) << "fading leaves the fill as it was";

    d.reset();
    driver.reset();
}

TEST(FrameStats, WhileOnALineASecondOfGameTimeAndNothingWhileOff) {
    Stage stage;
    testing_support::LogCapture log;
    auto statLines = [&] {
        int n = 0;
        for (const auto& l : log.lines) n += l.rfind("stats: ", 0) == 0;
        return n;
    };
    stage.steps(120);
    EXPECT_EQ(statLines(), 0);
    Director::get().setStatsVisible(true);
    stage.steps(59);
    EXPECT_EQ(statLines(), 0);
    stage.steps(61);
    EXPECT_EQ(statLines(), 2);
    EXPECT_TRUE(log.contains("stats: 60 frames in 1.00 s"));
}
