// The chapter screen on the real layout, against a stand-in host.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/store.h"
#include "menus/BigLevelScene.h"
#include "menus/MainScene.h"
#include "state/GameManager.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using Kind = eng::Audio::Kind;

namespace {
BigLevelScene* open(GameStage& stage) {
    eng::Director::get().replaceScene(BigLevelScene::createScene());
    stage.step();
    return stage.screenAs<BigLevelScene>();
}
}  // namespace

TEST(BigLevelScene, BuildingAsksForTheAdvertPlaysItsSoundAndTellsTheHost) {
    for (bool soundOn : {true, false}) {
        GameStage stage([&](eng::Store& s) { s.setBool("isHaveMusic", soundOn); });
        FakeHost host;
        host.declareAll();
        host.set("getGGAD", 1);
        ASSERT_NE(open(stage), nullptr);
        EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>{{9}}));
        EXPECT_EQ(host.argsOf("isIngame"), (std::vector<std::vector<long long>>{{0}}));
        EXPECT_EQ(host.argsOf("overAndLevelGame"), (std::vector<std::vector<long long>>{{0}}));
        EXPECT_EQ(GameStage::played(Kind::Effect),
                  soundOn ? std::vector<std::string>{"startandexit.mp3"} : std::vector<std::string>{});
    }
}

TEST(BigLevelScene, LocksFollowTheOpenChapter) {
    struct Case {
        int open;  // 0: a new player, no key stored
        bool locked[3];
    } cases[] = {{0, {false, true, true}}, {2, {false, false, true}}, {3, {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        GameStage stage([&](eng::Store& s) {
            if (c.open) s.setInt("openBigLevelId", c.open);
        });
        BigLevelScene* screen = open(stage);
        ASSERT_NE(screen, nullptr);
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
    EXPECT_FLOAT_EQ(screen->levelBtn[0]->positionX(), -100.f);
    EXPECT_FLOAT_EQ(screen->levelBtn[1]->positionY(), -100.f);
    EXPECT_FLOAT_EQ(screen->levelBtn[2]->positionX(), screen->size().width + 100.f);
    stage.driver->advance(1.0f, 1.f / 60.f);
    EXPECT_GT(screen->levelBtn[0]->positionX(), 0.f);
    EXPECT_GT(screen->levelBtn[1]->positionY(), 0.f);
    EXPECT_LT(screen->levelBtn[2]->positionX(), screen->size().width);
    EXPECT_EQ(screen->backBtn->position(), back);
}

TEST(BigLevelScene, AnOpenChapterIsStoredAndALockedOneAsksForTheMessage) {
    for (int sdk : {0, 1}) {
        SCOPED_TRACE(sdk);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getSdkKind", sdk);
        BigLevelScene* screen = open(stage);
        stage.driver->advance(1.0f, 1.f / 60.f);
        eng::Audio::get().clearRecords();

        stage.tapNode(screen->levelBtn[1]);  // locked for a new player
        EXPECT_EQ(host.argsOf("toastShow"), sdk == 0 ? std::vector<std::vector<long long>>{{0}}
                                                     : std::vector<std::vector<long long>>{});
        EXPECT_EQ(screen->chosenChapter(), 0);
        EXPECT_EQ(GameStage::played(Kind::Effect), std::vector<std::string>{"btnclick.mp3"});

        testing_support::LogCapture log;
        stage.tapNode(screen->levelBtn[0]);
        EXPECT_EQ(GameManager::getInstance()->getBigLevelId(), 1);
        EXPECT_TRUE(log.contains("level grid is not built yet"));
    }
}

TEST(BigLevelScene, EveryChapterOpensOnceThreeAreOpen) {
    GameStage stage([](eng::Store& s) { s.setInt("openBigLevelId", 3); });
    FakeHost host;
    host.declareAll();
    BigLevelScene* screen = open(stage);
    stage.driver->advance(1.0f, 1.f / 60.f);
    for (int chapter : {3, 2}) {
        stage.tapNode(screen->levelBtn[chapter - 1]);
        EXPECT_EQ(GameManager::getInstance()->getBigLevelId(), chapter);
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
        stage.driver->advance(0.15f, 1.f / 60.f);
        EXPECT_EQ(stage.screenAs<BigLevelScene>(), screen);
        stage.driver->advance(0.1f, 1.f / 60.f);
        EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    }
    {
        GameStage stage;
        open(stage);
        stage.driver->key(true);
        stage.step();
        EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    }
}
