// The xgsy rush, the two blades and the HUD decorations that go with the items.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "support_game/game_table.h"
#include "support_game/mirror_root.h"

using testing_support::GameStage;
using testing_support::GameTable;
using Kind = eng::Audio::Kind;

namespace {
std::string fileOf(const eng::Texture* t) { return t ? t->path().substr(t->path().rfind('/') + 1) : ""; }
}  // namespace

TEST(Items, TheRushThrowsEveryTenthOfASecondWithoutBombsAndTheHeadsPeekIn) {
    for (int chapter : {1, 3}) {
        SCOPED_TRACE(chapter);
        GameTable table([](eng::Store& s) { s.setInt("xgsyNum", 1); });
        GameScene* game = table.open(chapter, 3);
        table.start();
        const eng::Vec2 leftRest = game->leftHead->position(), rightRest = game->rightHead->position();
        eng::Audio::get().clearRecords();
        game->useXGSY();
        EXPECT_EQ(eng::Store::get().intValue("xgsyNum", -1), 0);
        EXPECT_EQ(game->xgsyLabel->text(), "0");
        EXPECT_EQ(GameStage::played(Kind::Effect), std::vector<std::string>{"xgsy.mp3"});
        EXPECT_EQ(game->fruitInterval, 0.1f);
        EXPECT_EQ(game->bombIntervalBase, 10000.f);

        const size_t before = game->flyingObjects.size();
        table.driver->advance(2.f);
        size_t bombs = 0;
        for (size_t i = before; i < game->flyingObjects.size(); ++i) {
            bombs += game->flyingObjects[i]->getType() == FruitSprite::kBombType;
        }
        EXPECT_EQ(bombs, 0u);
        EXPECT_GE(game->flyingObjects.size() - before, 30u);  // about 20 throws of two
        EXPECT_TRUE(game->leftHead->visible());
        EXPECT_EQ(game->leftHead->position(), leftRest + eng::Vec2(100, 100));
        EXPECT_EQ(game->rightHead->position(), rightRest + eng::Vec2(-100, 100));
        table.driver->advance(3.6f);  // the heads go home after 5.5 s
        EXPECT_FALSE(game->leftHead->visible());
        EXPECT_EQ(game->leftHead->position(), eng::Vec2(-45, -110));
        EXPECT_EQ(game->rightHead->position(), eng::Vec2(845, -110));
        EXPECT_EQ(game->fruitInterval, chapter == 3 ? 0.91f : 1.0f);
        EXPECT_EQ(game->bombIntervalBase, 1.0f);
    }
}

TEST(Items, PuttingOnABladeChangesTheTrailTheMarksAndIsCounted) {
    GameTable table([](eng::Store& s) {
        s.setBool("isHaveEquip1", true);
        s.setBool("isHaveEquip2", true);
    });
    const std::string level = R"({"uses": [{"useId": 1, "useNum": [0, 1, 2]}, {"useId": 2, "useNum": [0, 1, 2]}]})";
    testing_support::MirrorRoot root({{"LevelData/1.json", "{\"leveldata\": [{}, {}, " + level + "]}"}});
    GameScene* game = table.quiet(1, 3);
    EXPECT_FALSE(game->equipHaveMarks[0]->visible());
    EXPECT_FALSE(game->equipHaveMarks[1]->visible());

    table.tapNode(game->equip2Button);
    EXPECT_EQ(game->haveEquipId, 2);
    EXPECT_EQ(eng::Store::get().intValue("haveEquipId", -1), 2);
    EXPECT_EQ(fileOf(game->blade->texture()), "blade_2.png");
    EXPECT_EQ(game->children().back(), game->blade);
    EXPECT_TRUE(game->equipHaveMarks[1]->visible());
    EXPECT_FALSE(game->equipHaveMarks[0]->visible());
    EXPECT_EQ(game->useGoalProgress[1], 1);

    table.tapNode(game->equip1Button);
    table.tapNode(game->equip1Button);  // again: a new blade and one more use
    EXPECT_EQ(fileOf(game->blade->texture()), "blade_1.png");
    EXPECT_TRUE(game->equipHaveMarks[0]->visible());
    EXPECT_FALSE(game->equipHaveMarks[1]->visible());
    EXPECT_EQ(game->useGoalProgress[0], 2);
    EXPECT_EQ(game->useGoalLabels[0]->text(), "2");

    // The choice lasts into the next game.
    GameScene* next = table.open(1, 3);
    EXPECT_EQ(next->haveEquipId, 1);
    EXPECT_EQ(fileOf(next->blade->texture()), "blade_1.png");
    EXPECT_TRUE(next->equipHaveMarks[0]->visible());
}

TEST(Items, TheHudGlowsAndPromptsKeepGoingWhileTheGameIsStopped) {
    GameTable table;
    GameScene* game = table.open(1, 3);
    // The rush button's glow starts on its second picture and ends a cycle on the first.
    eng::Sprite* glow = nullptr;
    for (eng::Node* c : game->item2Button->children()) {
        if (auto* s = dynamic_cast<eng::Sprite*>(c)) glow = s;
    }
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->position(), game->itemEffects[1]->position());
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(glow->frame()->name());
        table.driver->advance(0.2f);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"bg_xgsy_2.png", "bg_xgsy_3.png", "bg_xgsy_4.png", "bg_xgsy_1.png",
                                                "bg_xgsy_2.png"}));
    EXPECT_TRUE(game->isPaused);  // before the start: the decorations still run

    // The blade prompt slides in from 150 to the left in 0.5 s, stays 5 s, fades, and waits
    // 2 s at the left point before it slides in again: 7.7 s a cycle (1 s of it gone here).
    eng::Node* tip = game->equipTips[0];
    const float home = tip->positionX();
    table.driver->advance(4.55f);  // fading out at its place
    EXPECT_LT(tip->opacity(), 255);
    EXPECT_EQ(tip->positionX(), home);
    table.driver->advance(0.45f);  // waiting at the left point, in view
    EXPECT_EQ(tip->opacity(), 255);
    EXPECT_EQ(tip->positionX(), home - 150.f);
    table.driver->advance(2.3f);  // in again
    EXPECT_EQ(tip->positionX(), home);
}
