/*
 * Drives GameManager through its getters, setters, awards and free rewards and checks what it
 * keeps in memory, what it writes to the store and what it passes to a running game scene. The
 * tests act on the manager from gm() and compare its getters with store(), the live store, and
 * onDisk(), a second store opened on the same folder once pending writes are done. relaunch()
 * rereads the folder and resets the manager, so a value that survives it must have come from the
 * saved file. The later tests cover grants that touch several keys, the about dialog and the
 * registered scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/store.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "state/state_fixture.h"

using testing_support::StateTest;

namespace {
// The game scene's store-facing part, as the store sees it.
class StubScene : public GameScene {
public:
    // Allocated on the heap because its life is ended through release(), as the last test does.
    static StubScene* make() { return new StubScene(); }
};
}  // namespace

using GameManagerTest = StateTest;

TEST_F(GameManagerTest, EmptyStoreGivesTheNewPlayerDefaults) {
    GameManager* g = gm();
    // These starting counts of 1, 1 and 0 are the base of the reward tests below, which expect for
    // instance 1 + c.shalou but plain c.fuhuo.
    EXPECT_EQ(g->getShalouNum(), 1);
    EXPECT_EQ(g->getXgsyNum(), 1);
    EXPECT_EQ(g->getFuhuoNum(), 0);
    EXPECT_EQ(g->getHaveEquipId(), 0);
    EXPECT_TRUE(g->getIsHaveMusic());
    EXPECT_FALSE(g->getIsHaveEquip1());
    EXPECT_FALSE(g->getIsHaveEquip2());
    EXPECT_TRUE(g->getIsFirstGame());
    EXPECT_TRUE(g->getIsFirstLevel_1());
    EXPECT_TRUE(g->getIsFirstLevel_2());
    EXPECT_EQ(g->getDoubleTemp(), 1);
    EXPECT_EQ(g->dealButton, 0);
    EXPECT_EQ(g->getLevelId(), 0);
    EXPECT_EQ(g->getBigLevelId(), 0);
    EXPECT_EQ(g->getgGameScene(), nullptr);
    EXPECT_FALSE(g->aboutLayer);
    // Reading defaults writes nothing.
    EXPECT_EQ(store().dump(), "");
}

TEST_F(GameManagerTest, EverySetterWritesItsKeyAtOnceAndARestartReadsItBack) {
    struct Case {
        const char* key;
        std::function<void(GameManager*)> set;
        std::function<int(GameManager*)> get;
        int stored;  // as an integer (booleans 0 / 1)
    };
    // The values set here all differ from the defaults checked in the first test, so a setter that
    // did nothing would fail its row.
    const Case cases[] = {
        {"isHaveMusic", [](GameManager* g) { g->setIsHaveMusic(false); },
         [](GameManager* g) { return int(g->getIsHaveMusic()); }, 0},
        {"isHaveEquip1", [](GameManager* g) { g->setIsHaveEquip1(true); },
         [](GameManager* g) { return int(g->getIsHaveEquip1()); }, 1},
        {"isHaveEquip2", [](GameManager* g) { g->setIsHaveEquip2(true); },
         [](GameManager* g) { return int(g->getIsHaveEquip2()); }, 1},
        {"haveEquipId", [](GameManager* g) { g->setHaveEquipId(2); },
         [](GameManager* g) { return g->getHaveEquipId(); }, 2},
        {"shalouNum", [](GameManager* g) { g->setShalouNum(7); }, [](GameManager* g) { return g->getShalouNum(); }, 7},
        {"xgsyNum", [](GameManager* g) { g->setXgsyNum(4); }, [](GameManager* g) { return g->getXgsyNum(); }, 4},
        {"isFirstGame", [](GameManager* g) { g->setIsFirstGame(false); },
         [](GameManager* g) { return int(g->getIsFirstGame()); }, 0},
        {"isFirstLevel_1", [](GameManager* g) { g->setIsFirstLevel_1(false); },
         [](GameManager* g) { return int(g->getIsFirstLevel_1()); }, 0},
        {"isFirstLevel_2", [](GameManager* g) { g->setIsFirstLevel_2(false); },
         [](GameManager* g) { return int(g->getIsFirstLevel_2()); }, 0},
        {"fuhuoNum", [](GameManager* g) { g->setFuhuoNum(3); }, [](GameManager* g) { return g->getFuhuoNum(); }, 3},
    };
    for (const Case& c : cases) {
        c.set(gm());
        EXPECT_EQ(c.get(gm()), c.stored) << c.key;
        // Written through: a second reader of the folder sees it before anything else happens.
        EXPECT_TRUE(onDisk().has(c.key)) << c.key;
        // The fallback of -1 matches no stored value in the table, so a missing key cannot pass as
        // a correct one.
        EXPECT_EQ(onDisk().intValue(c.key, -1), c.stored) << c.key;
    }
    gm()->setDoubleTemp(2);
    gm()->setLevelId(5);
    gm()->setBigLevelId(2);
    gm()->dealButton = 101;
    // doubleTemp does reach the file, yet after the restart below the getter is expected to give 1
    // and not this 2: a new manager does not start from the stored number.
    EXPECT_EQ(onDisk().intValue("doubleTemp", 0), 2);

    relaunch();
    // No setter runs in this second pass, so the values can come only from the folder.
    for (const Case& c : cases) EXPECT_EQ(c.get(gm()), c.stored) << c.key << " after a restart";
    // What lives in memory only starts over.
    EXPECT_EQ(gm()->getDoubleTemp(), 1);
    EXPECT_EQ(gm()->getLevelId(), 0);
    EXPECT_EQ(gm()->getBigLevelId(), 0);
    EXPECT_EQ(gm()->dealButton, 0);
}

// Covers both ways to change a count, setting it outright and adding to it with award(), because
// the floor of 0 has to hold for both and in the file as well.
TEST_F(GameManagerTest, CountSettersAndAwardNeverGoBelowZero) {
    gm()->setShalouNum(-3);
    EXPECT_EQ(gm()->getShalouNum(), 0);
    EXPECT_EQ(onDisk().intValue("shalouNum", -1), 0);
    gm()->setXgsyNum(-1);
    gm()->setFuhuoNum(-100);
    EXPECT_EQ(gm()->getXgsyNum(), 0);
    EXPECT_EQ(gm()->getFuhuoNum(), 0);

    struct Case {
        int shalou, xgsy, fuhuo;  // start
        int ds, dx, df;           // award
        int es, ex, ef;           // expected
    };
    // In the second row 2 - 1 = 1, 3 - 3 = 0 and 4 + 2 = 6, so one call may lower and raise at
    // once. In the fourth, 5 + 2147483647 does not fit an int and must stay at 2147483647. The
    // last adds the lowest int, spelled as a subtraction because 2147483648 is no int literal, and
    // must end at 0.
    const Case cases[] = {
        {2, 0, 0, -5, 0, 0, 0, 0, 0},   // a negative grant stops at 0
        {2, 3, 4, -1, -3, 2, 1, 0, 6},  // lower some, raise one
        {0, 0, 0, 1, 1, 1, 1, 1, 1},
        // Huge host numbers saturate instead of wrapping negative.
        {5, 0, 0, 2147483647, 0, 0, 2147483647, 0, 0},
        {5, 0, 0, -2147483647 - 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        gm()->setShalouNum(c.shalou);
        gm()->setXgsyNum(c.xgsy);
        gm()->setFuhuoNum(c.fuhuo);
        gm()->award(c.ds, c.dx, c.df);
        EXPECT_EQ(gm()->getShalouNum(), c.es);
        EXPECT_EQ(gm()->getXgsyNum(), c.ex);
        EXPECT_EQ(gm()->getFuhuoNum(), c.ef);
        // One reader serves the three checks below, so they look at the same state of the file.
        eng::Store disk = onDisk();
        EXPECT_EQ(disk.intValue("shalouNum", -1), c.es);
        EXPECT_EQ(disk.intValue("xgsyNum", -1), c.ex);
        EXPECT_EQ(disk.intValue("fuhuoNum", -1), c.ef);
    }
}

TEST_F(GameManagerTest, AnItemGrantedByNameRaisesItsOwnCountOnly) {
    struct Case {
        Item item;
        const char* key;
        // A pointer to the item's own getter, so that getItemNum() can be checked against it as
        // well as against the stored key.
        int (GameManager::*get)() const;
    };
    const Case cases[] = {{Item::Shalou, "shalouNum", &GameManager::getShalouNum},
                          {Item::Xgsy, "xgsyNum", &GameManager::getXgsyNum},
                          {Item::Fuhuo, "fuhuoNum", &GameManager::getFuhuoNum}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Puts all three items back to 1, since the previous round left its own item at 0.
        for (const Case& other : cases) gm()->setItemNum(other.item, 1);
        gm()->award(c.item, 2);
        for (const Case& other : cases) {
            // The granted item goes from 1 to 1 + 2 = 3, while the other two must stay at 1.
            const int want = other.item == c.item ? 3 : 1;
            EXPECT_EQ((gm()->*other.get)(), want) << other.key;
            EXPECT_EQ(gm()->getItemNum(other.item), want) << other.key;
            EXPECT_EQ(onDisk().intValue(other.key, -1), want) << other.key;
        }
        gm()->setItemNum(c.item, -4);  // the setters' floor
        EXPECT_EQ((gm()->*c.get)(), 0);
    }
}

TEST_F(GameManagerTest, FreeRewardsByNumber) {
    struct Case {
        int id;
        int shalou, xgsy, fuhuo;  // added
        bool equip1, equip2;
        bool allOpen;
    };
    // Id 7 is the row that opens all levels and id 9 the one that gives both equips along with 5
    // of each count. Ids 0, 10, -1 and 101 grant nothing.
    const Case cases[] = {
        {0, 0, 0, 0, false, false, false},   {1, 1, 1, 1, false, false, false},  {2, 1, 0, 0, false, false, false},
        {3, 0, 0, 0, true, false, false},    {4, 0, 0, 0, false, true, false},   {5, 0, 1, 0, false, false, false},
        {6, 0, 0, 1, false, false, false},   {7, 0, 0, 0, false, false, true},   {8, 2, 2, 2, false, false, false},
        {9, 5, 5, 5, true, true, false},     {10, 0, 0, 0, false, false, false}, {-1, 0, 0, 0, false, false, false},
        {101, 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reward " + std::to_string(c.id));
        // The folder has to go before relaunch() reads it, or the rewards of earlier ids would add
        // up.
        std::filesystem::remove_all(dir_);
        relaunch();
        gm()->getFreePayResultById(c.id);
        EXPECT_EQ(gm()->getShalouNum(), 1 + c.shalou);
        EXPECT_EQ(gm()->getXgsyNum(), 1 + c.xgsy);
        EXPECT_EQ(gm()->getFuhuoNum(), c.fuhuo);
        EXPECT_EQ(gm()->getIsHaveEquip1(), c.equip1);
        EXPECT_EQ(gm()->getIsHaveEquip2(), c.equip2);
        // The mere presence of this key tells whether levels were opened, as the other rewards
        // must not create it.
        EXPECT_EQ(store().has("openBigLevelId"), c.allOpen);
        // An id without a reward must leave the store empty, which is stricter than unchanged
        // counts: even writing a default back would fail.
        if (c.id == 0 || c.id == 10 || c.id == -1 || c.id == 101) {
            EXPECT_EQ(store().dump(), "");
        }
    }
}

TEST_F(GameManagerTest, FirstGameAwardClearsTheFlagAndGivesOneOfEach) {
    gm()->getFirstGameAward();
    EXPECT_FALSE(gm()->getIsFirstGame());
    // The award adds 1 to each starting count: 1 + 1, 1 + 1 and 0 + 1.
    EXPECT_EQ(gm()->getShalouNum(), 2);
    EXPECT_EQ(gm()->getXgsyNum(), 2);
    EXPECT_EQ(gm()->getFuhuoNum(), 1);
    relaunch();
    EXPECT_FALSE(gm()->getIsFirstGame());
}

// Every grant of several keys replaces the file once, so a crash keeps all of it or none.
TEST_F(GameManagerTest, MultiKeyGrantsReachTheDiskInOneWrite) {
    struct Case {
        const char* what;
        std::function<void(GameManager*)> grant;
    };
    // The grants run one after another on the same manager with no restart between them, so a row
    // starts from what the rows before it left.
    const Case cases[] = {
        {"award", [](GameManager* g) { g->award(1, 2, 3); }},
        {"first-game award", [](GameManager* g) { g->getFirstGameAward(); }},
        {"super big gift", [](GameManager* g) { g->getSuperBigGift(); }},
        {"game-centre award", [](GameManager* g) { g->getTesselGameCenterAward(); }},
        {"open all", [](GameManager* g) { g->getFreePayResultById(7); }},
        {"last level won",
         [](GameManager* g) {
             // Both level setters run inside the counted stretch, so the single write expected
             // below also requires that they cause none of their own.
             g->setBigLevelId(1);
             g->setLevelId(8);
             g->setStarAndUnLock(3);
         }},
    };
    for (const Case& c : cases) {
        // fileWrites() is a running total, so only the difference across the grant counts.
        const long before = store().fileWrites();
        const std::string was = store().dump();
        c.grant(gm());
        EXPECT_EQ(store().fileWrites() - before, 1) << c.what;
        // Guards against a grant that changes nothing and so would say little about how its keys
        // are written.
        EXPECT_NE(store().dump(), was) << c.what;
        EXPECT_EQ(onDisk().dump(), store().dump()) << c.what;
    }
}

TEST_F(GameManagerTest, GameCentreAwardClosesTheOpenAboutDialogOnce) {
    eng::Node* parent = eng::Node::create();
    // Keeps the parent alive until the matching release() at the end, so its children can be
    // inspected after the award.
    parent->retain();
    eng::Node* dialog = eng::Node::create();
    parent->addChild(dialog);
    // A plain node takes the dialog's place: the test needs only a child that can be removed from
    // its parent and a handle that can become empty.
    gm()->aboutLayer = NodeHandle<AboutLayer>(dialog);

    gm()->getTesselGameCenterAward();
    EXPECT_TRUE(parent->children().empty());
    EXPECT_FALSE(gm()->aboutLayer);
    EXPECT_EQ(gm()->getShalouNum(), 2);
    EXPECT_EQ(gm()->getXgsyNum(), 2);
    EXPECT_EQ(gm()->getFuhuoNum(), 1);

    // With no dialog open only the reward is given.
    gm()->getTesselGameCenterAward();
    // The second award counts on from 2 to 3, and the handle emptied by the first must not stop
    // it.
    EXPECT_EQ(gm()->getShalouNum(), 3);
    parent->release();
}

TEST_F(GameManagerTest, GameSceneIsReachedOnlyWhileAGameIsOnScreen) {
    StubScene* scene = StubScene::make();
    scene->retain();
    gm()->setgGameScene(scene);
    // The node sits one level below the play layer, so its paused state shows that pausing reaches
    // the layer's children.
    eng::Node* fruit = eng::Node::create();
    eng::Layer* play = eng::Layer::create();
    play->addChild(fruit);
    scene->addChild(play);
    scene->playLayer = play;
    scene->isPaused = false;

    // A menu on screen: nothing reaches the scene.
    GameScene::isInGame = false;
    gm()->pauseGame();
    EXPECT_FALSE(scene->isPaused);
    EXPECT_FALSE(fruit->activityPaused());
    // The manager's own counts still move, to 1 + 2 = 3 and 1 + 3 = 4, although the scene must not
    // hear of it.
    gm()->award(2, 3, 0);
    EXPECT_EQ(scene->shalouNum, 0);

    GameScene::isInGame = true;
    gm()->award(1, 0, 0);
    // The scene receives the manager's totals and not the amounts just added: 3 + 1 = 4 here, and
    // 4 for xgsyNum although this award adds none of it.
    EXPECT_EQ(scene->shalouNum, 4);
    EXPECT_EQ(scene->xgsyNum, 4);
    gm()->pauseGame();
    EXPECT_TRUE(scene->isPaused);
    EXPECT_TRUE(fruit->activityPaused());
    gm()->resumeGame();
    EXPECT_FALSE(scene->isPaused);
    EXPECT_FALSE(fruit->activityPaused());

    // A scene that goes away unregisters, so a late callback finds nothing to touch.
    scene->release();
    EXPECT_EQ(gm()->getgGameScene(), nullptr);
    // isInGame is still true at this point, so the cleared scene pointer is what has to keep these
    // two calls from reaching a scene.
    gm()->pauseGame();
    gm()->award(1, 0, 0);
    EXPECT_EQ(gm()->getShalouNum(), 5);
}
