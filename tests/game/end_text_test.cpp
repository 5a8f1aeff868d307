// The lines the end dialogs add, and the floating points: what they say and that they come
// and go with the game.
#include <gtest/gtest.h>

#include <string>

#include "engine/atlas_label.h"
#include "engine/store.h"
#include "engine/text_label.h"
#include "game/EndText.h"
#include "support_game/game_table.h"

using testing_support::GameTable;

namespace {
// Builds goals for the cases below, with score targets fixed at 100, 200 and 300. A kind of -1
// marks an empty slot, since 0 is a real fruit.
goals::LevelGoals level(bool scoreGoal, std::array<int, 3> cutKinds, std::array<int, 3> firstCutTargets,
                        std::array<int, 3> useKinds = {-1, -1, -1}, int firstUseTarget = -1) {
    goals::LevelGoals g;
    g.hasScoreGoal = scoreGoal;
    g.scoreTargets = {100, 200, 300};
    g.cutGoalKinds = cutKinds;
    // Each cut goal asks the same number for one, two and three stars; a case that needs a graded
    // goal overwrites its targets.
    for (int i = 0; i < 3; ++i) g.cutGoalTargets[i] = {firstCutTargets[i], firstCutTargets[i], firstCutTargets[i]};
    g.useGoalKinds = useKinds;
    g.useGoalTargets[0] = {firstUseTarget, firstUseTarget + 1, firstUseTarget + 2};
    return g;
}
}  // namespace

// A goal fails only when it misses even its easiest target, the one for a single star. Goals
// already met are passed over: 12 cuts meet a target of 10, so the line names the second goal,
// with 1 of 4. The noun follows the number, as in 1 watermelon and 2 green apples.
TEST(EndText, TheLossNamesTheFirstGoalThatMetNoTarget) {
    goals::LevelGoals bombs = level(true, {14, -1, -1}, {2, -1, -1});
    // Kinds 14 and 111 are ceilings, so more stars demand fewer hits and the easiest target is the
    // largest number. Here 2 hits still pass and 5 fail against 2.
    bombs.cutGoalTargets[0] = {2, 1, 0};
    struct Case {
        goals::LevelGoals g;
        int score;
        std::array<int, 3> cut;
        int cutCount;
        std::array<int, 3> use;
        int useCount;
        std::string line;
    } cases[] = {
        {bombs, 40, {0, 0, 0}, 1, {}, 0, "Score 40: at least 100"},
        {bombs, 150, {5, 0, 0}, 1, {}, 0, "5 bomb hits: at most 2"},  // the ceiling's easiest target
        {bombs, 150, {2, 0, 0}, 1, {}, 0, ""},                        // a one-star game
        {level(false, {5, 7, -1}, {10, 4, -1}), 0, {12, 1, 0}, 2, {}, 0, "1 watermelon: at least 4"},
        {level(false, {0, -1, -1}, {3, -1, -1}), 0, {2, 0, 0}, 1, {}, 0, "2 green apples: at least 3"},
        {level(false, {100, 111, -1}, {2, 0, -1}), 0, {3, 1, 0}, 2, {}, 0, "1 touch below the edge: at most 0"},
        {level(false, {50, -1, -1}, {5, -1, -1}), 0, {0, 0, 0}, 1, {}, 0, "0 big-fruit hits: at least 5"},
        // A goal past the counts is not played, so it fails nothing.
        {level(false, {5, 6, -1}, {1, 9, -1}), 0, {1, 0, 0}, 1, {}, 0, ""},
        {level(false, {-1, -1, -1}, {-1, -1, -1}, {4, -1, -1}, 1),
         0,
         {},
         0,
         {0, 0, 0},
         1,
         "0 fruit rushes: at least 1"},
        {level(false, {-1, -1, -1}, {-1, -1, -1}, {1, -1, -1}, 2),
         0,
         {},
         0,
         {1, 0, 0},
         1,
         "1 use of the golden blade: at least 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endtext::failedGoal(c.g, c.score, c.cut, c.cutCount, c.use, c.useCount), c.line);
    }
}

// The hint needs exactly one star and a next level that is still closed. Level 3 with openLevel 3
// gets it, with openLevel 5 it does not. Level 8 is the last of a chapter, so there openChapters
// decides, and after chapter 3 nothing follows.
TEST(EndText, OneStarSaysWhatTwoWouldOpenWhileItIsStillClosed) {
    struct Case {
        int stars, chapter, level, openLevel, openChapters;
        std::string line;
    } cases[] = {
        {1, 1, 3, 3, 1, "2 stars open the next level"},
        {1, 1, 3, 5, 1, ""},  // a level played again: the next one is open
        {2, 1, 3, 3, 1, ""},
        {1, 2, 8, 8, 2, "2 stars open the next chapter"},
        {1, 2, 8, 8, 3, ""},
        {1, 3, 8, 8, 3, ""},  // nothing after the last level
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endtext::nextLevelHint(c.stars, c.chapter, c.level, c.openLevel, c.openChapters), c.line);
    }
}

namespace {
// A missing or differently typed child gives a marker text instead of a null access, so a failing
// check names the label it looked for.
std::string dialogLine(eng::Node* dialog, const char* name) {
    auto* label = dynamic_cast<eng::TextLabel*>(dialog->childByName(name));
    return label ? label->text() : "<no " + std::string(name) + ">";
}
// The texts come in child order, so the label added first is listed first. The name check leaves
// out the other nodes of the play layer.
std::vector<std::string> floatingPoints(GameScene* game) {
    std::vector<std::string> out;
    for (eng::Node* n : game->playLayer->children()) {
        if (n->name() != GameScene::kFloatingPointsName) continue;
        if (auto* label = dynamic_cast<eng::AtlasLabel*>(n)) out.push_back(label->text());
    }
    return out;
}
}  // namespace

TEST(EndText, TheDialogsShowTheirLines) {
    {
        GameTable table;  // 1-3: a score goal, at most two bombs
        GameScene* game = table.quiet(1, 3);
        // With no bombs hit the ceiling is met, so the score of 0 is the only goal left to name.
        game->setGameTime(-game->remainingTime);
        table.driver->advance(1.f);
        EXPECT_EQ(dialogLine(game->overLayer, "GO_Goal"), "Score 0: at least 100");
    }
    {
        GameTable table;
        GameScene* game = table.quiet(1, 3);
        // 150 lies between the one-star 100 and the 180 that already gives two, so the win dialog
        // has a reason to show the hint.
        game->setScoreNum(150);
        game->setGameTime(-game->remainingTime);
        table.driver->advance(1.f);
        ASSERT_TRUE(game->winLayer->visible());
        EXPECT_EQ(dialogLine(game->winLayer, "GW_Hint"), "2 stars open the next level");
    }
}

TEST(EndText, PointsFloatUpWhereTheyAreWonAndLostAndGo) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    table.place(1, {300, 200});
    // The stroke starts a little beside the fruit and then moves onto it, so that a movement does
    // the cutting.
    table.swipe({290, 190}, {{300, 200}});
    EXPECT_EQ(floatingPoints(game), std::vector<std::string>{"+2"});
    table.place(14, {500, 200});
    table.swipe({490, 190}, {{500, 200}});
    // The first label is still on show when the bomb takes ten points, so gains and losses float
    // side by side, each with its own sign.
    EXPECT_EQ(floatingPoints(game), (std::vector<std::string>{"+2", "-10"}));
    // Longer than a label lives, so both must have removed themselves by now.
    table.driver->advance(0.9f);
    EXPECT_TRUE(floatingPoints(game).empty());
}
