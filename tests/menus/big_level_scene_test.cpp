// The chapter screen on the real layout, against a stand-in host.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/easing.h"
#include "engine/layout.h"
#include "engine/store.h"
#include "menus/BigLevelScene.h"
#include "menus/LevelScene.h"
#include "menus/MainScene.h"
#include "state/GameManager.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"
#include "ui/UIUtils.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using Kind = eng::Audio::Kind;

namespace {
// Puts the screen up through the director and runs a single step before looking it up. That step
// leaves the cards where their bounce starts, as the bounce test relies on, so a test that taps a
// card or the back button first advances the clock by a second.
BigLevelScene* open(GameStage& stage) {
    eng::Director::get().replaceScene(BigLevelScene::createScene());
    stage.step();
    return stage.screenAs<BigLevelScene>();
}
}  // namespace

// Runs once with the music setting on and once with it off. The setting goes into the store
// through the stage's callback, before the screen is built, and decides only whether the effect
// plays; the host calls must be the same both times.
TEST(BigLevelScene, BuildingAsksForTheAdvertPlaysItsSoundAndTellsTheHost) {
    for (bool soundOn : {true, false}) {
        GameStage stage([&](eng::Store& s) { s.setBool("isHaveMusic", soundOn); });
        FakeHost host;
        host.declareAll();
        host.set("getGGAD", 1);
        ASSERT_NE(open(stage), nullptr);
        // The outer list has one entry per call and the inner one that call's arguments, so {{9}}
        // demands exactly one showAd with the single argument 9.
        EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>{{9}}));
        EXPECT_EQ(host.argsOf("isIngame"), (std::vector<std::vector<long long>>{{0}}));
        EXPECT_EQ(host.argsOf("overAndLevelGame"), (std::vector<std::vector<long long>>{{0}}));
        std::vector<std::string> order;
        for (const auto& call : host.calls()) order.push_back(call.name);
        // Comparing the whole list fixes the order and also fails on any extra host call made
        // while the screen is built.
        EXPECT_EQ(order, (std::vector<std::string>{"showAd", "isIngame", "getGGAD", "overAndLevelGame"}));
        EXPECT_EQ(GameStage::played(Kind::Effect),
                  soundOn ? std::vector<std::string>{"startandexit.mp3"} : std::vector<std::string>{});
    }
}

// Each row gives a stored value, the number openBigLevel() must report and which locks show. Low
// values are raised to 1 (-4 gives 1), while high ones are reported as stored: 9 stays 9 and
// simply hides all three locks.
TEST(BigLevelScene, LocksFollowTheOpenChapter) {
    struct Case {
        std::optional<int> stored;  // none: a new player, no key stored
        int open;
        bool locked[3];
    } cases[] = {
        {std::nullopt, 1, {false, true, true}},
        {2, 2, {false, false, true}},
        {3, 3, {false, false, false}},
        // A damaged value: chapter 1 stays open, more than three opens them all.
        {0, 1, {false, true, true}},
        {-4, 1, {false, true, true}},
        {9, 9, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "no key");
        GameStage stage([&](eng::Store& s) {
            // The first row writes no key at all, so it checks the default for a new player and
            // not a stored 1.
            if (c.stored) s.setInt("openBigLevelId", *c.stored);
        });
        BigLevelScene* screen = open(stage);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->openBigLevel(), c.open);
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(screen->lock[i], nullptr);
            EXPECT_EQ(screen->lock[i]->visible(), c.locked[i]) << "chapter " << i + 1;
        }
    }
}

TEST(BigLevelScene, ChaptersBounceInAndTheBackButtonStays) {
    GameStage stage;
    BigLevelScene* screen = open(stage);
    const eng::Vec2 back = screen->backBtn->position();
    // The layout's places are the homes the cards bounce to.
    eng::RefPtr<eng::Node> layout(eng::loadLayout("res/BigLevelLayer.csb"));
    ASSERT_TRUE(layout);
    eng::Vec2 home[3];
    for (int i = 0; i < 3; ++i) {
        // The homes are read from a second copy of the layout, because the screen's own cards have
        // already been moved to their starting places.
        eng::Node* card = UIUtils::seekNodeByName(layout.get(), "LevelBtn_" + std::to_string(i + 1));
        ASSERT_NE(card, nullptr);
        home[i] = card->position();
    }
    const float w = screen->size().width;
    // Each card is displaced along one axis only and keeps its home coordinate on the other: the
    // first and third move in x, the second in y.
    EXPECT_EQ(screen->levelBtn[0]->position(), eng::Vec2(-100.f, home[0].y));
    EXPECT_EQ(screen->levelBtn[1]->position(), eng::Vec2(home[1].x, -100.f));
    EXPECT_EQ(screen->levelBtn[2]->position(), eng::Vec2(w + 100.f, home[2].y));

    // Half way the bounce-out has covered about three quarters of each path.
    stage.driver->advance(0.5f, 1.f / 60.f);
    // bounceOut(0.5) is about 0.766, so a card going from -100 to a home at 300 would be near 206.
    // The tolerance of 10 allows for the clock advancing in whole frames.
    const float along = eng::ease::bounceOut(0.5f);
    EXPECT_NEAR(screen->levelBtn[0]->positionX(), -100.f + (home[0].x + 100.f) * along, 10.f);
    EXPECT_NEAR(screen->levelBtn[1]->positionY(), -100.f + (home[1].y + 100.f) * along, 10.f);
    EXPECT_NEAR(screen->levelBtn[2]->positionX(), w + 100.f + (home[2].x - w - 100.f) * along, 10.f);
    // Brings the total to 1.05 s, just past the one-second bounce, so the cards can be compared
    // with their homes exactly.
    stage.driver->advance(0.55f, 1.f / 60.f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(screen->levelBtn[i]->position(), home[i]) << "chapter " << i + 1;
    EXPECT_EQ(screen->backBtn->position(), back);

    // Leaving: every card slides 0.2 s to its own edge.
    screen->exitGameAction();
    stage.driver->advance(0.25f, 1.f / 60.f);
    EXPECT_FALSE(screen->backBtn->visible());
    EXPECT_EQ(screen->levelBtn[0]->position(), eng::Vec2(-100.f, home[0].y));
    EXPECT_EQ(screen->levelBtn[1]->position(), eng::Vec2(home[1].x, -100.f));
    EXPECT_EQ(screen->levelBtn[2]->position(), eng::Vec2(w + 100.f, home[2].y));
}

// A locked tap plays the click and chooses no chapter whichever kind the host reports, but
// toastShow is called, with 0, only for kind 0. The open chapter is tapped afterwards on the same
// screen, which shows that the refused tap left it usable.
TEST(BigLevelScene, AnOpenChapterIsStoredAndALockedOneAsksForTheMessage) {
    for (int sdk : {0, 1}) {
        SCOPED_TRACE(sdk);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getSdkKind", sdk);
        BigLevelScene* screen = open(stage);
        stage.driver->advance(1.0f, 1.f / 60.f);
        // Drops the sound played on opening, so the list checked after the tap holds the click
        // alone.
        eng::Audio::get().clearRecords();

        stage.tapNode(screen->levelBtn[1]);  // locked for a new player
        EXPECT_EQ(host.argsOf("toastShow"),
                  sdk == 0 ? std::vector<std::vector<long long>>{{0}} : std::vector<std::vector<long long>>{});
        EXPECT_EQ(screen->chosenChapter(), 0);
        EXPECT_EQ(GameStage::played(Kind::Effect), std::vector<std::string>{"btnclick.mp3"});

        stage.tapNode(screen->levelBtn[0]);
        EXPECT_EQ(GameManager::getInstance()->getBigLevelId(), 1);
        ASSERT_NE(stage.screenAs<LevelScene>(), nullptr);
        EXPECT_EQ(stage.screenAs<LevelScene>()->chapter(), 1);
    }
}

// The second pass opens the chapter screen again over the grid left by the first. Buttons count
// from zero, so chapter 3 is levelBtn[2].
TEST(BigLevelScene, EveryChapterOpensItsGridOnceThreeAreOpen) {
    GameStage stage([](eng::Store& s) { s.setInt("openBigLevelId", 3); });
    FakeHost host;
    host.declareAll();
    for (int chapter : {3, 2}) {
        BigLevelScene* screen = open(stage);
        stage.driver->advance(1.0f, 1.f / 60.f);
        stage.tapNode(screen->levelBtn[chapter - 1]);
        ASSERT_NE(stage.screenAs<LevelScene>(), nullptr);
        EXPECT_EQ(stage.screenAs<LevelScene>()->chapter(), chapter);
    }
    EXPECT_EQ(host.count("toastShow"), 0);
}

TEST(BigLevelScene, BackButtonLeavesAfterTheSlideAndTheBackKeyAtOnce) {
    {
        GameStage stage;
        BigLevelScene* screen = open(stage);
        stage.driver->advance(1.0f, 1.f / 60.f);
        stage.tapNode(screen->backBtn);
        EXPECT_FALSE(screen->backBtn->visible());
        // At 0.15 s the 0.2 s slide is still running and the same screen must be up; the next 0.1
        // s passes its end and the main screen follows.
        stage.driver->advance(0.15f, 1.f / 60.f);
        EXPECT_EQ(stage.screenAs<BigLevelScene>(), screen);
        stage.driver->advance(0.1f, 1.f / 60.f);
        EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    }
    {
        GameStage stage;
        open(stage);
        // Pressed while the cards are still bouncing in; one step is enough to leave, with no
        // slide to wait for.
        stage.driver->key(true);
        stage.step();
        EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    }
}
