// The free-gift dialog on the real pictures, against a stand-in host whose random number,
// free-gift count and reports each test chooses. Time passes only through steps.
#include "ui/FreeGift.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "engine/text_label.h"
#include "host/HostCallbacks.h"
#include "state/GameManager.h"
#include "support_game/dialog_screen.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"

using testing_support::expectDimmedAt;
using testing_support::FakeHost;
using testing_support::GameStage;
using testing_support::LogCapture;
using testing_support::pixelAt;

namespace {

constexpr float kStep = 1.f / 60.f;

// The screen the dialog is opened on, with a button and a listener of its own so a test can
// see whether any touch got past the dialog.
struct Screen : testing_support::DialogScreen {
    explicit Screen(GameStage& stage) : DialogScreen(stage) {}
    FreeGift* open(int kind, int z = 9) {
        FreeGift* gift = FreeGift::create();
        gift->createUi(kind);
        layer->addChild(gift, z);
        return gift;
    }
};

// The dialog's own buttons in the order they were added (each sits in its own menu).
std::vector<eng::MenuImageItem*> buttonsOf(const eng::Node* dialog) {
    std::vector<eng::MenuImageItem*> out;
    for (eng::Node* c : dialog->children()) {
        if (!dynamic_cast<eng::Menu*>(c)) continue;
        for (eng::Node* i : c->children()) {
            if (auto* item = dynamic_cast<eng::MenuImageItem*>(i)) out.push_back(item);
        }
    }
    return out;
}

FreeGift* grantedIn(const eng::Node* offer) {
    for (eng::Node* c : offer->children()) {
        if (auto* g = dynamic_cast<FreeGift*>(c)) return g;
    }
    return nullptr;
}

std::string imageOf(const eng::Node* n) {
    auto* s = dynamic_cast<const eng::Sprite*>(n);
    return s && s->texture() ? std::filesystem::path(s->texture()->path()).filename().string() : "";
}

// The first sprite child showing that picture (the pictures are under "freeGift/").
const eng::Sprite* spriteShowing(const eng::Node* dialog, const std::string& file) {
    for (eng::Node* c : dialog->children()) {
        auto* s = dynamic_cast<const eng::Sprite*>(c);
        if (s && s->texture() && s->texture()->path().ends_with("freeGift/" + file)) return s;
    }
    return nullptr;
}

int stored(const char* key) { return eng::Store::get().intValue(key, -1); }

void advance(GameStage& stage, float seconds) { stage.driver->advance(seconds, kStep); }

}  // namespace

TEST(FreeGift, KindZeroShowsTheHostsPrizeAndCount) {
    struct Case {
        bool hostHasRandom;
        int random;
        const char* prize;  // "" for no prize picture
    } cases[] = {
        {false, 0, "1.png"},  // no random method: the hourglass
        {true, 0, "1.png"},  {true, 1, "2.png"}, {true, 5, ""}, {true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "random " << c.random << (c.hostHasRandom ? "" : " (no method)"));
        GameStage stage;
        FakeHost host;
        if (c.hostHasRandom) host.method("getAndroidRandom", "(I)I", c.random);
        host.method("getAdFreeTimeLimit", "()I", 7);
        Screen screen(stage);
        FreeGift::jlwp = true;  // a stale report from before
        LogCapture log;
        FreeGift* gift = screen.open(0);
        stage.step();

        EXPECT_EQ(FreeGift::buttonState, c.random);
        EXPECT_FALSE(FreeGift::jlwp);
        EXPECT_EQ(gift->kind, 0);
        EXPECT_TRUE(log.contains("buttonState" + std::to_string(c.random)));
        if (c.hostHasRandom) {
            EXPECT_EQ(host.argsOf("getAndroidRandom"), (std::vector<std::vector<long long>>{{2}}));
        }
        expectDimmedAt(stage, {20, 20});
        EXPECT_EQ(gift->size(), eng::Director::get().visibleSize());

        const eng::Sprite* bg = spriteShowing(gift, "bg.png");
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->position(), eng::Vec2(400, 240));
        const eng::Sprite* clock = spriteShowing(gift, "taketime.png");
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->position(), eng::Vec2(545, 115));
        EXPECT_EQ(clock->zOrder(), 2);

        auto* count = dynamic_cast<eng::TextLabel*>(gift->childByTag(FreeGift::kCountLabelTag));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text(), "7");
        EXPECT_EQ(count->fontFamily(), "Consolas");
        EXPECT_FLOAT_EQ(count->fontSize(), 22.f);
        EXPECT_EQ(count->textColor(), eng::Color3::yellow());
        EXPECT_EQ(count->position(), eng::Vec2(573, 115));
        EXPECT_EQ(count->zOrder(), 2);

        auto buttons = buttonsOf(gift);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->position(), eng::Vec2(580, 320));
        EXPECT_EQ(buttons[1], gift->freeButton);
        EXPECT_EQ(gift->freeButton->position(), eng::Vec2(400, 480.f * 9 / 30));
        EXPECT_GT(gift->freeButton->size().width, 0.f);  // the real picture was found
        for (auto* b : buttons) EXPECT_EQ(b->parent()->zOrder(), 1);

        eng::Node* prize = gift->childByTag(FreeGift::kPrizeTag);
        if (*c.prize) {
            ASSERT_NE(prize, nullptr);
            EXPECT_EQ(imageOf(prize), c.prize);
            EXPECT_EQ(prize->position(), eng::Vec2(400, 240));
        } else {
            EXPECT_EQ(prize, nullptr);
        }
    }
}

TEST(FreeGift, KindZeroGrantsOnceASecondAfterTheReportAndThenConfirms) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    host.set("getAndroidRandom", 1);
    int left = 5;  // a host that counts its free gifts down as it grants them
    host.method("getAdFreeTimeLimit", "()I", [&left](const std::vector<long long>&) { return left; });
    Screen screen(stage);
    FreeGift* gift = screen.open(0);
    stage.step();
    LogCapture log;

    // The free button asks the host for the advert; the dialog stays.
    stage.tapNode(gift->freeButton);
    EXPECT_EQ(host.count("freeGift"), 1);
    EXPECT_EQ(host.count("freeGiftKind"), 0);
    EXPECT_TRUE(log.contains("freegift"));
    ASSERT_TRUE(screen.holds(gift));

    // The host reports the advert twice; the second report comes while the grant is pending.
    left = 4;
    host::onFreeGift(0);
    advance(stage, 0.1f);
    EXPECT_FALSE(FreeGift::jlwp);
    host::onFreeGift(0);
    advance(stage, 0.8f);
    EXPECT_EQ(FreeGift::buttonState, 1);
    EXPECT_EQ(stored("xgsyNum"), -1);  // nothing written yet
    advance(stage, 0.2f);

    EXPECT_EQ(FreeGift::buttonState, 3);
    EXPECT_EQ(GameManager::getInstance()->getXgsyNum(), 2);
    EXPECT_EQ(stored("xgsyNum"), 2);
    EXPECT_EQ(stored("shalouNum"), 1);
    EXPECT_EQ(imageOf(gift->childByTag(FreeGift::kPrizeTag)), "4.png");
    EXPECT_FALSE(gift->freeButton->visible());
    EXPECT_EQ(dynamic_cast<eng::TextLabel*>(gift->childByTag(FreeGift::kCountLabelTag))->text(), "4");
    EXPECT_TRUE(log.contains("222"));

    // While hidden the free button cannot be pressed: the tap reaches nothing at all.
    stage.tapNode(gift->freeButton);
    EXPECT_TRUE(screen.holds(gift));
    EXPECT_EQ(screen.touchesBelow, 0);

    advance(stage, 1.0f);
    EXPECT_TRUE(gift->freeButton->visible());
    advance(stage, 3.0f);
    EXPECT_EQ(GameManager::getInstance()->getXgsyNum(), 2);  // the second report granted nothing

    // Now a confirm button: it closes the dialog and asks the host for nothing.
    eng::Vec2 at = GameStage::centre(gift->freeButton);
    stage.tap(at);
    EXPECT_FALSE(screen.holds(gift));
    EXPECT_EQ(host.count("freeGift"), 1);
}

// The grant's log line comes after the new count for the hourglass and before it for the
// xgsy item; the label is read at the moment the line is written.
TEST(FreeGift, KindZeroGrantLogsAroundTheCountLabel) {
    struct Case {
        int random;
        const char* line;
        const char* labelThen;
        int state, shalou, xgsy;
        const char* prize;
    } cases[] = {{0, "111", "4", 2, 2, 1, "3.png"}, {1, "222", "5", 3, 1, 2, "4.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getAndroidRandom", c.random);
        int left = 5;
        host.method("getAdFreeTimeLimit", "()I", [&left](const std::vector<long long>&) { return left; });
        Screen screen(stage);
        FreeGift* gift = screen.open(0);
        std::string labelAtLine;
        eng::log::Sink previous = eng::log::setSink([&](std::string_view, std::string_view line) {
            if (line == c.line) {
                labelAtLine = dynamic_cast<eng::TextLabel*>(gift->childByTag(FreeGift::kCountLabelTag))->text();
            }
        });
        left = 4;
        host::onFreeGift(0);
        advance(stage, 1.2f);
        eng::log::setSink(previous);

        EXPECT_EQ(labelAtLine, c.labelThen);
        EXPECT_EQ(FreeGift::buttonState, c.state);
        EXPECT_EQ(stored("shalouNum"), c.shalou);
        EXPECT_EQ(stored("xgsyNum"), c.xgsy);
        EXPECT_EQ(imageOf(gift->childByTag(FreeGift::kPrizeTag)), c.prize);
        EXPECT_EQ(host.count("getAdFreeTimeLimit"), 2);  // asked again for the label
    }
}

TEST(FreeGift, AReportAfterClosingGrantsNothing) {
    for (bool reportBeforeClosing : {false, true}) {
        SCOPED_TRACE(reportBeforeClosing ? "report pending while closing" : "report after closing");
        GameStage stage;
        FakeHost host;
        host.declareAll();
        Screen screen(stage);
        FreeGift* gift = screen.open(0);
        stage.step();
        if (reportBeforeClosing) {
            host::onFreeGift(0);
            advance(stage, 0.2f);  // the poll has scheduled the grant
        }
        stage.tapNode(buttonsOf(gift)[0]);  // close
        EXPECT_FALSE(screen.holds(gift));
        host::onFreeGift(0);
        advance(stage, 2.f);
        EXPECT_EQ(stored("shalouNum"), -1);

        // The next dialog clears the stale report when it is filled.
        FreeGift* next = screen.open(0);
        EXPECT_FALSE(FreeGift::jlwp);
        advance(stage, 2.f);
        EXPECT_EQ(stored("shalouNum"), -1);
        EXPECT_EQ(FreeGift::buttonState, 0);
        EXPECT_TRUE(next->freeButton->visible());
    }
}

TEST(FreeGift, ExitOfferAsksForItsKindAndLeavesThroughTheHost) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    FreeGift* offer = screen.open(1);
    stage.step();
    expectDimmedAt(stage, {20, 20});
    EXPECT_EQ(FreeGift::buttonState, 4);
    EXPECT_EQ(host.count("getAndroidRandom"), 0);
    const eng::Sprite* bg = spriteShowing(offer, "tdxx.png");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->position(), eng::Vec2(400, 240));
    auto buttons = buttonsOf(offer);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->position(), eng::Vec2(580, 340));  // close
    EXPECT_EQ(buttons[1]->position(), eng::Vec2(290, 110));  // gift
    EXPECT_EQ(buttons[2]->position(), eng::Vec2(510, 110));  // exit

    stage.tapNode(buttons[1]);
    EXPECT_EQ(host.argsOf("freeGiftKind"), (std::vector<std::vector<long long>>{{1}}));
    EXPECT_EQ(host.count("freeGift"), 0);
    stage.tapNode(buttons[2]);
    EXPECT_EQ(host.count("exitGame"), 1);
    EXPECT_TRUE(screen.holds(offer));

    // The close button closes it alone, leaving the screen as it was.
    stage.tapNode(buttons[0]);
    EXPECT_FALSE(screen.holds(offer));
    EXPECT_EQ(stage.scene->children().size(), 1u);
}

// The buttons the dialog places stand on its panel's paper, clear of the frame: every pixel of
// the panel picture in a ring just outside each button is paper (opaque and light; the
// wood and the outline are dark in blue), whatever the kind. The close button sits on the
// panel's corner on purpose and is not checked.
TEST(FreeGift, ButtonsStandOnThePanelsPaper) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Screen screen(stage);
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        FreeGift* gift = screen.open(kind);
        const eng::Sprite* bg = spriteShowing(gift, kind == 1 ? "tdxx.png" : "bg.png");
        ASSERT_NE(bg, nullptr);
        SDL_Surface* loaded = IMG_Load(bg->texture()->path().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* panel = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(panel, nullptr);
        // Design units to picture pixels: the picture is centred on the sprite, y down.
        const float left = bg->position().x - panel->w / 2.f, top = bg->position().y + panel->h / 2.f;
        auto onPaper = [&](float x, float y) {
            const int px = int(std::floor(x - left)), py = int(std::floor(top - y));
            if (px < 0 || py < 0 || px >= panel->w || py >= panel->h) return false;
            const auto* p = static_cast<const Uint8*>(panel->pixels) + py * panel->pitch + px * 4;
            return p[3] == 255 && p[2] >= 125;
        };
        const auto buttons = buttonsOf(gift);
        ASSERT_GE(buttons.size(), 2u);
        for (size_t b = 1; b < buttons.size(); ++b) {
            const eng::Vec2 at = buttons[b]->position();
            const float hw = buttons[b]->size().width / 2 + 3, hh = buttons[b]->size().height / 2 + 3;
            int off = 0;
            for (float x = at.x - hw; x <= at.x + hw; x += 1) off += !onPaper(x, at.y - hh) + !onPaper(x, at.y + hh);
            for (float y = at.y - hh; y <= at.y + hh; y += 1) off += !onPaper(at.x - hw, y) + !onPaper(at.x + hw, y);
            EXPECT_EQ(off, 0) << "button " << b << " at (" << at.x << ", " << at.y << ") overhangs the paper";
        }
        SDL_FreeSurface(panel);
        gift->removeFromParent();
    }
}

TEST(FreeGift, ExitOfferOpensTheGrantedDialogAndClosingItClosesBoth) {
    struct Case {
        int random;
        int state;
        const char* prize;
        int shalou, xgsy;
        int button;  // 0 close, 1 confirm
    } cases[] = {
        {0, 5, "3.png", 2, 1, 0},
        {-1, 5, "3.png", 2, 1, 1},
        {1, 6, "4.png", 1, 2, 1},
        {1, 6, "4.png", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "random " << c.random << " button " << c.button);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getAndroidRandom", c.random);
        Screen screen(stage);
        FreeGift* offer = screen.open(1);
        stage.tapNode(buttonsOf(offer)[1]);
        host::onFreeGift(0);
        advance(stage, 0.9f);
        EXPECT_EQ(grantedIn(offer), nullptr);
        advance(stage, 0.2f);

        FreeGift* granted = grantedIn(offer);
        ASSERT_NE(granted, nullptr);
        EXPECT_EQ(granted->kind, 2);
        EXPECT_EQ(granted->zOrder(), FreeGift::kGrantedZOrder);
        EXPECT_EQ(FreeGift::buttonState, c.state);
        // Granted as the dialog was filled.
        EXPECT_EQ(GameManager::getInstance()->getShalouNum(), c.shalou);
        EXPECT_EQ(GameManager::getInstance()->getXgsyNum(), c.xgsy);
        EXPECT_EQ(stored(c.state == 5 ? "shalouNum" : "xgsyNum"), c.state == 5 ? c.shalou : c.xgsy);
        eng::Node* prize = granted->childByTag(FreeGift::kPrizeTag);
        EXPECT_EQ(imageOf(prize), c.prize);
        auto buttons = buttonsOf(granted);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->position(), eng::Vec2(580, 320));
        EXPECT_EQ(buttons[1]->position(), eng::Vec2(400, 144));
        EXPECT_EQ(buttons[1]->tag(), FreeGift::kConfirmTag);

        // The offer's own buttons lie beneath the granted dialog and cannot be reached.
        for (eng::Vec2 at : {eng::Vec2(290, 110), eng::Vec2(510, 110)}) stage.tap(at);
        EXPECT_EQ(host.count("freeGiftKind"), 1);
        EXPECT_EQ(host.count("exitGame"), 0);
        ASSERT_TRUE(screen.holds(offer));
        ASSERT_EQ(grantedIn(offer), granted);

        // A late second report changes nothing.
        host::onFreeGift(0);
        advance(stage, 1.5f);
        EXPECT_EQ(GameManager::getInstance()->getShalouNum() + GameManager::getInstance()->getXgsyNum(), 3);

        stage.tapNode(buttons[c.button]);
        EXPECT_FALSE(screen.holds(offer));
        EXPECT_EQ(stage.scene->children().size(), 1u);  // the screen itself stays
        EXPECT_EQ(host.count("freeGift"), 0);
        advance(stage, 2.f);
        EXPECT_EQ(GameManager::getInstance()->getShalouNum() + GameManager::getInstance()->getXgsyNum(), 3);
    }
}

// A host that draws outside 0 and 1 must not make a dialog take the screen it was opened on
// with it when it closes, nor grant anything the tables do not give.
TEST(FreeGift, OddHostNumbersCloseOnlyTheDialog) {
    struct Case {
        int kind;
        int random;
        int state;
        int button;  // 0 close, 1 free / confirm
        bool grantsHourglass;
    } cases[] = {
        {0, 5, 5, 1, false},
        {0, 6, 6, 0, false},
        {0, 6, 6, 1, false},
        {0, 2, 2, 1, false},
        {0, 3, 3, 1, false},
        {0, -1, -1, 1, false},
        {2, 2, 7, 1, false},
        {2, 5, 10, 0, false},
        {2, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1, false},
        {0, std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), 1, false},
        // A granted dialog opened on a screen rather than in an exit offer.
        {2, 0, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " random " << c.random << " button " << c.button);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getAndroidRandom", c.random);
        Screen screen(stage);
        FreeGift* gift = screen.open(c.kind);
        EXPECT_EQ(FreeGift::buttonState, c.state);
        EXPECT_EQ(gift->childByTag(FreeGift::kPrizeTag) != nullptr, c.grantsHourglass);
        host::onFreeGift(0);
        advance(stage, 1.5f);
        EXPECT_EQ(grantedIn(gift), nullptr);

        stage.tapNode(buttonsOf(gift)[c.button]);
        EXPECT_FALSE(screen.holds(gift));
        ASSERT_EQ(stage.scene->children().size(), 1u);
        EXPECT_EQ(stage.scene->children()[0], screen.layer);
        EXPECT_EQ(host.count("freeGift"), 0);
        EXPECT_EQ(stored("shalouNum"), c.grantsHourglass ? 2 : -1);
        EXPECT_EQ(stored("xgsyNum"), c.grantsHourglass ? 1 : -1);
    }
}

TEST(FreeGift, TouchesOutsideItsButtonsReachNothingBeneath) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        Screen screen(stage);
        // Without the dialog the screen's button and listener get their taps.
        stage.tap({100, 400});
        stage.tap({20, 20});
        ASSERT_EQ(screen.pressesBelow, 1);
        ASSERT_EQ(screen.touchesBelow, 1);

        FreeGift* gift = screen.open(kind);
        for (eng::Vec2 at : {eng::Vec2(100, 400), eng::Vec2(20, 20), eng::Vec2(400, 240), eng::Vec2(790, 10)}) {
            stage.tap(at);
            stage.driver->touchDown(at);
            stage.driver->touchMove({at.x + 30, at.y});
            stage.driver->touchUp({at.x + 30, at.y});
        }
        EXPECT_EQ(screen.pressesBelow, 1);
        EXPECT_EQ(screen.touchesBelow, 1);
        EXPECT_TRUE(screen.holds(gift));
    }
}

// A gift offer whose host drew 4 follows the table for 4: it waits like the exit offer, and
// the granted dialog it opens takes it along when it closes.
TEST(FreeGift, GiftOfferDrawnFourFollowsTheExitOffersRow) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    host.set("getAndroidRandom", 4);
    Screen screen(stage);
    FreeGift* gift = screen.open(0, 100);
    EXPECT_EQ(gift->childByTag(FreeGift::kPrizeTag), nullptr);
    stage.tapNode(gift->freeButton);
    EXPECT_EQ(host.count("freeGift"), 1);
    host.set("getAndroidRandom", 1);
    host::onFreeGift(0);
    advance(stage, 1.2f);
    FreeGift* granted = grantedIn(gift);
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(FreeGift::buttonState, 6);
    EXPECT_EQ(stored("xgsyNum"), 2);
    stage.tapNode(buttonsOf(granted)[0]);
    EXPECT_FALSE(screen.holds(gift));
    EXPECT_EQ(stage.scene->children().size(), 1u);
}
