// The help pages before the first two levels and the two item lessons of the first game.
#include <gtest/gtest.h>

#include <string>

#include "engine/store.h"
#include "support_game/game_table.h"

using testing_support::GameTable;

namespace {
eng::Node* button(GameScene* game, int page, const char* name) {
    return game->helpPages[page - 1] ? game->helpPages[page - 1]->childByName(name) : nullptr;
}
// The page whose centre is on screen, 1 to 5; 0 for none.
int pageInView(GameScene* game) {
    for (int i = 0; i < 5; ++i) {
        eng::Node* p = game->helpPages[i];
        if (p && p->visibleInTree() && std::abs(p->toWorld({p->size().width / 2, 0}).x - 400.f) < 1.f) return i + 1;
    }
    return 0;
}
}  // namespace

TEST(Tutorial, TheFirstLevelsPagesLeadToAStartOrToTheGoals) {
    struct Case {
        const char* route;
        bool toGoals;  // else the game starts at once
    } cases[] = {{"play", false}, {"tips-ok", true}, {"tips-close", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        GameTable table;
        GameScene* game = table.open(1, 1);
        ASSERT_NE(game->helpLayer, nullptr);
        table.driver->advance(1.f);
        EXPECT_EQ(pageInView(game), 1);
        EXPECT_FALSE(game->taskLayer->visible());

        table.tapNode(button(game, 1, "OK1_btn"));
        table.driver->advance(0.55f);
        EXPECT_EQ(pageInView(game), 2);
        table.tapNode(button(game, 1, "OK1_btn"));  // page 1's button is spent: nothing moves
        table.driver->advance(0.55f);
        EXPECT_EQ(pageInView(game), 2);
        table.tapNode(button(game, 2, "Ok2_btn"));
        table.driver->advance(0.55f);
        ASSERT_EQ(pageInView(game), 3);

        if (std::string(c.route) == "play") {
            table.tapNode(button(game, 3, "OK1_btn"));
            EXPECT_FALSE(game->isPaused);
            table.driver->advance(0.2f);
            EXPECT_EQ(pageInView(game), 0);
            EXPECT_FALSE(game->taskLayer->visible());
            continue;
        }
        table.tapNode(button(game, 3, "Ok2_btn"));  // its tag comes from the layout: on to page 4
        table.driver->advance(0.55f);
        ASSERT_EQ(pageInView(game), 4);
        table.tapNode(button(game, 4, std::string(c.route) == "tips-ok" ? "OK1_btn" : "Ok2_btn"));
        table.driver->advance(0.2f);
        EXPECT_EQ(pageInView(game), 0);
        EXPECT_TRUE(game->taskLayer->visible());
        EXPECT_TRUE(game->isPaused);
    }
}

// Page 1 has two next buttons; pressing the second while the pages slide must not move them
// twice, past the pages of the first level (page 5, hidden there, would be in view).
TEST(Tutorial, ASecondNextPressDuringTheSlideMovesNothing) {
    GameTable table;
    GameScene* game = table.open(1, 1);
    table.driver->advance(1.f);
    table.tapNode(button(game, 1, "OK1_btn"));
    const eng::Vec2 other = GameTable::centre(button(game, 1, "Ok2_btn"));  // a quick tap as the slide begins
    table.driver->touchDown(other);
    table.driver->touchUp(other);
    table.driver->advance(0.55f);
    EXPECT_EQ(pageInView(game), 2);
    table.tapNode(button(game, 2, "Ok2_btn"));
    table.driver->advance(0.55f);
    EXPECT_EQ(pageInView(game), 3);
}

TEST(Tutorial, PagesShowOnlyWhileTheirLevelIsNew) {
    struct Case {
        int chapter, level;
        bool first1, first2;
        int page;  // shown first; 0 for the goal dialog
    } cases[] = {{1, 2, true, true, 5},
                 {1, 2, true, false, 0},
                 {1, 1, false, true, 0},
                 {2, 1, true, true, 0},
                 {1, 3, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chapter) + "-" + std::to_string(c.level));
        GameTable table([&](eng::Store& s) {
            s.setBool("isFirstLevel_1", c.first1);
            s.setBool("isFirstLevel_2", c.first2);
        });
        GameScene* game = table.open(c.chapter, c.level);
        table.driver->advance(1.f);
        EXPECT_EQ(pageInView(game), c.page);
        EXPECT_EQ(game->taskLayer->visible(), c.page == 0);
        if (c.page != 5) continue;
        table.tapNode(button(game, 5, "OK1_btn"));
        table.driver->advance(0.2f);
        EXPECT_EQ(pageInView(game), 0);
        EXPECT_TRUE(game->taskLayer->visible());
        // One game of the level ends its help.
        table.start();
        game->setGameTime(-game->remainingTime);
        EXPECT_FALSE(eng::Store::get().boolValue("isFirstLevel_2", true));
    }
}

TEST(Tutorial, TheFirstGameTeachesTheRushAtTwentyFiveAndTheHourglassAtFive) {
    GameTable table([](eng::Store& s) {
        s.setInt("xgsyNum", 0);  // the lesson uses one even when there is none
        s.setInt("shalouNum", 1);
    });
    GameScene* game = table.open(1, 1);
    table.start();  // straight past the help pages
    game->remainingTime = 25.5f;
    game->clockTimer = 0.f;
    table.driver->advance(1.1f);
    ASSERT_NE(game->teachLayer, nullptr);
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->tutorial1Shown);
    EXPECT_TRUE(game->xgsyTeachLayer->visible());
    EXPECT_FALSE(game->shalouTeachLayer->visible());

    // The pointer comes in to the blinking ring in 2 s, then rests off the right edge.
    eng::Node* pointer = game->xgsyTeachLayer->childByName("F_1");
    eng::Node* ring = game->xgsyTeachLayer->childByName("F_2");
    table.driver->advance(1.85f);  // the lesson came up a few frames into the last second
    EXPECT_NEAR(pointer->positionX(), ring->positionX(), 4.f);
    EXPECT_FALSE(ring->visible());
    table.driver->advance(0.2f);
    EXPECT_EQ(pointer->position(), eng::Vec2(810, 215));
    EXPECT_FALSE(pointer->visible());
    EXPECT_TRUE(ring->visible());
    table.tapNode(game->item1Button);  // the HUD lies beneath the lesson: nothing
    EXPECT_EQ(game->shalouNum, 1);

    table.tapNode(game->xgsyTeachLayer->childByName("Item_2"));
    EXPECT_FALSE(game->isPaused);
    EXPECT_EQ(game->fruitInterval, 0.1f);
    EXPECT_EQ(eng::Store::get().intValue("xgsyNum", -1), 0);
    EXPECT_EQ(game->useGoalProgress[0], 1);  // the level's goal is the rush
    EXPECT_FALSE(game->teachLayer->visible());

    game->remainingTime = 5.5f;
    game->clockTimer = 0.f;
    table.driver->advance(1.1f);
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->teachLayer->visible());
    EXPECT_TRUE(game->shalouTeachLayer->visible());
    EXPECT_FALSE(game->xgsyTeachLayer->visible());
    table.driver->advance(1.f);
    table.tapNode(game->shalouTeachLayer->childByName("Item_1"));
    EXPECT_FALSE(game->isPaused);
    EXPECT_TRUE(game->timeBonusPending);
    EXPECT_EQ(eng::Store::get().intValue("shalouNum", -1), 0);
    EXPECT_FALSE(game->teachLayer->visible());
    table.driver->advance(1.4f);
    EXPECT_GT(game->remainingTime, 12.f);

    // After the end (and a revive) the lessons do not come back.
    game->setGameTime(-game->remainingTime);
    EXPECT_FALSE(eng::Store::get().boolValue("isFirstLevel_1", true));
}
