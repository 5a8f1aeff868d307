// Every button of the game scene by its tag, the press feel, and the dialogs keeping taps
// from what lies beneath them.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/store.h"
#include "host/HostCallbacks.h"
#include "menus/LevelScene.h"
#include "menus/MainScene.h"
#include "support_game/dialog_screen.h"
#include "support_game/fake_host.h"
#include "support_game/game_table.h"
#include "ui/FreeGift.h"
#include "ui/OnScreen.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using testing_support::GameTable;
using Kind = eng::Audio::Kind;

namespace {
eng::Node* in(eng::Node* dialog, const char* name) { return UIUtils::seekNodeByName(dialog, name); }

FreeGift* openGiftOf(GameScene* game) {
    for (eng::Node* c : game->children()) {
        if (auto* f = dynamic_cast<FreeGift*>(c)) return f;
    }
    return nullptr;
}
}  // namespace

TEST(GameButtons, PauseContinueAndTheWaysOut) {
    struct Case {
        const char* button;
        bool toMainMenu;
    } cases[] = {{"MainBtn", true}, {"ExitBtn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        GameTable table;
        FakeHost host;
        host.declareAll();
        GameScene* game = table.quiet(1, 3);
        table.tapNode(game->backButton);
        EXPECT_EQ(host.count("pauseGame"), 1);
        EXPECT_TRUE(game->isPaused);
        EXPECT_TRUE(game->pauseLayer->visible());
        table.driver->advance(1.f);
        table.tapNode(in(game->pauseLayer, "ContinueBtn"));
        EXPECT_FALSE(game->isPaused);
        table.driver->advance(0.2f);
        EXPECT_FALSE(game->pauseLayer->visible());

        table.tapNode(game->backButton);
        table.driver->advance(1.f);
        eng::Audio::get().clearRecords();
        table.tapNode(in(game->pauseLayer, c.button));
        EXPECT_EQ(GameStage::played(Kind::Music), std::vector<std::string>{"mainmenu.mp3"});
        table.driver->advance(0.4f);
        EXPECT_EQ(table.screenAs<GameScene>(), game);  // the fade covers it first
        table.driver->advance(0.2f);
        if (c.toMainMenu) {
            EXPECT_NE(table.screenAs<MainScene>(), nullptr);
        } else {
            EXPECT_NE(table.screenAs<LevelScene>(), nullptr);
        }
        EXPECT_FALSE(GameScene::isInGame);
        EXPECT_EQ(GameManager::getInstance()->getgGameScene(), nullptr);
    }
}

TEST(GameButtons, ItemAndBladeButtonsActOnlyWhenThePlayerMay) {
    GameTable table([](eng::Store& s) {
        s.setInt("shalouNum", 0);
        s.setInt("xgsyNum", 2);
    });
    GameScene* game = table.open(2, 1);
    // Before the start nothing on the HUD works, not even with items to spend.
    table.tapNode(game->item2Button);
    EXPECT_EQ(game->xgsyNum, 2);
    table.start();

    table.tapNode(game->equip1Button);  // not owned
    table.tapNode(game->equip2Button);
    EXPECT_EQ(game->haveEquipId, 0);
    table.tapNode(game->item1Button);  // no hourglass
    EXPECT_FALSE(game->timeBonusPending);
    EXPECT_FALSE(game->isPaused);

    table.tapNode(game->item2Button);
    EXPECT_EQ(game->xgsyNum, 1);
    table.tapNode(game->item2Button);  // during the rush
    EXPECT_EQ(game->xgsyNum, 1);
    table.driver->advance(5.6f);
    game->setThrowMode(rules::ThrowMode::Stopped);  // as while the big fruit is on screen
    table.tapNode(game->item2Button);
    EXPECT_EQ(game->xgsyNum, 1);
    EXPECT_EQ(eng::Store::get().intValue("xgsyNum", -1), 1);

    // A press dragged off the button and released elsewhere does nothing.
    game->setThrowMode(rules::ThrowMode::Normal);
    table.driver->touchDown(GameStage::centre(game->item2Button));
    table.step();
    EXPECT_EQ(game->item2Button->scaleX(), 0.8f);
    table.driver->touchMove({400, 240});
    table.driver->touchUp({400, 240});
    EXPECT_EQ(game->item2Button->scaleX(), 1.f);
    EXPECT_EQ(game->xgsyNum, 1);
}

TEST(GameButtons, StartDoublingAndTheEndDialogs) {
    for (int ggad : {0, 1}) {
        SCOPED_TRACE(ggad);
        GameTable table;
        FakeHost host;
        host.declareAll();
        host.set("getGGAD", ggad);
        GameScene* game = table.open(1, 3);
        table.driver->advance(1.f);
        table.tapNode(in(game->taskLayer, "Double_btn"));
        EXPECT_EQ(host.argsOf("showAd").back(), std::vector<long long>{ggad > 0 ? 0 : 9});
        EXPECT_TRUE(game->isPaused);  // the advert's reward starts the game, not the press
        table.tapNode(in(game->taskLayer, "Start_btn"));
        EXPECT_FALSE(game->isPaused);
        table.driver->advance(0.2f);
        EXPECT_FALSE(game->taskLayer->visible());
    }
    for (const char* button : {"GW_Confirm", "GW_Close", "GO_Close_Btn"}) {
        SCOPED_TRACE(button);
        GameTable table;
        GameScene* game = table.quiet(1, 3);
        if (std::string(button) != "GO_Close_Btn") game->setScoreNum(500);
        game->setGameTime(-game->remainingTime);
        eng::Node* dialog = std::string(button) == "GO_Close_Btn" ? game->overLayer : game->winLayer;
        table.driver->advance(1.f);
        eng::Audio::get().clearRecords();
        table.tapNode(in(dialog, button));
        EXPECT_TRUE(GameStage::played(Kind::Music).empty());  // the music changes 0.1 s later
        table.driver->advance(0.12f);
        EXPECT_FALSE(dialog->visible());
        EXPECT_EQ(GameStage::played(Kind::Music), std::vector<std::string>{"mainmenu.mp3"});
        table.driver->advance(1.f);
        ASSERT_NE(table.screenAs<LevelScene>(), nullptr);
    }
}

TEST(GameButtons, TheFreeGiftButtonStopsTheGameForTheOfferAndClosingResumes) {
    GameTable table;
    FakeHost host;
    host.declareAll();
    GameScene* game = table.quiet(1, 3);
    ASSERT_NE(game->freeGiftButton, nullptr);
    table.tapNode(game->freeGiftButton);
    EXPECT_TRUE(game->isPaused);
    FreeGift* gift = openGiftOf(game);
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->kind, 0);
    EXPECT_EQ(gift->zOrder(), 100);
    gift->menuCloseCallBack(nullptr);
    EXPECT_FALSE(game->isPaused);
}

// The offer opened with the whole design shown, then the host shows only its lower half
// (800 x 240): the close button at (580, 320) would be off screen, the free button does
// nothing with a host that never reports the advert, and the back key does nothing while
// the game is paused. The close button comes into view, so a finger closes the offer and
// the game goes on.
TEST(GameButtons, TheFreeGiftOfferCanBeClosedAfterTheHostShowsHalfTheDesign) {
    GameTable table;
    FakeHost host;
    host.declareAll();
    GameScene* game = table.quiet(1, 3);
    table.tapNode(game->freeGiftButton);
    FreeGift* gift = openGiftOf(game);
    ASSERT_NE(gift, nullptr);
    eng::Node* close = nullptr;  // the one button in a menu of its own besides the free button
    for (eng::Node* c : gift->children()) {
        if (dynamic_cast<eng::Menu*>(c) && !c->children().empty() && c->children().front() != gift->freeButton) {
            close = c->children().front();
        }
    }
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->position(), eng::Vec2(580, 320));

    host::onReSize(2);
    table.step();
    const eng::Rect box = close->boundingBox();
    EXPECT_EQ(close->position(), eng::Vec2(580, 240 - box.size.height / 2 - ui::kScreenMargin));
    EXPECT_TRUE(box.minX() >= 0 && box.maxX() <= 800 && box.minY() >= 0 && box.maxY() <= 240);

    // What else a finger or the back key can do leaves the offer open and the game stopped.
    testing_support::tapOnTheFrame(table, GameStage::centre(gift->freeButton));
    EXPECT_EQ(host.count("freeGift"), 1);
    table.driver->key();
    table.driver->advance(1.f);
    const float paused = game->remainingTime;
    table.driver->advance(1.f);
    EXPECT_EQ(openGiftOf(game), gift);
    EXPECT_EQ(game->remainingTime, paused);

    testing_support::tapOnTheFrame(table, GameStage::centre(close));
    EXPECT_EQ(openGiftOf(game), nullptr);
    EXPECT_FALSE(game->isPaused);
    table.driver->advance(1.1f);
    EXPECT_LT(game->remainingTime, paused);
}

TEST(GameButtons, AnOpenDialogKeepsTapsFromTheHudAndThePlayLayer) {
    GameTable table([](eng::Store& s) { s.setInt("shalouNum", 3); });
    GameScene* game = table.quiet(1, 3);
    FruitSprite* fruit = table.place(4, {120, 60});
    table.tapNode(game->backButton);
    table.driver->advance(1.f);
    game->isPaused = false;  // even were the game running, the dialog is on top
    table.tapNode(game->item1Button);
    table.swipe({100, 60}, {{120, 60}});
    EXPECT_EQ(game->shalouNum, 3);
    EXPECT_FALSE(fruit->getIsCut());
}

// The four dialogs share one parent, which a pop-out hides when its 0.1 s shrink ends. A
// dialog opened during a sibling's shrink must stay on screen and answer its buttons, or
// the game is paused with nothing to tap.
TEST(GameButtons, ADialogOpenedWhileAnotherClosesStaysOnScreen) {
    auto shown = [](const eng::Node* n) {
        for (; n; n = n->parent()) {
            if (!n->visible()) return false;
        }
        return true;
    };
    struct Case {
        const char* name;
        void (*trigger)(GameTable&, GameScene*);
        bool pauseDialog;  // else the loss dialog
    } cases[] = {
        {"the back key just after Start",
         [](GameTable& t, GameScene* g) {
             t.driver->advance(1.f);
             t.tapNode(in(g->taskLayer, "Start_btn"));
             t.driver->key();
         },
         true},
        {"a host pause request just after Revive",
         [](GameTable& t, GameScene* g) {
             t.start();
             g->setGameTime(-g->remainingTime);
             t.driver->advance(1.f);
             t.tapNode(in(g->overLayer, "GO_Return_Btn"));
             GameScene::mustPauseGame = true;
         },
         true},
        {"Continue just before the clock ends the game",
         [](GameTable& t, GameScene* g) {
             t.start();
             t.tapNode(g->backButton);
             t.driver->advance(1.f);
             g->remainingTime = 1.f;
             g->clockTimer = 0.95f;
             t.tapNode(in(g->pauseLayer, "ContinueBtn"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTable table([](eng::Store& s) { s.setInt("fuhuoNum", 1); });
        GameScene* game = table.open(1, 3);
        c.trigger(table, game);
        table.driver->advance(0.3f);
        EXPECT_TRUE(game->isPaused);
        eng::Node* dialog = c.pauseDialog ? game->pauseLayer : game->overLayer;
        EXPECT_TRUE(shown(dialog));
        if (!shown(dialog)) continue;
        table.driver->advance(1.f);
        if (c.pauseDialog) {
            table.tapNode(in(dialog, "ContinueBtn"));
            EXPECT_FALSE(game->isPaused);
        } else {
            table.tapNode(in(dialog, "GO_Close_Btn"));
            table.driver->advance(1.2f);
            EXPECT_NE(table.screenAs<LevelScene>(), nullptr);
        }
    }
}
