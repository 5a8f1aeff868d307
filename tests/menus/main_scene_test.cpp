// The title screen on the real layout, against a stand-in host whose answers each test
// chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <tuple>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/easing.h"
#include "engine/store.h"
#include "menus/BigLevelScene.h"
#include "menus/MainScene.h"
#include "state/GameManager.h"
#include "support_game/fake_host.h"
#include "support_game/game_stage.h"
#include "ui/AboutLayer.h"
#include "ui/FreeGift.h"
#include "ui/UIUtils.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using Kind = eng::Audio::Kind;

namespace {

// Puts a fresh title screen on the given stage. A host with chosen answers must be set up before
// this is constructed, because the scene questions it while being built. The menu pointer is null
// if another screen is running, and it does not keep the scene alive: once the director has moved
// on, it must not be used.
struct Menu {
    explicit Menu(GameStage& stage) : stage(stage) {
        eng::Director::get().replaceScene(MainScene::createScene());
        stage.step();
        menu = stage.screenAs<MainScene>();
    }
    // Lets the enter animation finish.
    void settle() { stage.driver->advance(3.0f, 1.f / 60.f); }
    // Looks at the direct children of the layout's root and returns the matches in child order, so
    // back() is the one that comes last among its siblings. The result is empty when the host
    // variant makes no such button.
    std::vector<eng::Node*> withTag(int tag) const {
        std::vector<eng::Node*> out;
        // The code-made buttons live in the layout's root, under its dialogs.
        for (eng::Node* child : menu->children().front()->children()) {
            if (child->tag() == tag) out.push_back(child);
        }
        return out;
    }
    GameStage& stage;
    MainScene* menu = nullptr;
};

// True when `actual` lies on the eased path from `from` to `to` at `seconds` into a move of
// `duration`, give or take two frames (the moment the move starts is known to a frame).
bool onEasedPath(float actual, float from, float to, float seconds, float duration, const eng::ease::Curve& curve) {
    // The bounds start inverted, so the first sample replaces both. lowest() is needed for hi,
    // since min() of a float is a small positive number and would be wrong for negative values.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    // Collects the smallest and largest value the curve takes at five frame times. For 0.15 s into
    // a move of 1 s, t runs from about 0.117 to 0.183.
    for (int f = -2; f <= 2; ++f) {
        // Near either end of the move the two-frame margin would leave the curve's range, so t is
        // held between 0 and 1.
        float t = std::clamp((seconds + f / 60.f) / duration, 0.f, 1.f);
        float v = from + (to - from) * curve(t);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The margin is half a unit of whatever is measured. That is tight for a position but wide for
    // a scale running from 0 to 1, so a scale needs a further check beside this one.
    return actual >= lo - 0.5f && actual <= hi + 0.5f;
}

// Compares by bare file name, so the asset root's place does not matter. The null check covers a
// button that has no normal texture.
std::string normalImageOf(const eng::Button* b) {
    const eng::Texture* t = b->normalTexture();
    return t ? std::filesystem::path(t->path()).filename().string() : "";
}

}  // namespace

TEST(MainScene, AsksForAdvertNineTwiceAndTellsTheHostNoGameIsOn) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Menu m(stage);
    ASSERT_NE(m.menu, nullptr);
    EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>{{9}, {9}}));
    EXPECT_EQ(host.argsOf("isIngame"), (std::vector<std::vector<long long>>{{0}}));
    EXPECT_EQ(host.count("overAndLevelGame"), 0);
    // The host hears of the menu in the order it is built: the base's advert, no game on
    // screen, the questions that shape the buttons, the advert level, the menu's own advert.
    std::vector<std::string> order;
    // Keeps the names and drops the arguments, which are checked separately above.
    for (const auto& call : host.calls()) order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"showAd", "isIngame", "isTesselGameCenter", "getSdkKind", "hasMore",
                                               "getGGAD", "showAd"}));
}

// In this table kind 0 shows the more-games button when the host has more to offer, kind 2 shows
// it even when hasMore is false, and kinds 1 and 3 leave it out even when it is true. Kind 1 also
// has no about button, while the game centre gives kind 0 a second one.
TEST(MainScene, HostVariantsDecideTheCodeMadeButtons) {
    struct Case {
        int sdk, gameCentre;
        bool hasMore;
        int moreButtons, aboutButtons;
    } cases[] = {
        {0, 0, true, 1, 1}, {0, 0, false, 0, 1}, {2, 0, false, 1, 1},
        {1, 0, true, 0, 0}, {3, 1, true, 0, 1},  {0, 1, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sdk " << c.sdk << " game centre " << c.gameCentre << " hasMore "
                                        << c.hasMore);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getSdkKind", c.sdk);
        host.set("isTesselGameCenter", c.gameCentre);
        host.set("hasMore", c.hasMore);
        Menu m(stage);
        m.settle();
        // Read after settle(), because the sound switch starts at x = -100 and the code-made
        // buttons line up with its final place.
        const float x = m.menu->musicBtn->positionX();
        auto more = m.withTag(MainScene::kMore);
        auto about = m.withTag(MainScene::kAbout);
        ASSERT_EQ(int(more.size()), c.moreButtons);
        ASSERT_EQ(int(about.size()), c.aboutButtons);
        for (auto* b : more) EXPECT_EQ(b->position(), eng::Vec2(x, 400));
        // Where there are two about buttons, both must stand on this same spot.
        for (auto* b : about) EXPECT_EQ(b->position(), eng::Vec2(x, 200));
    }
}

TEST(MainScene, EnterAnimationBringsEveryPieceHomeOnTime) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    // Kind 2 is the variant whose code-made buttons slide along with the sound switch, which the
    // moreBtn checks below depend on.
    host.set("getSdkKind", 2);
    Menu m(stage);
    MainScene* s = m.menu;
    // Everything starts off screen at once.
    EXPECT_FLOAT_EQ(s->musicBtn->positionX(), -100.f);
    EXPECT_FLOAT_EQ(s->exitBtn->positionX(), s->size().width + 100.f);
    EXPECT_FLOAT_EQ(s->gameLogo->positionY(), s->size().height + 100.f);
    EXPECT_FLOAT_EQ(s->xxImage->positionY(), -100.f);
    EXPECT_FLOAT_EQ(s->startBtn->scaleX(), 0.f);
    EXPECT_FLOAT_EQ(s->moreBtn->positionX(), -100.f);

    const float dt = 1.f / 60.f;
    // Stops one frame short of the 1.2 s wait, so the side buttons must not have moved yet.
    stage.driver->advance(1.2f - dt, dt);
    EXPECT_FLOAT_EQ(s->musicBtn->positionX(), -100.f);  // still waiting
    EXPECT_FLOAT_EQ(s->moreBtn->positionX(), -100.f);
    // Ends just before 1.8 s, when the start button begins to grow.
    stage.driver->advance(0.6f - dt, dt);  // 1.78 s: sliding, the start button still waits
    EXPECT_GT(s->musicBtn->positionX(), -100.f);
    EXPECT_EQ(s->moreBtn->positionX(), s->musicBtn->positionX());
    EXPECT_FLOAT_EQ(s->startBtn->scaleX(), 0.f);
    stage.driver->advance(1.1f, dt);  // 2.88 s: everything but the logo is home
    EXPECT_FLOAT_EQ(s->startBtn->scaleX(), 1.f);
    EXPECT_EQ(s->moreBtn->positionX(), s->musicBtn->positionX());
    EXPECT_GT(s->musicBtn->positionX(), 0.f);
    // Remembered after the logo's 2 s move has ended. A further second must leave it exactly here,
    // which rules out a move that is still running.
    const eng::Vec2 logoAt = s->gameLogo->position();
    stage.driver->advance(1.0f, dt);
    EXPECT_EQ(s->gameLogo->position(), logoAt);  // arrived after 2 s and stays
}

// The click sounds on the press, while the setting, the picture and the music change on the
// release. Press and release are therefore sent separately the first time, so that the state in
// between can be checked.
TEST(MainScene, SoundSwitchWritesTheStoreAndTurnsTheMusic) {
    GameStage stage;
    Menu m(stage);
    m.settle();
    EXPECT_EQ(normalImageOf(m.menu->musicBtn), "SoundOn.png");
    // Drops what was recorded while the menu was built, so that the checks below see the click
    // alone.
    eng::Audio::get().clearRecords();

    stage.driver->touchDown(GameStage::centre(m.menu->musicBtn));
    stage.step();
    EXPECT_EQ(GameStage::played(Kind::Effect), std::vector<std::string>{"btnclick.ogg"});
    {
        // Played once, as recorded, from a file that was found.
        const eng::Audio::Record& click = eng::Audio::get().records().back();
        EXPECT_TRUE(click.ok);
        EXPECT_FALSE(click.loop);
        EXPECT_EQ(std::tuple(click.pitch, click.pan, click.gain), std::tuple(1.f, 0.f, 1.f));
    }
    EXPECT_FLOAT_EQ(m.menu->musicBtn->scaleX(), 0.8f);
    stage.driver->touchUp(GameStage::centre(m.menu->musicBtn));
    stage.step();
    EXPECT_FLOAT_EQ(m.menu->musicBtn->scaleX(), 1.f);
    // The fallback is the opposite of the expected value: if the key had not been written, this
    // would read true and fail. The other store checks in these tests work the same way.
    EXPECT_FALSE(eng::Store::get().boolValue("isHaveMusic", true));
    EXPECT_EQ(normalImageOf(m.menu->musicBtn), "SoundOff.png");
    // Looks at the last record, so stopping the music must be the final thing the switch does to
    // the audio.
    EXPECT_EQ(eng::Audio::get().records().back().kind, Kind::StopMusic);

    // Off: no click sound, and switching on starts the menu music at once, looping.
    eng::Audio::get().clearRecords();
    stage.tapNode(m.menu->musicBtn);
    EXPECT_TRUE(GameStage::played(Kind::Effect).empty());
    EXPECT_TRUE(eng::Store::get().boolValue("isHaveMusic", false));
    EXPECT_EQ(GameStage::played(Kind::Music), std::vector<std::string>{"mainmenu.mp3"});
    EXPECT_TRUE(eng::Audio::get().records().back().loop);
    EXPECT_EQ(normalImageOf(m.menu->musicBtn), "SoundOn.png");
}

TEST(MainScene, SoundOffInTheStoreShowsTheOffPictureAndClicksSilently) {
    // The setting is written before the scene exists, because the picture is chosen when the menu
    // is built.
    GameStage stage([](eng::Store& s) { s.setBool("isHaveMusic", false); });
    Menu m(stage);
    m.settle();
    EXPECT_EQ(normalImageOf(m.menu->musicBtn), "SoundOff.png");
    stage.tapNode(m.menu->startBtn);
    // The records are not cleared first, so this also covers any effect recorded while the menu
    // was coming in.
    EXPECT_TRUE(GameStage::played(Kind::Effect).empty());
}

TEST(MainScene, NewPlayerIsOfferedTheAwardFirstAndAcceptingLeavesOnTime) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    Menu m(stage);
    m.settle();
    stage.tapNode(m.menu->startBtn);
    // Without the award the chapter screen would be up after 0.45 s. Still being on the menu after
    // a full second shows that the tap opened the dialog instead of leaving.
    stage.driver->advance(1.0f, 1.f / 60.f);
    ASSERT_NE(stage.screenAs<MainScene>(), nullptr);
    // The box's parent is its backing, which is hidden together with it until the dialog pops in.
    EXPECT_TRUE(m.menu->loginLayer->parent()->visible());
    // The open dialog keeps the menu's buttons, code-made ones too, from taps.
    stage.tapNode(m.menu->aboutBtn);
    stage.tapNode(m.menu->musicBtn);
    EXPECT_EQ(host.count("yszc"), 0);
    // Had the tap on the sound switch got through, the music would now be off.
    EXPECT_TRUE(GameManager::getInstance()->getIsHaveMusic());

    auto* accept = dynamic_cast<eng::Button*>(UIUtils::seekNodeByName(m.menu->loginLayer, "IsOk_btn"));
    ASSERT_NE(accept, nullptr);
    GameManager* gm = GameManager::getInstance();
    // The stocks are read before accepting, so the checks ask for one more of each whatever a new
    // player starts with.
    const int shalou = gm->getShalouNum(), xgsy = gm->getXgsyNum(), fuhuo = gm->getFuhuoNum();
    stage.tapNode(accept);
    EXPECT_EQ(gm->getShalouNum(), shalou + 1);
    EXPECT_EQ(gm->getXgsyNum(), xgsy + 1);
    EXPECT_EQ(gm->getFuhuoNum(), fuhuo + 1);
    EXPECT_FALSE(eng::Store::get().boolValue("isFirstGame", true));

    // 0.1 s, the leave animation, 0.5 s, then the chapter screen.
    stage.driver->advance(0.1f, 1.f / 60.f);
    EXPECT_FALSE(m.menu->startBtn->visible());
    // Now 0.55 s after accepting, still short of the 0.6 s that the waits add up to. The next 0.1
    // s goes past it to 0.65 s.
    stage.driver->advance(0.45f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    stage.driver->advance(0.1f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<BigLevelScene>(), nullptr);

    // Back on a new menu the award is not offered again.
    Menu again(stage);
    again.settle();
    stage.tapNode(again.menu->startBtn);
    stage.driver->advance(0.45f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<BigLevelScene>(), nullptr);
}

// A first-time player under this variant goes straight to the chapters, and isFirstGame stays true
// because no award was accepted.
TEST(MainScene, VariantTwoNeverOffersTheAward) {
    GameStage stage;
    FakeHost host;
    host.declareAll();
    host.set("getUmNumber", 2);
    Menu m(stage);
    m.settle();
    stage.tapNode(m.menu->startBtn);
    // The two advances bracket the switch: still on the menu at 0.35 s, on the chapter screen by
    // 0.45 s.
    stage.driver->advance(0.35f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<MainScene>(), nullptr);
    stage.driver->advance(0.1f, 1.f / 60.f);
    EXPECT_NE(stage.screenAs<BigLevelScene>(), nullptr);
    EXPECT_TRUE(GameManager::getInstance()->getIsFirstGame());
}

// At level 1 the exit button asks the host to quit at once. At 2 and 4 it puts up a FreeGift and
// leaves the host alone. Level 4 also makes the menu report overAndLevelGame once while it is
// built.
TEST(MainScene, ExitDependsOnTheAdvertLevel) {
    for (int ggad : {1, 2, 4}) {
        SCOPED_TRACE(ggad);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getGGAD", ggad);
        Menu m(stage);
        // Checked before any tap, so the call can only come from building the menu.
        EXPECT_EQ(host.count("overAndLevelGame"), ggad == 4 ? 1 : 0);
        m.settle();
        stage.tapNode(m.menu->exitBtn);
        std::vector<FreeGift*> gifts;
        // The gift is added to the scene itself, beside the layout's root, so the scene's direct
        // children are searched and not those of the root.
        for (eng::Node* c : m.menu->children()) {
            if (auto* g = dynamic_cast<FreeGift*>(c)) gifts.push_back(g);
        }
        if (ggad > 1) {
            ASSERT_EQ(gifts.size(), 1u);
            EXPECT_EQ(gifts[0]->zOrder(), 9);
            EXPECT_EQ(host.count("exitGame"), 0);
        } else {
            EXPECT_TRUE(gifts.empty());
            EXPECT_EQ(host.count("exitGame"), 1);
        }
    }
}

TEST(MainScene, AboutOpensTheDialogWithTheGameCentreElseThePrivacyPage) {
    {
        GameStage stage;
        FakeHost host;
        host.declareAll();
        Menu m(stage);
        m.settle();
        stage.tapNode(m.menu->aboutBtn);
        EXPECT_EQ(host.count("yszc"), 1);
        EXPECT_FALSE(GameManager::getInstance()->aboutLayer);
        // at() throws when the list is empty, so a missing more-games button fails the test
        // cleanly instead of reading past the end.
        stage.tapNode(m.withTag(MainScene::kMore).at(0));
        EXPECT_EQ(host.count("viewMore"), 1);
    }
    {
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("isTesselGameCenter", 1);
        Menu m(stage);
        m.settle();
        // With the game centre there can be two about buttons on the same spot. back() takes the
        // later sibling, which is the one lying on top for a finger.
        stage.tapNode(m.withTag(MainScene::kAbout).back());
        ASSERT_TRUE(GameManager::getInstance()->aboutLayer);
        // The dialog must hang on the scene, since the check below relies on it being destroyed
        // together with the menu.
        EXPECT_EQ(GameManager::getInstance()->aboutLayer.node()->parent(), m.menu);
        EXPECT_EQ(host.count("yszc"), 0);
        // Leaving the menu destroys the dialog with it, and the pointer goes too.
        eng::Director::get().replaceScene(eng::Scene::create());
        // The scene is swapped on a later frame, so the old menu and its dialog are still there
        // right after replaceScene().
        stage.steps(2);
        EXPECT_FALSE(GameManager::getInstance()->aboutLayer);
    }
}

TEST(MainScene, TheBackKeyDoesNothing) {
    GameStage stage;
    Menu m(stage);
    m.settle();
    stage.driver->key(true);
    // Waits far longer than the one or two frames in which the back key changes the screen
    // elsewhere, so a late switch would be noticed.
    stage.steps(30);
    EXPECT_EQ(stage.screenAs<MainScene>(), m.menu);
}

TEST(MainScene, ACancelledTouchOnlyRestoresTheScale) {
    // With the award out of the way, a start tap wrongly taken as complete would lead to the
    // chapter screen and fail the last check. For a new player it would open the dialog, and that
    // check would still pass.
    GameStage stage([](eng::Store& s) { s.setBool("isFirstGame", false); });
    Menu m(stage);
    // Press start, slide off and lift elsewhere.
    stage.driver->advance(2.9f, 1.f / 60.f);
    stage.driver->touchDown(GameStage::centre(m.menu->startBtn));
    stage.step();
    EXPECT_FLOAT_EQ(m.menu->startBtn->scaleX(), 0.8f);
    stage.driver->touchMove({5, 5});
    stage.driver->touchUp({5, 5});
    // Longer than the leave animation, so a departure started by mistake would have finished by
    // now.
    stage.driver->advance(1.0f, 1.f / 60.f);
    EXPECT_FLOAT_EQ(m.menu->startBtn->scaleX(), 1.f);
    EXPECT_EQ(stage.screenAs<MainScene>(), m.menu);
}

// The first menu supplies the end points of the logo's path, and a second one is then stopped part
// way to compare its position with the curve.
TEST(MainScene, LogoAndStartButtonFollowTheirEasings) {
    GameStage stage;
    Menu m(stage);
    MainScene* s = m.menu;
    // Read before any further time passes, while the logo is still at its starting point above the
    // screen.
    const float logoFrom = s->gameLogo->positionY();
    stage.driver->advance(3.0f, 1.f / 60.f);
    const float logoHome = s->gameLogo->positionY();
    // Seen again on a fresh menu, part way: the logo's elastic in-out (period 0.3) over 2 s
    // and the start button's elastic overshoot (period 0.3) 1.8 s in.
    Menu again(stage);
    // Three quarters through the logo's 2 s move, so the curve is sampled from about t = 0.733 to
    // 0.767.
    stage.driver->advance(1.5f, 1.f / 60.f);
    EXPECT_TRUE(onEasedPath(again.menu->gameLogo->positionY(), logoFrom, logoHome, 1.5f, 2.0f,
                            eng::ease::elasticInOutWith(0.3f)))
        << again.menu->gameLogo->positionY();
    stage.driver->advance(0.45f, 1.f / 60.f);  // 0.15 s into the scale
    EXPECT_TRUE(onEasedPath(again.menu->startBtn->scaleX(), 0.f, 1.f, 0.15f, 1.0f, eng::ease::elasticOutWith(0.3f)))
        << again.menu->startBtn->scaleX();
    // The path check allows half a unit either way and would accept a scale of 1. This one demands
    // that the button really grows past its full size.
    EXPECT_GT(again.menu->startBtn->scaleX(), 1.2f);  // the overshoot itself
}

TEST(MainScene, LeaveAnimationSendsEveryPieceOffItsEdge) {
    for (int sdk : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "sdk " << sdk);
        GameStage stage;
        FakeHost host;
        host.declareAll();
        host.set("getSdkKind", sdk);
        Menu m(stage);
        // The home positions recorded below are the final ones, so the enter animation has to be
        // over first.
        m.settle();
        MainScene* s = m.menu;
        const eng::Vec2 logo = s->gameLogo->position(), exit = s->exitBtn->position(), music = s->musicBtn->position(),
                        xx = s->xxImage->position(), more = s->moreBtn->position(), about = s->aboutBtn->position();
        const float w = s->size().width, h = s->size().height;

        // Called directly and not through the start button, which would show the chapter screen by
        // 0.45 s. The pieces can thus still be read once they have all arrived.
        s->exitGameAction();
        EXPECT_FALSE(s->startBtn->visible());  // at once
        stage.driver->advance(0.2f, 1.f / 60.f);
        EXPECT_GT(s->gameLogo->positionY(), logo.y);  // all moving together
        EXPECT_LT(s->musicBtn->positionX(), music.x);
        // 0.45 s in all, enough for every move to end, so the positions are compared exactly. Each
        // piece changes one coordinate and keeps the other from its home.
        stage.driver->advance(0.25f, 1.f / 60.f);
        EXPECT_EQ(s->gameLogo->position(), eng::Vec2(logo.x, h + 100));
        EXPECT_EQ(s->exitBtn->position(), eng::Vec2(w + 100, exit.y));
        EXPECT_EQ(s->musicBtn->position(), eng::Vec2(-100, music.y));
        EXPECT_EQ(s->xxImage->position(), eng::Vec2(xx.x, -100));
        // Only the sliding variant takes its code-made buttons along.
        EXPECT_EQ(s->moreBtn->position(), sdk == 2 ? eng::Vec2(-100, more.y) : more);
        EXPECT_EQ(s->aboutBtn->position(), sdk == 2 ? eng::Vec2(-100, about.y) : about);
    }
}

TEST(MainScene, ExitAndAwardDialogButtons) {
    GameStage stage;
    Menu m(stage);
    m.settle();
    MainScene* s = m.menu;
    // Searches below the given box, because both dialogs have a button named Close_btn. Gives null
    // when the node found is not a button.
    auto button = [](eng::Node* box, const char* name) {
        return dynamic_cast<eng::Button*>(UIUtils::seekNodeByName(box, name));
    };
    // The award dialog can only be accepted: its close button is hidden from the start.
    ASSERT_NE(button(s->loginLayer, "Close_btn"), nullptr);
    EXPECT_FALSE(button(s->loginLayer, "Close_btn")->visible());
    EXPECT_EQ(button(s->loginLayer, "Close_btn")->tag(), MainScene::kCloseAward);

    // The menu never pops the exit dialog in itself; shown, its close button pops it out.
    EXPECT_FALSE(s->exitLayer->parent()->visible());
    UIUtils::runShowAction(s->exitLayer);
    // Lets the pop-in finish, so that the buttons are at full size and in place when tapped.
    stage.driver->advance(1.0f, 1.f / 60.f);
    stage.tapNode(button(s->exitLayer, "Close_btn"));
    // The pop-out must be over within 0.15 s and hide both the box and its backing, or the backing
    // would go on covering the menu.
    stage.driver->advance(0.15f, 1.f / 60.f);
    EXPECT_FALSE(s->exitLayer->visible());
    EXPECT_FALSE(s->exitLayer->parent()->visible());
    EXPECT_FALSE(eng::Director::get().ended());

    // Its quit button ends the application.
    UIUtils::runShowAction(s->exitLayer);
    // The dialog can be shown again after being closed, and it has to grow back before its button
    // is tapped.
    stage.driver->advance(1.0f, 1.f / 60.f);
    stage.tapNode(button(s->exitLayer, "Exit_btn"));
    EXPECT_TRUE(eng::Director::get().ended());
}

TEST(MainScene, EveryScreenBuiltAsksForAdvertNine) {
    // Skips the award, so that one tap on start leads to the chapters.
    GameStage stage([](eng::Store& s) { s.setBool("isFirstGame", false); });
    FakeHost host;
    host.declareAll();
    Menu m(stage);
    m.settle();
    stage.tapNode(m.menu->startBtn);
    stage.driver->advance(0.5f, 1.f / 60.f);
    ASSERT_NE(stage.screenAs<BigLevelScene>(), nullptr);
    // On the chapter screen the back key returns to a newly built menu, unlike on the menu itself,
    // where it does nothing.
    stage.driver->key(true);
    stage.steps(2);
    ASSERT_NE(stage.screenAs<MainScene>(), nullptr);
    // Twice for each menu, once for the chapter screen between them.
    EXPECT_EQ(host.argsOf("showAd"), (std::vector<std::vector<long long>>(5, {9})));
}

TEST(MainScene, ButtonsWorkWhileTheySlideIn) {
    GameStage stage;
    Menu m(stage);
    // The slide begins after the 1.2 s wait, so at 1.4 s the button has left its start and is not
    // yet home.
    stage.driver->advance(1.4f, 1.f / 60.f);  // the sound switch is on its way in
    const float x = m.menu->musicBtn->positionX();
    ASSERT_GT(x, -100.f);
    stage.tapNode(m.menu->musicBtn);
    // The tap itself takes some frames. A changed x shows that pressing the button did not stop
    // its slide.
    EXPECT_NE(m.menu->musicBtn->positionX(), x);  // still moving
    EXPECT_FALSE(eng::Store::get().boolValue("isHaveMusic", true));
}
