// The game scene as it is built: what it asks of the host and plays, the tree it makes, the
// goal panel for every mix of goals, the score, the counters, the back key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "support_game/fake_host.h"
#include "support_game/game_table.h"
#include "support_game/mirror_root.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using testing_support::GameTable;
using Kind = eng::Audio::Kind;

namespace {
// Keeps the order and the repeats of the calls but drops their arguments, so a test can compare
// the whole conversation with the host as one list; argsOf serves for the arguments.
std::vector<std::string> callNames(const FakeHost& host) {
    std::vector<std::string> out;
    for (const auto& c : host.calls()) out.push_back(c.name);
    return out;
}
}  // namespace

// Opens the same level with sound on and off. The host calls and the tree must be the same both
// times; only the lists of played files may differ, and with sound off both must be empty.
TEST(GameScene, BuildingTellsTheHostPlaysTheLevelMusicAndRegisters) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        // The setting goes into the store before open() builds the scene, because the music and
        // the opening effect are checked straight after building.
        GameTable table([&](eng::Store& s) { s.setBool("isHaveMusic", soundOn); });
        FakeHost host;
        // The host must exist and have its methods declared before open(), since the calls checked
        // below are made while the scene is being built.
        host.declareAll();
        GameScene* game = table.open(1, 6);
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(GameScene::isInGame);
        EXPECT_EQ(GameManager::getInstance()->getgGameScene(), game);
        // Compares the full sequence, so an added, lost or reordered call fails here. showAd and
        // getGGAD each appear twice, which is why argsOf("showAd") below holds two entries.
        EXPECT_EQ(callNames(host), (std::vector<std::string>{"showAd", "isIngame", "getGGAD", "getAdFreeTimeLimit",
                                                             "getGGAD", "showAd"}));
        EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>{{9}, {9}}));
        EXPECT_EQ(host.argsOf("isIngame"), (std::vector<std::vector<long long>>{{1}}));
        EXPECT_EQ(GameStage::played(Kind::Effect),
                  soundOn ? std::vector<std::string>{"startandexit.mp3"} : std::vector<std::string>{});
        EXPECT_EQ(GameStage::played(Kind::Music),
                  soundOn ? std::vector<std::string>{"bgmusic6.mp3"} : std::vector<std::string>{});
        // A freshly built scene is paused with the whole 30 s on the clock; nothing has called
        // table.start() yet.
        EXPECT_TRUE(game->isPaused);
        EXPECT_EQ(game->remainingTime, 30.f);
        EXPECT_EQ(game->fruitInterval, 1.0f);
        EXPECT_EQ(game->timeLabel->text(), "00:30");
        EXPECT_EQ(game->scoreLabel->text(), "0");

        // The tree: background, game layout, play layer, free-gift button, dialogs (hidden),
        // blade; drawn in that order.
        const auto& kids = game->children();
        // Only a lower bound, as the number of dialogs is left open. It also guards the fixed
        // indexes below; the blade is looked up with back() because it has to be drawn over
        // whatever lies between.
        ASSERT_GE(kids.size(), 6u);
        EXPECT_NE(dynamic_cast<eng::Sprite*>(kids[0]), nullptr);
        EXPECT_EQ(kids[2], game->playLayer);
        EXPECT_EQ(kids[3], game->freeGiftButton);
        EXPECT_FALSE(kids[4]->visible());
        EXPECT_EQ(kids.back(), game->blade);
        EXPECT_EQ(game->playLayer->size(), eng::Size(800.f, 480.f));
        EXPECT_EQ(game->blade->texture()->path().substr(game->blade->texture()->path().rfind('/') + 1), "blade_0.png");
    }
}

// The places depend on how many goals there are. One goal takes Task_1; two leave Task_1 hidden
// and fill Task_2 and Task_3, cuts before uses; three fill all the places. With three, the odd one
// out goes first: one cut and two uses give cut, use, use, while two cuts and one use give use,
// cut, cut. Within a kind the order of the level file is kept.
TEST(GameScene, TheGoalPanelShowsEachMixOfGoalsInItsPlaces) {
    struct Case {
        const char* goals;              // the "cuts" and "uses" members of the level
        const char* pictures[3];        // Task_1..Task_3: the picture shown, or null for hidden
        bool cutLabel[3], useLabel[3];  // which progress labels exist
    } cases[] = {
        {R"("cuts": [{"cutTypeId": 5, "cutNum": [1, 2, 3]}])", {"task_5.png", nullptr, nullptr}, {1, 0, 0}, {0, 0, 0}},
        {R"("uses": [{"useId": 4, "useNum": [0, 0, 1]}])", {"task_4.png", nullptr, nullptr}, {0, 0, 0}, {1, 0, 0}},
        {R"("cuts": [{"cutTypeId": 14, "cutNum": [2, 1, 0]}], "uses": [{"useId": 1, "useNum": [0, 0, 1]}])",
         {nullptr, "task_14.png", "task_1.png"},
         {1, 0, 0},
         {1, 0, 0}},
        {R"("cuts": [{"cutTypeId": 100, "cutNum": [1, 2, 3]}, {"cutTypeId": 111, "cutNum": [2, 1, 0]}])",
         {nullptr, "task_100.png", "task_111.png"},
         {1, 1, 0},
         {0, 0, 0}},
        {R"("uses": [{"useId": 1, "useNum": [0, 0, 1]}, {"useId": 2, "useNum": [0, 0, 1]}])",
         {nullptr, "task_1.png", "task_2.png"},
         {0, 0, 0},
         {1, 1, 0}},
        {R"("cuts": [{"cutTypeId": 3, "cutNum": [1, 2, 3]}], "uses": [{"useId": 1, "useNum": [0, 0, 1]},
            {"useId": 4, "useNum": [0, 0, 1]}])",
         {"task_3.png", "task_1.png", "task_4.png"},
         {1, 0, 0},
         {1, 1, 0}},
        {R"("cuts": [{"cutTypeId": 3, "cutNum": [1, 2, 3]}, {"cutTypeId": 14, "cutNum": [2, 1, 0]}],
            "uses": [{"useId": 4, "useNum": [0, 0, 1]}])",
         {"task_4.png", "task_3.png", "task_14.png"},
         {1, 1, 0},
         {1, 0, 0}},
        {R"("cuts": [{"cutTypeId": 0, "cutNum": [1, 2, 3]}, {"cutTypeId": 50, "cutNum": [1, 2, 3]},
            {"cutTypeId": 100, "cutNum": [1, 2, 3]}])",
         {"task_0.png", "task_50.png", "task_100.png"},
         {1, 1, 1},
         {0, 0, 0}},
        {R"("uses": [{"useId": 1, "useNum": [0, 0, 1]}, {"useId": 2, "useNum": [0, 0, 1]},
            {"useId": 4, "useNum": [0, 0, 1]}])",
         {"task_1.png", "task_2.png", "task_4.png"},
         {0, 0, 0},
         {1, 1, 1}},
        // Beyond the panel: four goals fill nothing; none fills nothing.
        {R"("cuts": [{"cutTypeId": 3, "cutNum": [1, 2, 3]}, {"cutTypeId": 14, "cutNum": [2, 1, 0]}],
            "uses": [{"useId": 4, "useNum": [0, 0, 1]}, {"useId": 1, "useNum": [0, 0, 1]}])",
         {nullptr, nullptr, nullptr},
         {0, 0, 0},
         {0, 0, 0}},
        {R"("score": [1, 2, 3])", {nullptr, nullptr, nullptr}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goals);
        GameTable table;
        // Level 3 of the chapter (it shows no help pages first).
        const std::string level = std::string(R"({"score": [10, 20, 30], )") + c.goals + "}";
        // The two empty objects stand for levels 1 and 2, so the level under test sits at array
        // index 2 and is the one open(1, 3) reads. The mirror has to be in place before that call.
        testing_support::MirrorRoot root({{"LevelData/1.json", "{\"leveldata\": [{}, {}, " + level + "]}"}});
        GameScene* game = table.open(1, 3);
        for (int place = 0; place < 3; ++place) {
            eng::ImageView* picture = game->taskImages[place];
            // The picture widgets exist for every mix and are merely hidden when unused, whereas
            // an unused progress label is a null pointer.
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->visible(), c.pictures[place] != nullptr) << "Task_" << place + 1;
            if (c.pictures[place]) {
                const std::string& file = picture->imageFile();
                EXPECT_EQ(file.substr(file.rfind('/') + 1), c.pictures[place]) << "Task_" << place + 1;
                EXPECT_EQ(picture->size(), eng::Size(64.f, 64.f));
            }
            // Labels are indexed by the goal's rank within its own kind, not by its place on the
            // panel. In the case of cut 14 with use 1, the pictures stand in Task_2 and Task_3,
            // yet the labels are cutGoalLabels[0] and useGoalLabels[0].
            EXPECT_EQ(game->cutGoalLabels[place] != nullptr, c.cutLabel[place]) << "cut label " << place;
            EXPECT_EQ(game->useGoalLabels[place] != nullptr, c.useLabel[place]) << "use label " << place;
        }
    }
}

TEST(GameScene, TheScoreNeverFallsBelowZeroAndTheCountersFollowTheStore) {
    GameTable table([](eng::Store& s) {
        s.setInt("shalouNum", 3);
        s.setInt("xgsyNum", -4);  // a damaged count plays as none
    });
    GameScene* game = table.quiet(1, 3);
    EXPECT_EQ(game->shalouLabel->text(), "3");
    EXPECT_EQ(game->xgsyLabel->text(), "0");
    // setScoreNum adds its argument to the score. The floor applies at each step: 4 - 10 is stored
    // as 0, not -6, so the later 7 shows "7" and not "1".
    game->setScoreNum(4);
    game->setScoreNum(-10);
    EXPECT_EQ(game->score, 0);
    EXPECT_EQ(game->scoreLabel->text(), "0");
    game->setScoreNum(7);
    EXPECT_EQ(game->scoreLabel->text(), "7");

    // A grant from the host during the game shows at once.
    GameManager::getInstance()->award(2, 1, 0);
    EXPECT_EQ(game->shalouLabel->text(), "5");
    EXPECT_EQ(game->xgsyLabel->text(), "1");
    EXPECT_EQ(game->shalouNum, 5);
}

// Walks the key through three states in order: before the start, running, and already paused. Only
// the second may open the pause layer.
TEST(GameScene, TheBackKeyPausesARunningGameOnly) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    table.driver->key(true);  // before the start: the game is paused already
    table.step();
    EXPECT_FALSE(game->pauseLayer->visible());
    table.start();
    // The other half of a key stroke: with false the running game goes on, and only the call with
    // true pauses it.
    table.driver->key(false);
    EXPECT_FALSE(game->isPaused);
    table.driver->key(true);
    table.step();
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->pauseLayer->visible());
    table.driver->advance(1.f);
    table.driver->key(true);  // a second release while paused does nothing
    EXPECT_TRUE(game->pauseLayer->visible());
}

// Covers a missing host and three sets of host answers. Without a host the button is there and
// shown; getGGAD of 0 leaves it out even with 5 free gifts; 2 with 5 gifts shows it; 1 with 0
// gifts creates it hidden.
TEST(GameScene, AdvertsBringTheFreeGiftButtonAndTheDoublingPicture) {
    struct Case {
        bool host;
        int ggad, freeGifts;
        bool button, buttonShown;
    } cases[] = {
        {false, 0, 0, true, true}, {true, 0, 5, false, false}, {true, 2, 5, true, true}, {true, 1, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.host) + " ggad " + std::to_string(c.ggad));
        GameTable table;
        // Left empty, it means the scene is built with no host at all, which differs from a host
        // that answers 0. The answers are set before open() because the scene asks for them while
        // it is built.
        std::optional<FakeHost> host;
        if (c.host) {
            host.emplace();
            host->declareAll();
            host->set("getGGAD", c.ggad);
            host->set("getAdFreeTimeLimit", c.freeGifts);
        }
        // Starts capturing before open(), as the message looked for below is written during
        // building.
        testing_support::LogCapture log;
        GameScene* game = table.open(2, 3);
        ASSERT_EQ(game->freeGiftButton != nullptr, c.button);
        auto* doubling = dynamic_cast<eng::Button*>(UIUtils::seekNodeByName(game->taskLayer, "Double_btn"));
        ASSERT_NE(doubling, nullptr);
        const std::string picture = doubling->normalTexture()->path();
        // The doubling picture follows whether the button exists, not whether it is visible: the
        // case with no free gifts left still gets it.
        EXPECT_EQ(picture.find("DoubScore") != std::string::npos, c.button);
        // The remaining checks dereference freeGiftButton, which is null in this case.
        if (!c.button) continue;
        EXPECT_EQ(game->freeGiftButton->tag(), GameScene::kFreeGiftTag);
        EXPECT_EQ(game->freeGiftButton->position(), eng::Vec2(game->equip1Button->positionX(), 330.f));
        EXPECT_EQ(game->freeGiftButton->visible(), c.buttonShown);
        EXPECT_EQ(log.contains("qudiao freegift"), !c.buttonShown);
        // It wiggles: 10, -20, 10 degrees, then rests half a second.
        table.driver->advance(0.05f);
        EXPECT_NEAR(game->freeGiftButton->rotation(), 10.f, 0.5f);
        table.driver->advance(0.1f);
        EXPECT_NEAR(game->freeGiftButton->rotation(), -10.f, 0.5f);
        table.driver->advance(0.3f);
        EXPECT_NEAR(game->freeGiftButton->rotation(), 0.f, 0.5f);
    }
}

// Opens level 2 of each chapter, so the differences seen come from the chapter alone. Chapter 3
// throws faster, every 0.91 s instead of every 1 s.
TEST(GameScene, ChaptersShowTheirBackgroundBannerAndPace) {
    for (int chapter : {1, 2, 3}) {
        SCOPED_TRACE(chapter);
        GameTable table;
        GameScene* game = table.open(chapter, 2);
        auto* background = dynamic_cast<eng::Sprite*>(game->children().front());
        ASSERT_NE(background, nullptr);
        EXPECT_NE(background->texture()->path().find("Bg_Game_" + std::to_string(chapter) + ".jpg"), std::string::npos);
        // The middle of the 800 x 480 screen.
        EXPECT_EQ(background->position(), eng::Vec2(400.f, 240.f));
        // The banner is looked up in the game layout, the second child of the scene, and must be
        // found in every chapter, since its visibility is read even where it is expected to be
        // hidden.
        EXPECT_EQ(UIUtils::seekNodeByName(game->children()[1], "Level2T")->visible(), chapter == 2);
        EXPECT_EQ(game->fruitInterval, chapter == 3 ? 0.91f : 1.0f);
        auto* prompt = dynamic_cast<eng::ImageView*>(UIUtils::seekNodeByName(game->taskLayer, "TaskImage"));
        // The chapter number is part of the path searched for, for example "3/GamePrompt_2.png",
        // so a prompt taken from another chapter's folder fails.
        EXPECT_NE(prompt->imageFile().find(std::to_string(chapter) + "/GamePrompt_2.png"), std::string::npos);
    }
}
