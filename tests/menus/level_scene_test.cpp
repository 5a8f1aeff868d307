// The level grid on the real layout: what a new player, a winner and the open-everything
// grant see, the chapter's pictures, and the ways in and out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "game/GameScene.h"
#include "menus/BigLevelScene.h"
#include "menus/LevelScene.h"
#include "state/GameManager.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"

using testing_support::FakeHost;
using testing_support::GameStage;

namespace {
// The chapter must be set before createScene(), which takes no argument and so relies on the
// manager for it. The step gives the director a frame to make the new scene the running one. The
// result is null when some other screen is running, so callers that use it check it first.
LevelScene* open(GameStage& stage, int chapter) {
    GameManager::getInstance()->setBigLevelId(chapter);
    eng::Director::get().replaceScene(LevelScene::createScene());
    stage.step();
    return stage.screenAs<LevelScene>();
}
// The child must exist, since the lookup's result is used unchecked.
bool shown(eng::Button* level, const char* child) { return level->childByName(child)->visible(); }
int starsShown(eng::Button* level) {
    int n = 0;
    // Each visible star adds one, so a tile showing Star_1 and Star_2 gives 2. The count does not
    // say which stars are lit.
    for (const char* s : {"Star_1", "Star_2", "Star_3"}) n += shown(level, s);
    return n;
}
}  // namespace

TEST(LevelScene, EachLevelShowsItsStarsOrItsLock) {
    struct Case {
        const char* who;
        // Runs once the stage exists and before the grid is built. The lambdas capture nothing, so
        // they convert to a plain function pointer.
        void (*prepare)(eng::Store&);
        int open;
        int stars[8];
    } cases[] = {
        {"new player", [](eng::Store&) {}, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"after a win",
         [](eng::Store& s) {
             // The last number in the key is the level: Star_1_5 below fills the fifth column of
             // its row.
             s.setInt("Star_1_1", 3);
             // This key raises the highest open level when chapter 1 is shown. The chapter 2 test
             // below writes enLevelId_ instead, so the spelling matters.
             s.setInt("penLevelId_", 2);
         },
         2,
         {3, 0, 0, 0, 0, 0, 0, 0}},
        {"after the grant that opens everything",
         [](eng::Store& s) {
             s.setInt("Star_1_2", 2);
             s.setInt("Star_1_5", 7);  // damaged: no more than three
             GameManager::getInstance()->openAllLevel();
         },
         8,
         {0, 2, 0, 0, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // Each case needs a clean store: the last one expects no stars on level 1, although the
        // case before it stored three.
        GameStage stage;
        c.prepare(eng::Store::get());
        LevelScene* grid = open(stage, 1);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->openLevel(), c.open);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("level " + std::to_string(i + 1));
            eng::Button* level = grid->levelButtons[i];
            ASSERT_NE(level, nullptr);
            EXPECT_EQ(level->tag(), i + 1);
            // Tiles count from 0 and levels from 1. With two levels open, i = 1 gives 2 > 2,
            // unlocked, and i = 2 gives 3 > 2, locked.
            const bool locked = i + 1 > c.open;
            EXPECT_EQ(shown(level, "Lock"), locked);
            EXPECT_EQ(shown(level, "Num_Image"), !locked);
            EXPECT_EQ(starsShown(level), c.stars[i]);
        }
    }
}

TEST(LevelScene, BuildingTellsTheHostAndShowsTheChaptersPictures) {
    for (int chapter : {1, 3}) {
        SCOPED_TRACE(chapter);
        GameStage stage;
        // The host has to be in place before open(), because the calls checked below are made
        // while the scene is built.
        FakeHost host;
        host.declareAll();
        host.set("getGGAD", 4);
        // Set to true first, so that the check below proves that building the grid clears it.
        GameScene::isInGame = true;
        LevelScene* grid = open(stage, chapter);
        EXPECT_FALSE(GameScene::isInGame);
        // The outer list holds one entry per call and the inner one that call's arguments: two
        // calls, each with the single argument 9.
        EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>{{9}, {9}}));
        EXPECT_EQ(host.argsOf("isIngame"), (std::vector<std::vector<long long>>{{0}}));
        EXPECT_EQ(host.argsOf("overAndLevelGame"), (std::vector<std::vector<long long>>{{0}}));
        EXPECT_EQ(GameStage::played(eng::Audio::Kind::Effect), std::vector<std::string>{"startandexit.mp3"});
        auto* background = dynamic_cast<eng::Sprite*>(grid->children().front());
        ASSERT_NE(background, nullptr);
        // Searching for the file name inside the path keeps the check independent of where the
        // asset root lies.
        EXPECT_NE(background->texture()->path().find("LevelBg_" + std::to_string(chapter) + ".jpg"), std::string::npos);
        EXPECT_NE(grid->levelTitle->imageFile().find("title_" + std::to_string(chapter) + ".png"), std::string::npos);
    }
}

TEST(LevelScene, AnOpenLevelStartsItsGameALockedOneNothing) {
    // Levels 1 to 3 are open, which makes index 2 the last open tile and index 3 the first locked
    // one.
    GameStage stage([](eng::Store& s) { s.setInt("enLevelId_", 3); });
    LevelScene* grid = open(stage, 2);
    stage.tapNode(grid->levelButtons[3]);  // level 4: locked
    EXPECT_EQ(stage.screenAs<LevelScene>(), grid);
    // Building the grid plays a sound of its own, which would spoil the check for silence below.
    eng::Audio::get().clearRecords();
    stage.driver->touchDown(GameStage::centre(grid->levelButtons[2]));
    EXPECT_EQ(grid->levelButtons[2]->scaleX(), 0.8f);
    EXPECT_TRUE(GameStage::played(eng::Audio::Kind::Effect).empty());  // level buttons make no sound
    stage.driver->touchUp(GameStage::centre(grid->levelButtons[2]));
    stage.step();
    ASSERT_NE(stage.screenAs<GameScene>(), nullptr);
    EXPECT_EQ(GameManager::getInstance()->getLevelId(), 3);
    EXPECT_EQ(stage.screenAs<GameScene>()->bigLevelId, 2);
}

TEST(LevelScene, BackButtonAndBackKeyReturnToTheChapters) {
    {
        GameStage stage;
        LevelScene* grid = open(stage, 1);
        stage.driver->touchDown(GameStage::centre(grid->backBtn));
        stage.driver->touchUp(GameStage::centre(grid->backBtn));
        EXPECT_EQ(GameStage::played(eng::Audio::Kind::Effect).back(), "btnclick.mp3");
        stage.step();  // the switch happens on the next frame
        stage.step();
        EXPECT_NE(stage.screenAs<BigLevelScene>(), nullptr);
    }
    {
        GameStage stage;
        open(stage, 1);
        stage.driver->key(true);
        stage.step();
        EXPECT_NE(stage.screenAs<BigLevelScene>(), nullptr);
    }
}
