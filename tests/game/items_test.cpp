// The xgsy rush, the two blades and the HUD decorations that go with the items.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/renderer.h"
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
        EXPECT_EQ(game->throwMode, rules::ThrowMode::Rush);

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
        EXPECT_EQ(game->throwMode, rules::ThrowMode::Normal);
    }
}

// The rush at its busiest is the fullest screen of the game: fruits, halves, juice, stains, a
// combo picture, the heads and the blade over the HUD. It draws in six calls (background,
// HUD, the fruit sheet, the combo, the free-gift button, the blade), and drawing its
// pictures from the sheets they are packed into changes no pixel. (The heads are left out
// of the pictures compared: SDL's software renderer blends the mirrored one by another
// route when it comes from a sheet, which rounds a few of its edge pixels a step or two
// apart. OpenGL gives the very same pixels with the heads, as bench_busy_game checks. Both
// ways are drawn as quads: a packed picture has a tight mesh where its own file has none, and
// the software renderer samples triangles and quads a texel apart here and there; what the
// meshes change is measured by RendererPixels.MeshedFramesDrawThePixelsOfTheirQuads and
// bench_busy_game.)
TEST(Items, TheBusiestRushDrawsInSixCallsWithThePixelsOfThePicturesOwnFiles) {
    auto busy = [](bool packed, int& mostCalls) {
        eng::TextureCache::get().setPackedPicturesEnabled(packed);
        GameTable table([](eng::Store& s) { s.setInt("xgsyNum", 1); });
        eng::ParticleSystem::setSeedBase(1);
        GameScene* game = table.open(2, 2);
        table.start();
        game->useXGSY();
        // A finger kept down, moving every frame onto the first whole fruit in view.
        table.driver->touchDown({400, 0});
        mostCalls = 0;
        for (int frame = 0; frame < 150; ++frame) {
            for (const auto& o : game->flyingObjects) {
                const eng::Vec2 p = o->position();
                if (o->getIsCut() || !o->parent() || p.x < 30 || p.x > 770 || p.y < 30 || p.y > 450) continue;
                table.driver->touchMove(p);
                break;
            }
            table.step();
            mostCalls = std::max(mostCalls, table.driver->renderer().drawCalls());
        }
        EXPECT_GE(table.driver->renderer().quadsDrawn(), 250);
        game->leftHead->setVisible(false);
        game->rightHead->setVisible(false);
        table.driver->renderer().setMeshes(false);
        SDL_Surface* s = table.driver->renderFrame();
        const auto* px = static_cast<const Uint32*>(s->pixels);
        std::vector<Uint32> out(px, px + size_t(s->pitch / 4) * size_t(s->h));
        eng::TextureCache::get().setPackedPicturesEnabled(true);
        return out;
    };
    int packedCalls = 0, ownCalls = 0;
    const std::vector<Uint32> packed = busy(true, packedCalls), own = busy(false, ownCalls);
    EXPECT_LE(packedCalls, 6);
    EXPECT_GE(ownCalls, 30);
    ASSERT_EQ(packed.size(), own.size());
    size_t differing = 0;
    for (size_t i = 0; i < own.size(); ++i) differing += packed[i] != own[i];
    EXPECT_EQ(differing, 0u);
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
