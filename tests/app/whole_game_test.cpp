// A new player's first game, from the loading screen to the level grid: the award, the
// chapter screen, the grid, the help pages, thirty seconds of slicing with both lessons,
// the win dialog, and the grid again with the stars won and the next level open.
#include <gtest/gtest.h>

#include <string>

#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/store.h"
#include "game/GameScene.h"
#include "menus/LevelScene.h"
#include "state/Random.h"
#include "support_game/game_stage.h"
#include "ui/UIUtils.h"

using testing_support::GameStage;

namespace {
struct Player {
    GameStage& stage;
    void tap(const std::string& name) {
        eng::Node* n = UIUtils::seekShownNodeByName(eng::Director::get().runningScene(), name);
        ASSERT_NE(n, nullptr) << name;
        stage.tapNode(n);
    }
    void wait(float seconds) { stage.driver->advance(seconds); }

    // Keeps a finger on the screen and moves it each frame onto a fruit in view, never onto
    // a bomb, until the game stops; returns false if it never stopped.
    void sliceUntilStopped(GameScene* game) {
        bool down = false;
        for (int frame = 0; frame < 60 * 40 && !game->isPaused; ++frame) {
            const FruitSprite* target = nullptr;
            for (const auto& o : game->flyingObjects) {
                const eng::Vec2 p = o->position();
                if (o->getIsCut() || !o->parent() || o->getType() == FruitSprite::kBombType) continue;
                if (p.x < 30 || p.x > 770 || p.y < 30 || p.y > 450) continue;
                bool nearBomb = false;
                for (const auto& b : game->flyingObjects) {
                    nearBomb |= b->getType() == FruitSprite::kBombType && b->parent() && b->boundingBox().contains(p);
                }
                if (!nearBomb) {
                    target = o.get();
                    break;
                }
            }
            if (target) {
                if (!down) stage.driver->touchDown(target->position());
                down = true;
                stage.driver->touchMove(target->position());
            }
            stage.step();
        }
        if (down) stage.driver->touchUp({400, 240});
    }
};
}  // namespace

TEST(WholeGame, ANewPlayersFirstGameFromTheMenusToTheGridWithItsStars) {
    GameStage stage;
    app::setFixedSeed(11u);
    Player player{stage};
    testing_support::LogCapture log;
    eng::Director::get().replaceScene(LoadScene::createScene());
    player.wait(4.f);  // loading, then the menu slides in
    player.tap("StartBtn");
    player.wait(1.f);
    player.tap("IsOk_btn");  // the first-game award
    player.wait(2.f);
    player.tap("LevelBtn_1");
    player.wait(0.2f);
    ASSERT_NE(stage.screenAs<LevelScene>(), nullptr);
    player.tap("Level_1");
    GameScene* game = stage.screenAs<GameScene>();
    ASSERT_NE(game, nullptr);

    // The help pages of the first level, then straight into the game.
    player.wait(1.f);
    stage.tapNode(game->helpPages[0]->childByName("OK1_btn"));
    player.wait(0.6f);
    stage.tapNode(game->helpPages[1]->childByName("OK1_btn"));
    player.wait(0.6f);
    stage.tapNode(game->helpPages[2]->childByName("OK1_btn"));
    ASSERT_FALSE(game->isPaused);

    player.sliceUntilStopped(game);  // to the rush lesson at 25 s
    ASSERT_TRUE(game->tutorial1Shown);
    player.wait(0.5f);
    stage.tapNode(game->xgsyTeachLayer->childByName("Item_2"));
    player.sliceUntilStopped(game);  // to the hourglass lesson at 5 s
    ASSERT_TRUE(game->tutorial2Shown);
    player.wait(0.5f);
    stage.tapNode(game->shalouTeachLayer->childByName("Item_1"));
    player.sliceUntilStopped(game);  // to the end
    ASSERT_TRUE(game->winLayer->visible()) << "score " << game->score;
    const int score = game->score;
    EXPECT_GE(score, 200);
    EXPECT_TRUE(log.contains("game over: chapter 1 level 1 score " + std::to_string(score) + " stars 3"));

    player.wait(1.f);
    player.tap("GW_Confirm");
    player.wait(1.2f);
    LevelScene* grid = stage.screenAs<LevelScene>();
    ASSERT_NE(grid, nullptr);
    eng::Store& store = eng::Store::get();
    EXPECT_EQ(store.intValue("Star_1_1", 0), 3);
    EXPECT_EQ(store.intValue("penLevelId_", 0), 2);
    EXPECT_FALSE(store.boolValue("isFirstLevel_1", true));
    for (const char* star : {"Star_1", "Star_2", "Star_3"}) {
        EXPECT_TRUE(grid->levelButtons[0]->childByName(star)->visible()) << star;
    }
    EXPECT_FALSE(grid->levelButtons[1]->childByName("Lock")->visible());
    EXPECT_TRUE(grid->levelButtons[2]->childByName("Lock")->visible());
    app::setFixedSeed(std::nullopt);
}
