// The frame loop's four timers and their edges, start and pause, and the 0.05 s poll that
// acts on the host's pause request, the advert doubling and the message dialog.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "support_game/fake_host.h"
#include "support_game/game_table.h"
#include "ui/Toast.h"

using testing_support::FakeHost;
using testing_support::GameTable;

namespace {
// Comparing two booleans lets one loop serve both counts: an entry adds one when its being a bomb
// agrees with the flag. With false, whatever is not of the bomb type counts as a fruit.
int countOf(const GameScene* game, bool bombs) {
    int n = 0;
    for (const auto& o : game->flyingObjects) n += (o->getType() == FruitSprite::kBombType) == bombs;
    return n;
}
// Gives the four timers a known origin, so that afterwards they hold just the time a test feeds
// in. The remaining time and the combo count are left as they were.
void zeroTimers(GameScene* game) { game->fruitTimer = game->bombTimer = game->clockTimer = game->comboTimer = 0.f; }
}  // namespace

TEST(GameLoop, ALongFrameFiresEachTimerOnceWithoutCatchingUp) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.start();
    zeroTimers(game);
    game->comboCount = 7;  // a swipe under way: the check must run once
    const size_t before = game->flyingObjects.size();
    // One frame of 1.5 s passes the one-second mark of the fruit, clock and combo timers. The
    // clock takes off the whole 1.5 s (30 to 28.5), and the timers go back to 0 rather than keep
    // the half second. The bomb timer is short of its own mark, so it just holds 1.5.
    game->update(1.5f);
    EXPECT_FLOAT_EQ(game->remainingTime, 28.5f);
    EXPECT_EQ(game->flyingObjects.size(), before + 2);
    EXPECT_EQ(game->comboCount, 0);
    EXPECT_EQ(game->clockTimer, 0.f);
    EXPECT_EQ(game->fruitTimer, 0.f);
    EXPECT_EQ(game->comboTimer, 0.f);
    EXPECT_FLOAT_EQ(game->bombTimer, 1.5f);
}

TEST(GameLoop, ABombComesOnlyOnceItsTimerIsPastFourIntervals) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.start();
    zeroTimers(game);
    // Steps of 0.5 add up without rounding, so the timer can be compared exactly. The mark itself
    // brings no bomb; the ninth step, to 4.5, does.
    for (int i = 0; i < 8; ++i) game->update(0.5f);  // exactly 4.0 s
    EXPECT_EQ(countOf(game, true), 0);
    EXPECT_EQ(game->bombTimer, 4.0f);
    game->update(0.5f);
    EXPECT_EQ(countOf(game, true), 1);
    EXPECT_EQ(game->bombTimer, 0.f);
    EXPECT_EQ(game->flyingObjects.back()->parent(), game->playLayer);
}

TEST(GameLoop, WithoutThrowsTheClockAndTheComboCheckGoOn) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.start();
    zeroTimers(game);
    // Both intervals lie far beyond the five seconds played, which leaves the clock and the combo
    // check as the only timers that can fire.
    game->fruitInterval = 10000.f;
    game->bombIntervalBase = 10000.f;
    const size_t before = game->flyingObjects.size();
    for (int i = 0; i < 5; ++i) game->update(1.0f);
    EXPECT_EQ(game->flyingObjects.size(), before);
    EXPECT_FLOAT_EQ(game->remainingTime, 25.f);
    EXPECT_EQ(game->timeLabel->text(), "00:25");
}

TEST(GameLoop, PausingKeepsEveryTimerAndFreezesThePlayLayer) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.start();
    table.driver->advance(1.5f);
    ASSERT_FALSE(game->flyingObjects.empty());
    FruitSprite* flying = game->flyingObjects.front().get();
    const float fruit = game->fruitTimer, bomb = game->bombTimer, clock = game->clockTimer, time = game->remainingTime;
    game->pauseGame();
    // Read after the pause, so the comparison covers paused time only. The driver then runs three
    // more seconds of frames, enough for several throws if the timers still counted.
    const eng::Vec2 where = flying->position();
    table.driver->advance(3.f);
    EXPECT_EQ(game->fruitTimer, fruit);
    EXPECT_EQ(game->bombTimer, bomb);
    EXPECT_EQ(game->clockTimer, clock);
    EXPECT_EQ(game->remainingTime, time);
    EXPECT_EQ(flying->position(), where);
    EXPECT_TRUE(game->pauseLayer->visible());

    game->resumeGame();
    table.step();
    // A single frame on top of the kept value shows that the clock timer carries on from where it
    // stopped instead of starting over.
    EXPECT_FLOAT_EQ(game->clockTimer, clock + 1.f / 60.f);
    EXPECT_NE(flying->position(), where);
    table.driver->advance(0.2f);
    EXPECT_FALSE(game->pauseLayer->visible());
}

TEST(GameLoop, EveryThrowAddsTwoFruitsAndEveryBombOneToTheList) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.start();
    table.driver->advance(8.5f);
    // At 60 frames a second a timer of 1 s passes on every 61st frame.
    const int throws = int(game->flyingObjects.size()) - countOf(game, true);
    // The count holds fruits, two to a throw. An odd one would vanish in the halving below, so it
    // is ruled out first.
    EXPECT_EQ(throws % 2, 0);
    EXPECT_EQ(throws / 2, 8);
    EXPECT_EQ(countOf(game, true), 2);
}

TEST(GamePoll, TheHostsPauseRequestPausesARunningGameOnce) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    // Not started yet: only the flag goes.
    GameScene::mustPauseGame = true;
    // Long enough for a 0.05 s poll. The request is used up even though nothing can be paused yet,
    // so it does not wait for the start.
    table.driver->advance(0.1f);
    EXPECT_FALSE(GameScene::mustPauseGame);
    EXPECT_FALSE(game->pauseLayer->visible());

    table.start();
    GameScene::mustPauseGame = true;
    table.driver->advance(0.06f);
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->pauseLayer->visible());
    EXPECT_FALSE(GameScene::mustPauseGame);
    // Forgets the sounds of the first pause; any effect recorded from here on would come from the
    // second request.
    eng::Audio::get().clearRecords();
    GameScene::mustPauseGame = true;  // again while paused: no second dialog
    table.driver->advance(0.06f);
    EXPECT_FALSE(GameScene::mustPauseGame);
    EXPECT_TRUE(testing_support::GameStage::played(eng::Audio::Kind::Effect).empty());
}

TEST(GamePoll, TheDoublingGrantClosesTheGoalsAndStartsWithScoreTimesTwo) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.driver->advance(1.f);
    ASSERT_TRUE(game->taskLayer->visible());
    // The code works as a one-shot message: the poll reads it, acts on it and puts it back to 0.
    GameManager::getInstance()->dealButton = GameScene::kDoublingGranted;
    table.driver->advance(0.06f);
    EXPECT_EQ(GameManager::getInstance()->dealButton, 0);
    EXPECT_EQ(GameManager::getInstance()->getDoubleTemp(), 2);
    EXPECT_FALSE(game->isPaused);
    table.driver->advance(0.2f);
    EXPECT_FALSE(game->taskLayer->visible());
    EXPECT_GT(game->clockTimer, 0.f);  // the clock runs
}

TEST(GamePoll, ALevelWithAMessageStartsOnlyWhenItIsClosed) {
    GameTable table;
    GameScene* game = table.open(1, 4);
    table.driver->advance(1.f);
    table.tapNode(UIUtils::seekNodeByName(game->taskLayer, "Start_btn"));
    Toast* message = nullptr;
    for (eng::Node* c : game->children()) {
        if (auto* t = dynamic_cast<Toast*>(c)) message = t;
    }
    ASSERT_NE(message, nullptr);
    // Two seconds would show on the clock if the game were already running behind the message.
    table.driver->advance(2.f);
    EXPECT_TRUE(game->isPaused);
    EXPECT_EQ(game->remainingTime, 30.f);

    // Press, then release: two closings, one start.
    eng::Node* button = message->children().back();
    table.tapNode(button);
    table.driver->advance(0.35f);
    for (eng::Node* c : game->children()) EXPECT_EQ(dynamic_cast<Toast*>(c), nullptr);
    EXPECT_FALSE(game->isPaused);
    EXPECT_EQ(GameManager::getInstance()->dealButton, 0);
    // The clock moves in one-second steps, so the wait must be longer than one.
    table.driver->advance(1.1f);
    EXPECT_LT(game->remainingTime, 30.f);
}

TEST(GamePoll, ACodeLeftByAnEarlierSceneDoesNotStartTheNextGame) {
    GameTable table;
    // Set before the scene opens, to stand for a leftover. Half a second spans several polls, yet
    // the factor must stay 1.
    GameManager::getInstance()->dealButton = GameScene::kDoublingGranted;
    GameScene* game = table.open(1, 2);  // help page 5 first
    table.driver->advance(0.5f);
    EXPECT_TRUE(game->isPaused);
    EXPECT_EQ(GameManager::getInstance()->getDoubleTemp(), 1);
}

// At 60 frames a second every one-second step comes on the 60th frame: the clock shows 00:29
// one second after the start and the game ends thirty seconds after it, to the frame; the
// combo check and the throws keep the same beat.
TEST(GameLoop, SixtyFramesAreOneSecondForTheClockTheComboCheckAndTheThrows) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.start();
    game->remainingTime = 30.f;
    zeroTimers(game);
    game->comboCount = 5;
    const size_t thrown = game->flyingObjects.size();
    table.steps(59);
    EXPECT_EQ(game->timeLabel->text(), "00:30");
    EXPECT_EQ(game->comboCount, 5);
    EXPECT_EQ(game->flyingObjects.size(), thrown);
    table.step();
    EXPECT_EQ(game->timeLabel->text(), "00:29");
    // Compared exactly: sixty frames must take off one whole second, with no rounding error left
    // from adding up sixtieths.
    EXPECT_EQ(game->remainingTime, 29.f);
    EXPECT_EQ(game->comboCount, 0);
    EXPECT_EQ(game->flyingObjects.size(), thrown + 2);

    // Every second is shown, each for sixty frames, and the game ends on frame 1800.
    for (int s = 28; s >= 1; --s) {
        table.steps(60);
        ASSERT_EQ(game->timeLabel->text(), (s < 10 ? "00:0" : "00:") + std::to_string(s));
    }
    // 60 frames to reach 00:29 and 28 times 60 to reach 00:01 make 1740; these 59 lead to frame
    // 1799, the last one still in play.
    table.steps(59);
    EXPECT_FALSE(game->isPaused);
    EXPECT_EQ(game->timeLabel->text(), "00:01");
    table.step();
    EXPECT_TRUE(game->isPaused);
    EXPECT_EQ(game->timeLabel->text(), "00:00");
    EXPECT_EQ(game->remainingTime, 0.f);
}
