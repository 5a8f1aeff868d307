// The clock and the end of a game: the labels and the warning music, the hourglass and the
// revive, the big fruit of chapter 2 level 1, the stars recorded and their animation.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/store.h"
#include "engine/text_label.h"
#include "support_game/fake_host.h"
#include "support_game/game_table.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using testing_support::GameTable;
using Kind = eng::Audio::Kind;

// Each case gets a fresh table, so no music or tint carries over. The warning needs the time to be
// both below 10 and above 0: exactly 10 stays white and silent, 9.99 is red, and -2 is white
// again. The label drops the fraction, so 0.4 reads 00:00 while still red, stops at 00:00 for
// negative time, and does not carry seconds into minutes, so 75 reads 00:75.
TEST(Clock, TheLabelTurnsRedAndTheMusicChangesUnderTenSeconds) {
    struct Case {
        float left;
        const char* label;
        bool red;
    } cases[] = {{29.5f, "00:29", false}, {10.f, "00:10", false}, {9.99f, "00:09", true},
                 {0.4f, "00:00", true},   {-2.f, "00:00", false}, {75.f, "00:75", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        GameTable table;
        GameScene* game = table.quiet(1, 3);
        game->timeBonusPending = true;  // so that running out does not end the game here
        eng::Audio::get().clearRecords();
        // setGameTime takes a change, not a new value, so the difference lands the clock on c.left
        // whatever time the level starts with.
        game->setGameTime(c.left - game->remainingTime);
        EXPECT_EQ(game->timeLabel->text(), c.label);
        EXPECT_EQ(game->timeLabel->tint() == eng::Color3::red(), c.red);
        EXPECT_EQ(GameStage::played(Kind::Music), c.left < 10.f && c.left > 0.f
                                                      ? std::vector<std::string>{"daojishi.mp3"}
                                                      : std::vector<std::string>{});
    }
    // Back above ten seconds and down again: the level music, then the warning once more.
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    // The first change takes the clock under ten seconds, and its music is cleared from the
    // records. Adding ten then lifts any positive rest to ten or more, and taking ten away returns
    // to the same spot, so both crossings are seen once.
    game->setGameTime(-21.f);
    eng::Audio::get().clearRecords();
    game->setGameTime(10.f);
    EXPECT_EQ(game->timeLabel->tint(), eng::Color3::white());
    game->setGameTime(-10.f);
    EXPECT_EQ(GameStage::played(Kind::Music), (std::vector<std::string>{"bgmusic3.mp3", "daojishi.mp3"}));
}

// The hourglass is spent at once, but its ten seconds are credited only when the flying label
// arrives, about 1.3 s later. Until then timeBonusPending keeps a clock at zero or below from
// ending the game.
TEST(Clock, TheHourglassAddsTenSecondsAndHoldsTheEndWhileUnderWay) {
    GameTable table([](eng::Store& s) { s.setInt("shalouNum", 2); });
    GameScene* game = table.quiet(1, 3);
    // Half a second is less than one clock step, so the clock is sure to run out while the label
    // is still in flight.
    game->remainingTime = 0.5f;
    game->useSHALOU();
    EXPECT_EQ(game->shalouNum, 1);
    // The count is stored when the hourglass is used, not when the time arrives. The default of -1
    // would show up if the key were missing.
    EXPECT_EQ(eng::Store::get().intValue("shalouNum", -1), 1);
    EXPECT_EQ(game->shalouLabel->text(), "1");
    // useSHALOU adds its label as the last child of the play layer. The reference keeps the label
    // alive after the layer drops it, so that its parent can still be asked for below.
    eng::RefPtr<eng::Node> label(game->playLayer->children().back());
    ASSERT_NE(dynamic_cast<eng::TextLabel*>(label.get()), nullptr);
    EXPECT_EQ(label->position(), eng::Vec2(400, 240));

    table.driver->advance(1.1f);  // the clock runs out, but the game goes on
    EXPECT_LE(game->remainingTime, 0.f);
    EXPECT_EQ(game->timeLabel->text(), "00:00");
    EXPECT_FALSE(game->isPaused);
    table.driver->advance(0.18f);
    EXPECT_NEAR(label->positionX(), 770.f, 20.f);  // up in the top right corner
    EXPECT_NEAR(label->positionY(), 450.f, 20.f);
    table.driver->advance(0.05f);
    EXPECT_EQ(label->parent(), nullptr);
    // The clock goes down in steps of one second, and one step falls within these 1.33 s: 0.5 - 1
    // + 10 = 9.5. The pass through negative time is kept in the sum, not rounded up to zero.
    EXPECT_NEAR(game->remainingTime, 0.5f - 1.f + 10.f, 0.05f);
    EXPECT_FALSE(game->timeBonusPending);
    EXPECT_FALSE(game->isPaused);
}

// The hold has to last until the last bonus in flight has landed. The first hourglass is used at 0
// s and lands at about 1.3 s, the second is used at 1 s and lands at about 2.3 s.
TEST(Clock, SeveralHourglassesHoldTheEndUntilTheLastHasArrived) {
    GameTable table([](eng::Store& s) { s.setInt("shalouNum", 2); });
    GameScene* game = table.quiet(1, 3);
    game->useSHALOU();
    table.driver->advance(1.f);
    game->useSHALOU();
    table.driver->advance(0.4f);  // the first has arrived
    // At 1.4 s one label has landed and one is still flying, so a hold that ended with the first
    // arrival would fail here.
    EXPECT_TRUE(game->timeBonusPending);
    game->remainingTime = 0.3f;  // the clock about to run out before the second arrives
    // This reaches 2.1 s. The clock step at about 2 s takes 0.3 to -0.7, and only the second
    // hourglass keeps the game from ending.
    table.driver->advance(0.7f);
    EXPECT_FALSE(game->isPaused) << "the game ended with ten paid seconds still on their way";
    table.driver->advance(0.3f);
    EXPECT_FALSE(game->timeBonusPending);
    // The second bonus brings -0.7 to about 9.3.
    EXPECT_GT(game->remainingTime, 8.f);
    EXPECT_EQ(eng::Store::get().intValue("shalouNum", -1), 0);
}

// Each case ends level 1-3 with a given score and follows everything the end sets off: log line,
// ad call, sounds, dialog, stored progress and star animation. 99 points miss the first star, 100
// earn one, 180 two and 470 three. Level 4 opens from two stars on.
TEST(GameEnd, TheGoalsDecideTheStarsTheDialogAndWhatIsStored) {
    struct Case {
        int level, score, stars;
        const char* open;  // "penLevelId_" afterwards, or null for missing
    } cases[] = {{3, 99, 0, nullptr}, {3, 100, 1, nullptr}, {3, 180, 2, "4"}, {3, 470, 3, "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        GameTable table([](eng::Store& s) { s.setInt("penLevelId_", 3); });
        FakeHost host;
        host.declareAll();
        host.set("getGGAD", 1);
        testing_support::LogCapture log;
        GameScene* game = table.quiet(1, c.level);
        // Set to a value other than 1, so that the check below proves the end of the game puts it
        // back.
        GameManager::getInstance()->setDoubleTemp(2);
        game->setScoreNum(c.score);
        host.clearCalls();
        eng::Audio::get().clearRecords();
        // Taken just before the end, so that only the writes caused by the end are counted.
        const long writes = eng::Store::get().fileWrites();
        // Taking away exactly what is left brings the clock to zero, and with no bonus pending
        // that ends the game within this call. The checks up to the animation therefore need no
        // time to pass.
        game->setGameTime(-game->remainingTime);

        EXPECT_TRUE(log.contains("game over: chapter 1 level 3 score " + std::to_string(c.score) + " stars " +
                                 std::to_string(c.stars)));
        EXPECT_TRUE(game->isPaused);
        EXPECT_EQ(GameManager::getInstance()->getDoubleTemp(), 1);
        EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>{{8}}));
        auto effects = GameStage::played(Kind::Effect);
        ASSERT_GE(effects.size(), 2u);
        EXPECT_EQ(effects[0], "gameover.mp3");
        EXPECT_EQ(effects[1], "btnclick.mp3");  // the dialog opens
        // One star is enough for the win dialog; only a game without stars shows the other one.
        eng::Node* dialog = c.stars ? game->winLayer : game->overLayer;
        EXPECT_TRUE(dialog->visible());
        EXPECT_FALSE((c.stars ? game->overLayer : game->winLayer)->visible());
        auto* label = dynamic_cast<eng::AtlasLabel*>(dialog->childByName(c.stars ? "GW_Score" : "GO_Score_TA"));
        EXPECT_EQ(label->text(), std::to_string(c.score));
        eng::Store& store = eng::Store::get();
        EXPECT_EQ(store.intValue("Star_1_3", 0), c.stars);
        EXPECT_EQ(store.intValue("penLevelId_", 0), c.open ? std::stoi(c.open) : 3);
        // The score factor, the stars and what they open reach the disk in one replacement.
        EXPECT_EQ(store.fileWrites(), writes + 1);
        // A second store opened on the same directory reads what is on disk, so equal dumps mean
        // that nothing is left only in memory.
        EXPECT_EQ(eng::Store(store.directory()).dump(), store.dump());

        // The star animation: the second star grows in 1 s, the third after a second.
        table.driver->advance(0.12f);
        eng::Node* second = game->winLayer->childByName("Star_2");
        eng::Node* third = game->winLayer->childByName("Star_3");
        EXPECT_EQ(second->visible(), c.stars >= 2);
        EXPECT_EQ(third->visible(), c.stars == 3);
        // 1.72 s after the end both stars have finished growing, so their scale must be exactly 1.
        table.driver->advance(1.6f);
        if (c.stars >= 2) {
            EXPECT_EQ(second->scaleX(), 1.f);
        }
        if (c.stars == 3) {
            EXPECT_EQ(third->scaleX(), 1.f);
        }
        std::vector<std::string> stars;
        for (const std::string& e : GameStage::played(Kind::Effect)) {
            if (e.rfind("star", 0) == 0) stars.push_back(e);
        }
        // Indexed by the number of stars. A three-star game plays star2 and star3 but not star1,
        // and a one-star game plays no star sound.
        const std::vector<std::string> starSounds[4] = {{}, {}, {"star1.mp3"}, {"star2.mp3", "star3.mp3"}};
        EXPECT_EQ(stars, starSounds[c.stars]);
    }
}

// The tap spends the one revive in the store, and the clock goes from zero to 30 s. The game runs
// again at once, while the dialog takes up to 0.2 s more to disappear.
TEST(GameEnd, AReviveGivesThirtySecondsOnce) {
    GameTable table([](eng::Store& s) { s.setInt("fuhuoNum", 1); });
    GameScene* game = table.quiet(1, 3);
    game->setGameTime(-game->remainingTime);
    ASSERT_TRUE(game->overLayer->visible());
    table.driver->advance(1.f);

    table.tapNode(UIUtils::seekNodeByName(game->overLayer, "GO_Return_Btn"));
    EXPECT_EQ(eng::Store::get().intValue("fuhuoNum", -1), 0);
    EXPECT_FALSE(game->isPaused);
    EXPECT_NEAR(game->remainingTime, 30.f, 0.1f);
    EXPECT_EQ(game->timeLabel->text(), "00:30");
    table.driver->advance(0.2f);
    EXPECT_FALSE(game->overLayer->visible());

    // The second end: no revive left, the button does nothing and the dialog stays.
    game->setGameTime(-game->remainingTime);
    table.driver->advance(1.f);
    table.tapNode(UIUtils::seekNodeByName(game->overLayer, "GO_Return_Btn"));
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->overLayer->visible());
}

TEST(BigFruit, ChapterTwoLevelOneBringsItForTenSecondsWithoutThrows) {
    GameTable table;
    GameScene* game = table.open(2, 1);
    table.start();
    game->remainingTime = 11.f;
    // With the step timer at zero the next clock step comes a full second later: nothing at 0.9 s,
    // and at 1.1 s the clock has gone from 11 to 10 and the fruit is there.
    game->clockTimer = 0.f;
    table.driver->advance(0.9f);
    EXPECT_EQ(game->bigFruit, nullptr);
    table.driver->advance(0.2f);  // the clock step that leaves 10 s
    ASSERT_NE(game->bigFruit, nullptr);
    EXPECT_TRUE(game->bigFruitShown);
    // Intervals this long, together with the stopped throw mode, keep other objects from being
    // thrown while the big fruit is on show.
    EXPECT_EQ(game->fruitInterval, 10000.f);
    EXPECT_EQ(game->bombIntervalBase, 10000.f);
    EXPECT_EQ(game->throwMode, rules::ThrowMode::Stopped);
    // Holds the fruit past its removal, so that its parent can be checked after the game has let
    // go of it.
    eng::RefPtr<FruitSprite> big(game->bigFruit);
    EXPECT_EQ(big->parent(), game->playLayer);
    const size_t thrown = game->flyingObjects.size();

    // It leaves ten seconds after it came, though the game ends meanwhile.
    game->remainingTime = 3.f;
    // The fruit came at about 1.0 s, so this stops some 9.6 s into its stay and the next advance
    // passes ten. The clock has only three steps left, so the game is already over, yet the
    // fruit's own time runs on.
    table.driver->advance(9.5f);
    EXPECT_TRUE(game->isPaused);
    EXPECT_NE(game->bigFruit, nullptr);
    EXPECT_EQ(game->flyingObjects.size(), thrown);
    table.driver->advance(0.5f);
    EXPECT_EQ(game->bigFruit, nullptr);
    EXPECT_EQ(big->parent(), nullptr);
    // The normal intervals and throw mode come back with the fruit's leaving, even though the game
    // has ended.
    EXPECT_EQ(game->fruitInterval, 1.0f);
    EXPECT_EQ(game->bombIntervalBase, 1.0f);
    EXPECT_EQ(game->throwMode, rules::ThrowMode::Normal);
}
