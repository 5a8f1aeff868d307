// The message dialog: it pops in, keeps every touch from what lies beneath, and however its
// button is touched it closes once and hands the start back once.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "state/GameManager.h"
#include "support_game/dialog_screen.h"
#include "support_game/game_stage.h"
#include "ui/Toast.h"

using testing_support::DialogScreen;
using testing_support::GameStage;

namespace {
// The code at the dialog's end is counted by watching it change from 0.
struct Watch {
    int changes = 0;
    int last = 0;
    void look() {
        int now = GameManager::getInstance()->dealButton;
        if (now != last) ++changes;
        last = now;
        GameManager::getInstance()->dealButton = 0;  // as the game scene's poll consumes it
        last = 0;
    }
};
}  // namespace

TEST(Toast, PopsInOverADimmedScreenAndSwallowsTouchesOutsideItsButton) {
    GameStage stage;
    DialogScreen screen(stage);
    Toast* toast = Toast::create();
    ASSERT_NE(toast, nullptr);
    stage.scene->addChild(toast);
    EXPECT_EQ(toast->scaleX(), 0.5f);
    stage.driver->advance(1.05f);
    EXPECT_NEAR(toast->scaleX(), 1.f, 1e-3f);
    stage.tap({100, 400});  // the screen's own button beneath
    stage.tap({700, 60});
    EXPECT_EQ(screen.touchesBelow, 0);
    EXPECT_EQ(screen.pressesBelow, 0);
    EXPECT_EQ(GameManager::getInstance()->dealButton, 0);
    // The grey screen under black at opacity 150 of 255: 200 * 105 / 255.
    const eng::Color4 dimmed = testing_support::pixelAt(stage, {40, 40});
    for (int channel : {int(dimmed.r), int(dimmed.g), int(dimmed.b)}) EXPECT_NEAR(channel, 82, 3);
}

TEST(Toast, AnyTouchOfTheButtonClosesItOnceWithOneStart) {
    struct Case {
        const char* how;
        int moves;
        bool lift;
    } cases[] = {{"press and release", 0, true}, {"a drag over it", 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameStage stage;
        eng::RefPtr<Toast> toast(Toast::create());
        stage.scene->addChild(toast.get());
        stage.driver->advance(1.05f);
        const eng::Vec2 at{400, 110};
        Watch watch;
        // The closing starts with the first touch event and lasts 0.3 s (18 frames); every
        // later event starts another, and still one removal and one code come of them.
        stage.driver->touchDown(at);
        int frames = 0;
        while (toast->parent() && frames < 60) {
            if (frames < c.moves) stage.driver->touchMove({400.f + frames, 110});
            if (c.lift && frames == 1) stage.driver->touchUp(at);
            stage.step();
            ++frames;
            watch.look();
        }
        EXPECT_EQ(toast->parent(), nullptr);
        EXPECT_NEAR(frames, 18, 1);
        for (int i = 0; i < 30; ++i) {
            stage.step();
            watch.look();
        }
        EXPECT_EQ(watch.changes, 1);
    }
}
