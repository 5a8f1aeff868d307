// The about dialog on the real pictures: its buttons, the game-centre reward reported by the
// host before and after closing, and the store's reference to it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/director.h"
#include "engine/input.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "host/HostCallbacks.h"
#include "state/GameManager.h"
#include "support_game/dialog_screen.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"
#include "ui/AboutLayer.h"
#include "ui/OnScreen.h"

using testing_support::expectDimmedAt;
using testing_support::FakeHost;
using testing_support::GameStage;
using testing_support::pixelAt;
using testing_support::tapOnTheFrame;

namespace {

// The menu the dialog opens on, recording every touch that gets past the dialog.
struct Screen : testing_support::DialogScreen {
    explicit Screen(GameStage& stage) : DialogScreen(stage) {}
    // Opens it as the main menu does: kept in the store, on top of everything.
    AboutLayer* open() {
        AboutLayer* about = AboutLayer::create();
        GameManager::getInstance()->aboutLayer = about;
        layer->addChild(about, 10);
        return about;
    }
};

struct Parts {
    eng::Sprite* info = nullptr;
    eng::MenuImageItem* close = nullptr;
    eng::MenuImageItem* centre = nullptr;
};

Parts partsOf(const AboutLayer* about) {
    Parts p;
    std::vector<eng::MenuImageItem*> items;
    for (eng::Node* c : about->children()) {
        if (auto* s = dynamic_cast<eng::Sprite*>(c)) p.info = s;
        if (dynamic_cast<eng::Menu*>(c)) {
            for (eng::Node* i : c->children()) items.push_back(dynamic_cast<eng::MenuImageItem*>(i));
        }
    }
    if (items.size() == 2) {
        p.close = items[0];
        p.centre = items[1];
    }
    return p;
}

bool noDialogKept() { return !GameManager::getInstance()->aboutLayer; }

void expectRewardStored() {
    eng::Store& s = eng::Store::get();
    EXPECT_EQ(s.intValue("shalouNum", -1), 2);
    EXPECT_EQ(s.intValue("xgsyNum", -1), 2);
    EXPECT_EQ(s.intValue("fuhuoNum", -1), 1);
}

}  // namespace

TEST(AboutLayer, ShowsItsPictureAndButtonsWhereTheyBelong) {
    GameStage stage;
    Screen screen(stage);
    stage.step();
    EXPECT_EQ(pixelAt(stage, {20, 20}), (eng::Color4{200, 200, 200, 255}));
    AboutLayer* about = screen.open();
    stage.step();
    expectDimmedAt(stage, {20, 20});
    EXPECT_EQ(about->size(), eng::Director::get().visibleSize());

    Parts p = partsOf(about);
    ASSERT_NE(p.info, nullptr);
    ASSERT_NE(p.info->texture(), nullptr);
    EXPECT_TRUE(p.info->texture()->path().ends_with("res/img/menu/about_bg.png"));
    EXPECT_EQ(p.info->position(), eng::Vec2(400, 240));
    EXPECT_EQ(p.info->zOrder(), 0);
    ASSERT_NE(p.close, nullptr);
    ASSERT_NE(p.centre, nullptr);
    EXPECT_EQ(p.close->position(), eng::Vec2(680, 350));
    EXPECT_EQ(p.centre->position(), eng::Vec2(400, 150));
    EXPECT_NE(p.close->parent(), p.centre->parent());
    for (auto* item : {p.close, p.centre}) {
        EXPECT_EQ(item->parent()->zOrder(), 1);
        EXPECT_EQ(item->parent()->position(), eng::Vec2(0, 0));
        EXPECT_GT(item->size().width, 0.f);  // the real picture was found
    }
}

TEST(AboutLayer, GameCentreButtonAsksTheHostEachTimeAndStaysOpen) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    AboutLayer* about = screen.open();
    Parts p = partsOf(about);
    ASSERT_NE(p.centre, nullptr);
    stage.tapNode(p.centre);
    stage.tapNode(p.centre);
    EXPECT_EQ(host.count("enterTesselGameCenter"), 2);
    EXPECT_TRUE(screen.holds(about));
    EXPECT_TRUE(GameManager::getInstance()->aboutLayer == about);
    EXPECT_EQ(screen.touchesBelow, 0);
}

// The press feel: the button is drawn at 0.8 of its size while held, full size again after;
// its touch area does not move, so the release over it still acts.
TEST(AboutLayer, ButtonShrinksWhileHeld) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    AboutLayer* about = screen.open();
    Parts p = partsOf(about);
    ASSERT_NE(p.centre, nullptr);
    const eng::Vec2 c = p.centre->position();
    // Inside the button near its right end: covered at full size, uncovered at 0.8.
    const eng::Vec2 edge{c.x + p.centre->size().width * 0.46f, c.y};
    stage.step();
    const eng::Color4 released = pixelAt(stage, edge);
    stage.driver->touchDown(c);
    stage.step();
    EXPECT_NE(pixelAt(stage, edge), released);
    stage.driver->touchUp(edge);
    stage.step();
    EXPECT_EQ(pixelAt(stage, edge), released);
    EXPECT_EQ(host.count("enterTesselGameCenter"), 1);
}

TEST(AboutLayer, RewardWhileOpenGrantsAndCloses) {
    GameStage stage;
    Screen screen(stage);
    AboutLayer* about = screen.open();
    stage.step();
    host::onGetTesselGameCenterAward();
    EXPECT_FALSE(screen.holds(about));
    EXPECT_TRUE(noDialogKept());
    expectRewardStored();
    stage.steps(2);
    // Touches reach the menu again.
    stage.tap({400, 150});
    EXPECT_EQ(screen.touchesBelow, 1);
}

TEST(AboutLayer, RewardAfterClosingOnlyGrants) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    AboutLayer* about = screen.open();
    Parts p = partsOf(about);
    ASSERT_NE(p.close, nullptr);
    stage.tapNode(p.close);
    EXPECT_FALSE(screen.holds(about));
    EXPECT_TRUE(noDialogKept());
    EXPECT_EQ(host.count("enterTesselGameCenter"), 0);

    host::onGetTesselGameCenterAward();
    expectRewardStored();
    EXPECT_EQ(screen.layer->children().size(), 2u);  // the screen's own backdrop and button alone
    EXPECT_EQ(stage.scene->children().size(), 1u);
}

TEST(AboutLayer, DestroyedWithItsMenuTheStoreForgetsIt) {
    GameStage stage;
    Screen screen(stage);
    screen.open();
    // Leaving the main menu destroys the dialog with it.
    eng::Director::get().replaceScene(eng::Scene::create());
    stage.step();
    EXPECT_TRUE(noDialogKept());
    // A reward reported now only grants.
    host::onGetTesselGameCenterAward();
    expectRewardStored();
}

TEST(AboutLayer, ClosingLeavesAnotherDialogKeptInTheStoreAlone) {
    GameStage stage;
    Screen screen(stage);
    AboutLayer* first = screen.open();
    AboutLayer* second = screen.open();  // the store now keeps the second one
    Parts p = partsOf(first);
    // The second is on top and swallows the tap; close the first directly.
    first->menuCloseCallBack(p.close);
    EXPECT_TRUE(GameManager::getInstance()->aboutLayer == second);
    host::onGetTesselGameCenterAward();
    EXPECT_FALSE(screen.holds(second));
    EXPECT_TRUE(noDialogKept());
}

TEST(AboutLayer, TouchesOutsideItsButtonsReachNothingBeneath) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    AboutLayer* about = screen.open();
    for (eng::Vec2 at : {eng::Vec2(20, 20), eng::Vec2(400, 240), eng::Vec2(790, 470), eng::Vec2(400, 60)}) {
        stage.tap(at);
        stage.driver->touchDown(at);
        stage.driver->touchMove({at.x + 40, at.y + 10});
        stage.driver->touchUp({at.x + 40, at.y + 10});
    }
    EXPECT_EQ(screen.touchesBelow, 0);
    EXPECT_EQ(host.count("enterTesselGameCenter"), 0);
    EXPECT_TRUE(screen.holds(about));
}

// While the host shows only the lower half of the design (800 x 240), the close button at
// (680, 350) would be off screen, and the dialog takes every touch: it comes into view, so a
// finger closes the dialog, whether it was opened in that mode or the host resized while it
// was open. With the whole design shown it stands where it belongs again.
TEST(AboutLayer, CloseButtonStaysWithinReachWhileTheHostShowsHalfTheDesign) {
    testing_support::LogCapture quiet;
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    for (bool openedInHalf : {true, false}) {
        host::onReSize(openedInHalf ? 2 : 0);
        AboutLayer* about = screen.open();
        stage.step();
        Parts p = partsOf(about);
        ASSERT_NE(p.close, nullptr);
        if (!openedInHalf) {
            EXPECT_EQ(p.close->position(), eng::Vec2(680, 350));
            host::onReSize(2);
            stage.step();
        }
        const eng::Rect box = p.close->boundingBox();
        EXPECT_EQ(p.close->position(), eng::Vec2(680, 240 - box.size.height / 2 - ui::kScreenMargin));
        EXPECT_TRUE(box.minX() >= 0 && box.maxX() <= 800 && box.minY() >= 0 && box.maxY() <= 240);
        EXPECT_EQ(p.centre->position(), eng::Vec2(400, 150));  // in view already
        tapOnTheFrame(stage, GameStage::centre(p.close));
        EXPECT_FALSE(screen.holds(about)) << (openedInHalf ? "opened in half mode" : "resized while open");
        EXPECT_TRUE(noDialogKept());
    }
    EXPECT_EQ(screen.touchesBelow, 0);
    EXPECT_EQ(host.count("enterTesselGameCenter"), 0);

    // Half mode and back while open: at its place again, and closed there.
    host::onReSize(0);
    AboutLayer* about = screen.open();
    Parts p = partsOf(about);
    host::onReSize(2);
    stage.step();
    host::onReSize(0);
    stage.step();
    EXPECT_EQ(p.close->position(), eng::Vec2(680, 350));
    tapOnTheFrame(stage, GameStage::centre(p.close));
    EXPECT_FALSE(screen.holds(about));
}
