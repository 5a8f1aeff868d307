// The flying objects: their pictures and juice by kind, the three chapters' arcs, how a cut
// fruit falls apart, the bomb's fuse and the big fruit's entrance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "game/FruitSprite.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "support_game/game_table.h"

using eng::Vec2;
using testing_support::GameTable;

namespace {
// Maps a draw from 0 to 1 onto -1 to 1: 0 gives -1 and 0.5 gives 0. The arc test uses it to repeat
// the draws of a throw.
float draw() { return float(app::uniform01() * 2.0 - 1.0); }
// Looks at the direct parent only, which is enough because the tests add the sprite straight to
// the scene.
bool inTree(const eng::Node* n, const eng::Node* layer) { return n->parent() == layer; }
}  // namespace

// Checks the pictures that a later cut will ask for by name, so a fruit without its halves or
// marks is noticed here and not in the middle of a game.
TEST(FruitSprite, EveryKindHasItsPicturesAndJuice) {
    GameTable table;
    for (int type = 0; type < 14; ++type) {
        SCOPED_TRACE(type);
        // The sprite is never added to a scene, so this reference is what keeps it alive during
        // the checks.
        eng::RefPtr<FruitSprite> f(FruitSprite::createFruitSprite(type));
        ASSERT_TRUE(f);
        const std::string stem = FruitSprite::fruitNames[type];
        EXPECT_EQ(f->frame()->name(), stem + ".png");
        EXPECT_EQ(f->getType(), type);
        EXPECT_FALSE(f->getIsCut());
        // Five juice colours by type / 3: 12 and 13 share the fifth.
        const int group = type / 3;
        EXPECT_EQ(f->getParticleName(), FruitSprite::particleNames[group]);
        EXPECT_EQ(f->getMarkName(), FruitSprite::markNames[group]);
        for (const char* half : {"_Left.png", "_Right.png"}) {
            EXPECT_TRUE(eng::SpriteFrameCache::get().has(stem + half)) << stem + half;
        }
        for (const char* n : {"1.png", "2.png"}) {
            EXPECT_TRUE(eng::SpriteFrameCache::get().has(f->getMarkName() + n)) << f->getMarkName() + n;
        }
    }
    EXPECT_EQ(std::string(FruitSprite::particleNames[4]), "yellow.plist");
    // Only 0 to 13 are fruits. The bomb has type 14 but comes from its own factory, so here 14 is
    // refused with null just like -1.
    EXPECT_EQ(FruitSprite::createFruitSprite(14), nullptr);
    EXPECT_EQ(FruitSprite::createFruitSprite(-1), nullptr);

    eng::RefPtr<FruitSprite> bomb(FruitSprite::createBomSprite());
    EXPECT_EQ(bomb->getType(), 14);
    // A bomb leaves no juice and no mark, which is told by empty names.
    EXPECT_EQ(bomb->getParticleName(), "");
    EXPECT_EQ(bomb->getMarkName(), "");
    eng::RefPtr<FruitSprite> big(FruitSprite::createBigLZSprite());
    EXPECT_EQ(big->getType(), 50);
    EXPECT_EQ(big->getParticleName(), "red.plist");
    EXPECT_EQ(big->getMarkName(), "Fruit_Mark_Red_");
}

// Predicts each throw from its random seed and compares the flight with it. Chapters 1 and 3 end
// where they began, below or above the screen, after 2.5 s. Chapter 2 stops at mid height and then
// needs 2 s more to rise and fall out.
TEST(FruitSprite, EachChapterThrowsOnItsArc) {
    struct Case {
        int chapter;
        float y0;
        float endY;       // of the main curve, at 2.5 s
        float removedAt;  // seconds after launch
    } cases[] = {{1, -100.f, -100.f, 2.5f}, {2, -100.f, 240.f, 4.5f}, {3, 580.f, 580.f, 2.5f}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 77u, 4242u}) {
            SCOPED_TRACE("chapter " + std::to_string(c.chapter) + " seed " + std::to_string(seed));
            GameTable table;
            // The chapter has to be set before the sprite is created, because creation already
            // picks the arc and the starting position.
            GameManager::getInstance()->setBigLevelId(c.chapter);
            // The draws in the order the throw makes them: launch x, drift, height, spin.
            std::srand(seed);
            const float x0 = 400.f + 100.f * draw();
            const float dx = 150.f * draw();
            // The height is not checked, but its draw must still be taken; otherwise spin would
            // get the third number instead of the fourth.
            draw();
            const float spin = 360.f * draw();
            // The same seed again, so that the sprite draws the very numbers just predicted. Any
            // other draw in between would shift them all.
            std::srand(seed);
            eng::RefPtr<FruitSprite> f(FruitSprite::createFruitSprite(3));  // kept past its removal
            table.scene->addChild(f.get());
            EXPECT_EQ(f->position(), Vec2(x0, c.y0));
            EXPECT_GE(x0, 300.f);
            EXPECT_LT(x0, 500.f);

            table.driver->advance(2.5f, 1.f / 60.f);
            // The drift is subtracted twice over the whole curve: with x0 at 400 and dx at 75 the
            // fruit ends at 250.
            EXPECT_NEAR(f->positionX(), x0 - 2 * dx, 0.01f);
            EXPECT_NEAR(f->positionY(), c.endY, 0.01f);
            EXPECT_NEAR(f->rotation(), spin, 0.01f);
            // The 2.6 s limit separates the two kinds of arc: those of 2.5 s have just left the
            // scene, that of 4.5 s is still in it.
            EXPECT_EQ(inTree(f.get(), table.scene), c.removedAt > 2.6f);
            if (c.removedAt > 2.6f) {
                // Straight up towards 800 and down out of the bottom, keeping its angle.
                table.driver->advance(1.0f, 1.f / 60.f);
                EXPECT_NEAR(f->positionX(), x0 - 2 * dx, 0.01f);
                EXPECT_GT(f->positionY(), 240.f);
                table.driver->advance(1.0f, 1.f / 60.f);
                EXPECT_NEAR(f->positionY(), -100.f, 0.01f);
                EXPECT_NEAR(f->rotation(), spin, 0.01f);
                EXPECT_FALSE(inTree(f.get(), table.scene));
            }
        }
    }
}

// A cut adds three children to the layer in drawing order: the lower half, the juice, the upper
// half. Which half lies on top depends on the type, so the test picks left and right by type and
// then checks their pictures.
TEST(FruitSprite, ACutFruitFallsInTwoHalvesWithItsJuice) {
    for (int type : {5, 6}) {  // 6 has the left half drawn on top, 5 the right
        SCOPED_TRACE(type);
        GameTable table;
        eng::Layer* layer = eng::Layer::create();
        table.scene->addChild(layer);
        eng::RefPtr<FruitSprite> f(FruitSprite::createFruitSprite(type));
        // Ends the throw that creation started, which would otherwise move the fruit away from the
        // position set next.
        f->stopAllActions();
        f->setPosition(300.f, 200.f);
        f->setRotation(35.f);
        f->cut(layer);
        ASSERT_EQ(layer->children().size(), 3u);
        auto* first = dynamic_cast<eng::Sprite*>(layer->children()[0]);
        auto* juice = dynamic_cast<eng::ParticleSystem*>(layer->children()[1]);
        auto* last = dynamic_cast<eng::Sprite*>(layer->children()[2]);
        ASSERT_TRUE(first && juice && last);
        eng::Sprite* left = type == 6 ? last : first;
        eng::Sprite* right = type == 6 ? first : last;
        const std::string stem = FruitSprite::fruitNames[type];
        EXPECT_EQ(left->frame()->name(), stem + "_Left.png");
        EXPECT_EQ(right->frame()->name(), stem + "_Right.png");
        // The halves start 30 to either side of the fruit, along the x axis even though the fruit
        // is turned by 35 degrees.
        EXPECT_EQ(left->position(), Vec2(270.f, 200.f));
        EXPECT_EQ(right->position(), Vec2(330.f, 200.f));
        EXPECT_EQ(juice->position(), Vec2(300.f, 200.f));
        // A fresh system made from the fruit's own particle name gives the texture to compare
        // with.
        eng::RefPtr<eng::ParticleSystem> expected(eng::ParticleSystem::create(f->getParticleName()));
        EXPECT_EQ(juice->config().texture, expected->config().texture);

        // Held here to look at them after they leave the layer.
        eng::RefPtr<eng::Sprite> leftHeld(left), rightHeld(right);
        eng::RefPtr<eng::ParticleSystem> juiceHeld(juice);
        // The burst stays while a particle lives and goes with the last one (its particles
        // live 0.75 s at most); the halves stay for the whole fall.
        int steps = 0;
        // Goes frame by frame, since the exact moment the last particle dies is not fixed. If the
        // burst is empty after frame 45, the loop breaks with steps at 44.
        for (; steps < 59; ++steps) {
            table.driver->advance(1.f / 60.f, 1.f / 60.f);
            if (juice->particleCount() == 0) break;
            ASSERT_EQ(juice->parent(), layer);
        }
        EXPECT_EQ(juice->parent(), nullptr);
        // Fills up to 59 frames in all, as steps + 1 have already run: with steps at 44, 45 are
        // done and 14 follow. One frame short of a second, both halves must still be there.
        table.driver->advance(float(58 - steps) / 60.f, 1.f / 60.f);
        EXPECT_EQ(left->parent(), layer);
        EXPECT_EQ(right->parent(), layer);
        // The step that ends the fall, wholly below the bottom edge, takes the halves away.
        table.driver->advance(1.f / 60.f, 1.f / 60.f);
        // Over the one-second fall each half drifts 100 further outwards, from 270 to 170 and from
        // 330 to 430, without turning.
        EXPECT_EQ(left->position(), Vec2(170.f, -100.f));
        EXPECT_EQ(right->position(), Vec2(430.f, -100.f));
        for (eng::Sprite* half : {left, right}) {
            EXPECT_EQ(half->rotation(), 35.f);
            EXPECT_EQ(half->parent(), nullptr);
        }
        EXPECT_TRUE(layer->children().empty());
    }
}

TEST(FruitSprite, TheBombBurnsItsFuseAndTheBigFruitRisesToTheMiddle) {
    GameTable table;
    GameManager::getInstance()->setBigLevelId(1);
    FruitSprite* bomb = FruitSprite::createBomSprite();
    table.scene->addChild(bomb);
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        // The name is read before time moves on, so the samples fall at 0, 0.2, 0.4, 0.6 and 0.8
        // s. Four pictures of 0.2 s each make the fifth sample the first picture again.
        shown.push_back(bomb->frame()->name());
        table.driver->advance(0.2f, 1.f / 60.f);
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Fruit_Bmob_Jfzd_1.png", "Fruit_Bmob_Jfzd_2.png", "Fruit_Bmob_Jfzd_3.png",
                                        "Fruit_Bmob_Jfzd_4.png", "Fruit_Bmob_Jfzd_1.png"}));

    FruitSprite* big = FruitSprite::createBigLZSprite();
    table.scene->addChild(big);
    EXPECT_EQ(big->position(), Vec2(400.f, -100.f));
    EXPECT_EQ(big->scaleX(), 2.f);
    table.driver->advance(1.0f, 1.f / 60.f);
    // The big fruit climbs from -100 to 240 in one second and then stays: five more seconds do not
    // move it, unlike a thrown fruit.
    EXPECT_EQ(big->position(), Vec2(400.f, 240.f));
    table.driver->advance(5.0f, 1.f / 60.f);
    EXPECT_EQ(big->position(), Vec2(400.f, 240.f));
    // The argument counts from 0 but the picture names from 1, so 4 shows frame 5.
    big->changeDLZImage(4);
    EXPECT_EQ(big->frame()->name(), "Fruit_Lz_Frame_5.png");
}
