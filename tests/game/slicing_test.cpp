// Slicing through injected touch moves: the point test, halves, stains and points, bombs
// above and below the edge, the second blade, the big fruit; and the combo window.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "support_game/game_table.h"
#include "support_game/mirror_root.h"

using eng::Vec2;
using testing_support::GameStage;
using testing_support::GameTable;
using Kind = eng::Audio::Kind;

namespace {
// Counts the layer's direct children whose frame name starts with framePrefix; rfind(prefix, 0)
// only tries position 0, so it is a prefix test. FruitSprites are left out, so a whole fruit still
// flying is not mistaken for one of its pieces, and sprites without a frame are skipped.
int childrenOfKind(eng::Node* layer, const std::string& framePrefix) {
    int n = 0;
    for (eng::Node* c : layer->children()) {
        auto* s = dynamic_cast<eng::Sprite*>(c);
        if (s && !dynamic_cast<FruitSprite*>(c) && s->frame() && s->frame()->name().rfind(framePrefix, 0) == 0) ++n;
    }
    return n;
}
// Returns the first stain in child order, or nullptr when none is left. With several stains on the
// layer it says nothing about the others, so use it where at most one is expected.
eng::Sprite* stainOn(eng::Node* layer) {
    for (eng::Node* c : layer->children()) {
        auto* s = dynamic_cast<eng::Sprite*>(c);
        if (s && s->frame() && s->frame()->name().find("Fruit_Mark_") == 0) return s;
    }
    return nullptr;
}
}  // namespace

TEST(Slicing, AMoveOverAFruitSplitsItScoresItAndLeavesAStain) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    FruitSprite* kiwi = table.place(1, {300, 200});
    eng::Audio::get().clearRecords();

    table.driver->touchDown({300, 200});  // a touch that only begins slices nothing
    EXPECT_FALSE(kiwi->getIsCut());
    table.driver->touchMove({305, 205});
    EXPECT_TRUE(kiwi->getIsCut());
    // The raw pointer can still be read after the fruit has left its layer because the flying list
    // goes on holding a reference.
    EXPECT_EQ(kiwi->parent(), nullptr);
    EXPECT_EQ(game->flyingObjects.size(), 1u);  // it stays listed
    // A fruit scores its type plus one: type 1 gives 2.
    EXPECT_EQ(game->score, 2);
    EXPECT_EQ(game->comboCount, 1);
    EXPECT_EQ(childrenOfKind(game->playLayer, "Fruit_Hgl_"), 2);  // two halves
    eng::Sprite* stain = stainOn(game->playLayer);
    ASSERT_NE(stain, nullptr);
    EXPECT_EQ(stain->position(), Vec2(305, 205));
    EXPECT_EQ(stain->zOrder(), -101);
    const std::string mark = stain->frame()->name();
    EXPECT_TRUE(mark == "Fruit_Mark_Green_1.png" || mark == "Fruit_Mark_Green_2.png") << mark;
    auto effects = GameStage::played(Kind::Effect);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].substr(0, 7), "impact_");
    EXPECT_EQ(game->blade->position(), Vec2(305, 205));

    table.driver->touchMove({306, 206});  // sliced once only
    EXPECT_EQ(game->score, 2);
    table.driver->touchUp({306, 206});
    // The two advances bracket the stain's life: still there 2.9 s after the finger lifts, gone at
    // 3.1 s.
    table.driver->advance(2.9f);
    EXPECT_NE(stainOn(game->playLayer), nullptr);
    table.driver->advance(0.2f);
    EXPECT_EQ(stainOn(game->playLayer), nullptr);
}

TEST(Slicing, OneMoveSlicesEveryFruitUnderTheFinger) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    FruitSprite* a = table.place(0, {400, 240});
    FruitSprite* b = table.place(13, {420, 250});
    FruitSprite* far = table.place(5, {100, 100});
    // The move ends at (410, 245), midway between the fruits at (400, 240) and (420, 250), so one
    // event has to cut both. The fruit at (100, 100) shows that the point test is not simply
    // accepting everything.
    table.swipe({380, 240}, {{410, 245}}, false);
    EXPECT_TRUE(a->getIsCut());
    EXPECT_TRUE(b->getIsCut());
    EXPECT_FALSE(far->getIsCut());
    EXPECT_EQ(game->comboCount, 2);
    EXPECT_EQ(game->score, 1 + 14);
}

// The expected points are (type + 1) * factor, and with equip 1 that product times 1.2, rounded
// down. Type 2 doubled under equip 1 gives 3 * 2 * 1.2 = 7.2, so 7; rounding before the doubling
// would give 6. Type 13 gives 28 * 1.2 = 33.6, so 33. Equip 2 adds nothing: type 4 doubled stays
// at 10.
TEST(Slicing, PointsByKindBladeAndDoubling) {
    struct Case {
        int type, equip, factor, points;
    } cases[] = {{0, 0, 1, 1},  {2, 0, 2, 6},  {4, 2, 2, 10}, {0, 1, 2, 2},   {2, 1, 2, 7},  {4, 1, 1, 6},
                 {5, 1, 2, 14}, {8, 1, 2, 21}, {9, 1, 1, 12}, {13, 0, 2, 28}, {13, 1, 2, 33}};
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " equip " + std::to_string(c.equip) + " x" + std::to_string(c.factor));
        game->haveEquipId = c.equip;
        GameManager::getInstance()->setDoubleTemp(c.factor);
        // setScoreNum adds to the score, so passing the negated score brings it back to 0 and each
        // case reads only its own points.
        game->setScoreNum(-game->score);
        table.place(c.type, {600, 300});
        // The swipe begins beside the fruit and then moves onto it, because it is the move that
        // cuts, not the touch down.
        table.swipe({590, 300}, {{600, 300}});
        EXPECT_EQ(game->score, c.points);
    }
}

TEST(Slicing, BombsBelowTheEdgeOrUnderTheSecondBladeOnlyCount) {
    // Below the edge both blades must behave alike; the part for equip 2 further down then covers
    // a bomb above the edge.
    for (int equip : {0, 2}) {
        SCOPED_TRACE(equip);
        GameTable table;
        GameScene* game = table.quiet(1, 6);  // goals: below the edge (111) and bombs (14)
        ASSERT_EQ(game->cutGoalKinds[0], 111);
        ASSERT_EQ(game->cutGoalKinds[1], 14);
        game->haveEquipId = equip;
        game->setScoreNum(20);
        // A y of -10 lies under the screen's bottom edge at 0. Such a bomb advances only the goal
        // of kind 111, leaves the bomb goal and the score alone, and stays on its layer although
        // it is marked as cut.
        FruitSprite* low = table.place(14, {200, -10});
        table.swipe({150, 0}, {{200, -10}});
        EXPECT_TRUE(low->getIsCut());
        EXPECT_EQ(low->parent(), game->playLayer);
        EXPECT_EQ(game->cutGoalProgress[0], 1);
        EXPECT_EQ(game->cutGoalProgress[1], 0);
        EXPECT_EQ(game->score, 20);
        EXPECT_EQ(game->cutGoalLabels[0]->text(), "1");

        if (equip == 2) {
            FruitSprite* high = table.place(14, {500, 200});
            // Placed after the bomb at the same point, so it is reached only if the move event
            // carries on past the bomb. Its 2 points take the score from 20 to 22, which also
            // shows that the bomb cost nothing.
            FruitSprite* kiwi = table.place(1, {500, 200});
            table.swipe({450, 200}, {{500, 200}});
            EXPECT_TRUE(high->getIsCut());
            EXPECT_EQ(high->parent(), game->playLayer);  // harmless, flies on
            EXPECT_TRUE(kiwi->getIsCut());               // the event goes on
            EXPECT_EQ(game->cutGoalProgress[1], 1);
            EXPECT_EQ(game->score, 22);
        }
    }
}

TEST(Slicing, ABombCostsTenWipesTheScreenAndEndsTheMoveEvent) {
    GameTable table;
    GameScene* game = table.quiet(1, 6);
    // Fewer than the ten points a bomb costs, so the expected 0 shows that the score stops at zero
    // instead of falling to -4.
    game->setScoreNum(6);
    // Kept alive here: the wipe releases the list's references.
    eng::RefPtr<FruitSprite> elsewhere = table.place(3, {100, 400});
    eng::RefPtr<FruitSprite> bomb = table.place(14, {400, 240});
    eng::RefPtr<FruitSprite> behind = table.place(7, {400, 240});  // later in the list, under the same point
    // Taken before the swipe so that the flash can be recognised as the one child added to the
    // scene, and its removal checked at the end.
    const size_t childrenBefore = game->children().size();
    eng::Audio::get().clearRecords();
    table.swipe({380, 240}, {{400, 240}}, false);

    EXPECT_EQ(game->score, 0);
    EXPECT_TRUE(game->flyingObjects.empty());
    EXPECT_FALSE(game->isPaused);
    EXPECT_EQ(game->comboCount, 0);
    EXPECT_EQ(game->cutGoalProgress[1], 1);
    EXPECT_TRUE(bomb->getIsCut());
    // This fruit lies under the same point as the bomb but is wiped, not cut: the event stops at
    // the bomb before reaching it. Its points and a combo count would otherwise show up as well.
    EXPECT_FALSE(behind->getIsCut());
    for (FruitSprite* gone : {elsewhere.get(), bomb.get(), behind.get()}) EXPECT_EQ(gone->parent(), nullptr);
    EXPECT_EQ(childrenOfKind(game->playLayer, "Fruit_Xg_"), 0);  // no halves for the wiped
    // The whole list of effects is compared, so an impact sound from any fruit would fail here
    // too.
    EXPECT_EQ(GameStage::played(Kind::Effect), std::vector<std::string>{"zdbomb.mp3"});
    ASSERT_EQ(game->children().size(), childrenBefore + 1);
    eng::Node* flash = game->children().back();
    EXPECT_EQ(flash->name(), "WirthLayer");

    // The shake leaves the scene where it was; the flash fades out within a second.
    table.driver->advance(0.05f);
    // At 0.05 s the scene is displaced; by 0.45 s it must be back at 0, within float tolerance. A
    // rest offset left over from the shake would shift everything drawn afterwards.
    EXPECT_NE(game->positionX(), 0.f);
    table.driver->advance(0.4f);
    EXPECT_NEAR(game->positionX(), 0.f, 1e-3f);
    EXPECT_LT(flash->opacity(), 255);
    table.driver->advance(0.6f);
    // About 1.05 s after the bomb the flash layer has removed itself and the scene has its former
    // number of children.
    EXPECT_EQ(game->children().size(), childrenBefore);
}

// The shake moves the whole scene 50 units aside: the background and the flash reach that
// far past the screen's edges, so the strip the shake uncovers shows them, never black.
TEST(Slicing, TheBombsShakeUncoversArtNotBlack) {
    GameTable table;
    GameScene* game = table.quiet(1, 6);
    table.place(14, {400, 240});
    table.swipe({380, 240}, {{400, 240}}, false);
    eng::Node* flash = game->children().back();
    ASSERT_EQ(flash->name(), "WirthLayer");
    eng::Node* white = flash->childByName("FlashColor");
    ASSERT_NE(white, nullptr);
    // With the scene moved by 50 either way, the white must cover x from -50 to 850 in scene units
    // to fill a screen 800 wide at both extremes.
    EXPECT_LE(white->positionX(), -50.f);
    EXPECT_GE(white->positionX() + white->size().width, 850.f);
    flash->setVisible(false);          // the background alone
    for (float step : {0.1f, 0.2f}) {  // the scene at +50 after 0.1 s, at -50 after 0.3 s
        table.driver->advance(step);
        SCOPED_TRACE(game->positionX());
        ASSERT_NEAR(std::abs(game->positionX()), 50.f, 1.f);
        SDL_Surface* s = table.driver->renderFrame();
        // When the scene is moved right, the strip opens at the left edge; when it is moved left,
        // at the right edge. On a surface 800 pixels wide, x0 is 0 or 800 - 50 = 750. The loop
        // below reads only w / 20 = 40 columns, fewer than the 50 uncovered, so it does not run on
        // into the rest of the picture.
        const int x0 = game->positionX() > 0 ? 0 : s->w - s->w / 16;  // the uncovered strip (50 of 800)
        double sum = 0;
        int n = 0;
        for (int y = 0; y < s->h; y += 3) {
            for (int x = x0; x < x0 + s->w / 20; ++x) {
                Uint8 r, g, b;
                // pitch counts bytes per row and the pixels are read as 32-bit values, hence the
                // division by 4. Using the surface width instead would go wrong on rows with
                // padding.
                SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[size_t(y) * size_t(s->pitch / 4) + size_t(x)],
                           s->format, &r, &g, &b);
                sum += r + g + b;
                ++n;
            }
        }
        // Each sample sums three channels, 0 to 765, so the limit of 30 means an average of 10 per
        // channel: low enough for dark art, but out of reach for a black strip.
        EXPECT_GT(sum / n, 30.0) << "the shake shows black";
    }
}

TEST(Slicing, EveryTwelfthMoveOverTheBigFruitIsAStep) {
    GameTable table;
    GameScene* game = table.quiet(2, 1);
    ASSERT_EQ(game->cutGoalKinds[0], 50);
    // The big fruit is put in place by hand, as both the scene's bigFruit and a child of the play
    // layer.
    game->bigFruit = FruitSprite::createBigLZSprite();
    game->playLayer->addChild(game->bigFruit);
    table.driver->advance(1.f);
    table.driver->touchDown({350, 240});
    for (int move = 1; move <= 36; ++move) {
        // The finger alternates between 390 and 410, so each event brings a new position over the
        // fruit.
        table.driver->touchMove({move % 2 ? 390.f : 410.f, 240.f});
        // Integer division gives the steps due so far: 0 up to move 11, 1 at move 12, 3 at move
        // 36. Checking after every move catches a step that comes early as well as one that is
        // missed.
        const int steps = move / 12;
        ASSERT_EQ(game->cutGoalProgress[0], steps) << "move " << move;
        ASSERT_EQ(game->score, 10 * steps) << "move " << move;
    }
    table.driver->touchUp({410, 240});
    EXPECT_EQ(game->cutGoalLabels[0]->text(), "3");
    // Each step leaves one particle burst at z order -100. They are counted while all three are
    // still on the layer, as no time passes between the moves.
    int bursts = 0;
    for (eng::Node* c : game->playLayer->children()) {
        if (dynamic_cast<eng::ParticleSystem*>(c) && c->zOrder() == -100) ++bursts;
    }
    EXPECT_EQ(bursts, 3);
    EXPECT_EQ(game->bigFruit->parent(), game->playLayer);  // it never splits
}

TEST(Slicing, NothingIsSlicedWhileTheGameIsStopped) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    FruitSprite* fruit = table.place(2, {300, 300});
    game->stopActions();
    // Copied before the swipe. An unchanged blade position shows that the whole move is ignored,
    // not just the cutting.
    const Vec2 blade = game->blade->position();
    table.swipe({250, 300}, {{300, 300}});
    EXPECT_FALSE(fruit->getIsCut());
    EXPECT_EQ(game->blade->position(), blade);
}

TEST(Combos, FiveFruitsInATouchStillDownAtTheCheckMakeACombo) {
    GameTable table;
    GameScene* game = table.quiet(1, 7);  // a combo goal
    ASSERT_EQ(game->cutGoalKinds[0], 100);
    // Starts the check period from zero, so the advances below land on known sides of the next
    // check.
    game->comboTimer = 0.f;
    table.driver->touchDown({100, 100});
    for (int i = 0; i < 4; ++i) {
        table.place(i, {float(150 + 100 * i), 200});
        table.driver->touchMove({float(150 + 100 * i), 200});
    }
    table.driver->advance(1.02f);  // a check with four: nothing, the count stays
    // A check that finds fewer than five leaves the count standing, so the fifth fruit, cut after
    // it, completes the combo at the second check.
    EXPECT_EQ(game->comboCount, 4);
    EXPECT_EQ(game->cutGoalProgress[0], 0);
    table.place(6, {600, 300});
    table.driver->touchMove({600, 300});
    eng::Audio::get().clearRecords();
    table.driver->advance(1.02f);  // sixty steps of 1/60 s gather just under a second
    EXPECT_EQ(game->comboCount, 0);
    EXPECT_EQ(game->cutGoalProgress[0], 1);
    EXPECT_EQ(game->cutGoalLabels[0]->text(), "1");
    auto effects = GameStage::played(Kind::Effect);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].substr(0, 5), "combo");
    eng::RefPtr<eng::Sprite> picture;  // kept past its removal
    for (eng::Node* c : game->playLayer->children()) {
        auto* s = dynamic_cast<eng::Sprite*>(c);
        if (s && s->frame() && s->frame()->name().rfind("KeepCut_Count_", 0) == 0) picture = s;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->frame()->name(), "KeepCut_Count_5.png");
    EXPECT_EQ(picture->position(), Vec2(400, 240));
    EXPECT_EQ(picture->zOrder(), 100);
    table.driver->advance(1.15f);
    EXPECT_EQ(picture->parent(), nullptr);

    // Lifting the finger before the next check loses that touch's count.
    for (int i = 0; i < 6; ++i) {
        // The finger has been down since the start of the test, so these moves cut without a new
        // touchDown. Six fruits would be enough for a combo if the touch lasted until the check.
        table.place(i, {float(150 + 100 * i), 350});
        table.driver->touchMove({float(150 + 100 * i), 350});
    }
    table.driver->touchUp({650, 350});
    EXPECT_EQ(game->comboTimer, 0.f);
    table.driver->advance(1.1f);
    EXPECT_EQ(game->cutGoalProgress[0], 1);
}

// The picture's number is the count rounded down to a multiple of five and capped at 50: 9 shows
// 5, 12 shows 10, 49 shows 45 and 63 shows 50.
TEST(Combos, TheLevelOfTheComboPicksItsPicture) {
    struct Case {
        int count;
        const char* picture;
    } cases[] = {{5, "KeepCut_Count_5.png"},   {9, "KeepCut_Count_5.png"},   {12, "KeepCut_Count_10.png"},
                 {49, "KeepCut_Count_45.png"}, {50, "KeepCut_Count_50.png"}, {63, "KeepCut_Count_50.png"}};
    GameTable table;
    const std::string level = R"({"cuts": [{"cutTypeId": 100, "cutNum": [1, 2, 3]},
                                          {"cutTypeId": 100, "cutNum": [1, 2, 3]}]})";
    // The replaced level file has to be in place before quiet(1, 3) opens the level. The goals sit
    // in the third entry of leveldata because level 3 is the one opened.
    testing_support::MirrorRoot root({{"LevelData/1.json", "{\"leveldata\": [{}, {}, " + level + "]}"}});
    GameScene* game = table.quiet(1, 3);
    int shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        game->comboCount = c.count;
        game->countCutNum();
        ++shown;
        // The newest picture is the layer's last child. No time passes between the cases, so the
        // earlier pictures may still be there and taking the first match would read the wrong one.
        auto* picture = dynamic_cast<eng::Sprite*>(game->playLayer->children().back());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->frame()->name(), c.picture);
        // Both combo goals advance.
        EXPECT_EQ(game->cutGoalProgress[0], shown);
        EXPECT_EQ(game->cutGoalProgress[1], shown);
    }
}
