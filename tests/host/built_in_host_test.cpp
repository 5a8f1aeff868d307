// The desktop game's built-in host: its answers through the bridge, its messages, and what
// the game's screens make of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/text_label.h"
#include "game/GameScene.h"
#include "host/BuiltInHost.h"
#include "host/JniUtil.h"
#include "menus/BigLevelScene.h"
#include "menus/MainScene.h"
#include "support/stage.h"
#include "support_game/fake_host.h"
#include "support_game/game_table.h"
#include "ui/UIUtils.h"

using testing_support::FakeHost;
using testing_support::GameStage;
using testing_support::GameTable;
using testing_support::LogCapture;
using testing_support::Stage;
using Lines = std::vector<std::string>;

namespace {
// Ties the built-in host to a scope: the destructor uninstalls it even when a failed ASSERT leaves
// the test early, so tests that expect no host are not affected.
struct Installed {
    Installed() { host::builtin::install(); }
    ~Installed() { host::builtin::uninstall(); }
};

// Returns the captured lines of one tag in order, with the tag cut off; the 2 skips the colon and
// the space after it.
Lines linesOf(const LogCapture& log, const std::string& tag) {
    Lines out;
    for (const auto& l : log.lines) {
        if (l.rfind(tag + ": ", 0) == 0) out.push_back(l.substr(tag.size() + 2));
    }
    return out;
}

// The text of the message on screen, "" when there is none.
std::string messageOnScreen() {
    // Looks the message box up by name in the running scene and reads its first child as the
    // label. A missing scene, box or label all read as an empty string.
    eng::Scene* scene = eng::Director::get().runningScene();
    eng::Node* box = scene ? scene->childByName(host::builtin::kMessageName) : nullptr;
    if (!box || box->children().empty()) return "";
    auto* label = dynamic_cast<eng::TextLabel*>(box->children().front());
    return label ? label->text() : "";
}
}  // namespace

TEST(BuiltInHost, AnswersEveryMethodAsAFoundOneWithItsLogLines) {
    Installed builtIn;
    LogCapture log;
    EXPECT_EQ(JniUtil::getGGAD(), 1);
    EXPECT_EQ(JniUtil::getSdkKind(), 0);
    EXPECT_EQ(JniUtil::isTesselGameCenter(), 0);
    EXPECT_EQ(JniUtil::getUmNumber(), 1);
    EXPECT_EQ(JniUtil::getAdFreeTimeLimit(), 0);
    EXPECT_FALSE(JniUtil::hasMore());
    // Of the queries called so far only hasMore logs anything, and it returns false here, whereas
    // with no host at all it falls back to true.
    EXPECT_EQ(linesOf(log, "JniUtil"), (Lines{"call int func2() succeed", "func2 return = 0"}));
    // The answer is random, so repeated draws check the range 0 to 1 and not a particular value. A
    // bound of 0 must still return, with 0.
    for (int i = 0; i < 50; ++i) {
        int r = JniUtil::getAndroidRandom(2);
        EXPECT_TRUE(r == 0 || r == 1) << r;
    }
    EXPECT_EQ(JniUtil::getAndroidRandom(0), 0);

    // One command with what it should leave behind: its exact log lines, the message on screen and
    // whether the application has ended. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    struct Case {
        void (*call)();
        Lines lines;
        const char* message;  // "" for none
        bool ends = false;
    };
    const Case cases[] = {
        {[] { JniUtil::showAd(9); }, {"===showAd==9==", "call int showAd(int a, int b) succeed"}, ""},
        {[] { JniUtil::showAd(8); }, {"===showAd==8==", "call int showAd(int a, int b) succeed"}, ""},
        {[] { JniUtil::showAd(0); },
         {"===showAd==0==", "call int showAd(int a, int b) succeed"},
         host::builtin::kNoAdvert},
        {[] { JniUtil::isIngame(true); }, {}, ""},
        {[] { JniUtil::exitGame(); }, {}, "", true},
        {[] { JniUtil::enterTesselGameCenter(); }, {}, host::builtin::kNoGameCentre},
        {[] { JniUtil::toastShow(0); }, {"toastShow:0"}, host::builtin::kChapterLocked},
        {[] { JniUtil::toastShow(3); }, {"toastShow:3"}, ""},
        {[] { JniUtil::pauseGame(); }, {"pausegame"}, ""},
        {[] { JniUtil::overAndLevelGame(0); },
         {"ad----0", "call int overAndLevelGame(int a) succeed", "pausegame"},
         ""},
        {[] { JniUtil::viewMore(); }, {}, host::builtin::kNoMoreGames},
        {[] { JniUtil::yszc(); }, {}, host::builtin::kPrivacy},
        {[] { JniUtil::freeGift(); }, {"ad---11"}, host::builtin::kNoAdvert},
        {[] { JniUtil::freeGiftKind(1); }, {"ad---22"}, host::builtin::kNoAdvert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines) + c.message);
        // Each case gets a stage of its own, since a message or the end set by one case would
        // otherwise be seen by the next. The log is cleared after the stage is built, so only
        // lines from the call are compared.
        Stage stage;
        log.lines.clear();
        c.call();
        EXPECT_EQ(linesOf(log, "JniUtil"), c.lines);
        EXPECT_EQ(messageOnScreen(), c.message);
        EXPECT_EQ(eng::Director::get().ended(), c.ends);
    }
}

TEST(BuiltInHost, AMessageStaysTwoSecondsFadesAndANewOneReplacesIt) {
    Installed builtIn;
    Stage stage;
    LogCapture log;
    host::builtin::showMessage("first");
    // One second into the first message. If the second one inherited the first one's clock, it
    // would be gone after the 120 steps below, 180 steps from the first message's start.
    stage.steps(60);
    host::builtin::showMessage("second");
    EXPECT_EQ(messageOnScreen(), "second");
    int boxes = 0;
    // Adds the result of each comparison as 0 or 1; the total must be 1, so the old box is removed
    // and not merely covered.
    for (eng::Node* n : stage.scene->children()) boxes += n->name() == host::builtin::kMessageName;
    EXPECT_EQ(boxes, 1);
    stage.steps(2 * 60);  // the new one's two seconds count from its own start
    EXPECT_EQ(messageOnScreen(), "second");
    // Half a second more is enough for the fade to finish and the box to leave the scene.
    stage.steps(30);
    EXPECT_EQ(messageOnScreen(), "");
    EXPECT_EQ(linesOf(log, "host"), (Lines{"message: first", "message: second"}));
}

TEST(BuiltInHost, AJvmHostAnswersInsteadOfIt) {
    Installed builtIn;
    FakeHost fake;
    fake.declareAll();
    fake.set("getGGAD", 4);
    fake.set("getAdFreeTimeLimit", 3);
    EXPECT_EQ(JniUtil::getGGAD(), 4);
    EXPECT_EQ(JniUtil::getAdFreeTimeLimit(), 3);
    Stage stage;
    JniUtil::showAd(0);
    EXPECT_EQ(fake.argsOf("showAd"), (std::vector<std::vector<long long>>{{0}}));
    // The built-in host would have shown its message about adverts for showAd(0). An empty screen
    // shows that the call went to the JVM host alone, not to both.
    EXPECT_EQ(messageOnScreen(), "");
}

// What needs an advert is hidden by the game's own rules, and what still shows says why it
// gives nothing.
TEST(BuiltInHost, TheScreensHideWhatNeedsAnAdvertAndSayWhatIsMissing) {
    Installed builtIn;
    {
        GameStage stage;
        eng::Director::get().replaceScene(MainScene::createScene());
        stage.driver->advance(3.0f, 1.f / 60.f);
        int more = 0;
        // Counts the buttons by tag, so a button that was created but hidden would fail this as
        // well: with hasMore false it must not be made at all.
        for (eng::Node* n : stage.screen()->children().front()->children()) more += n->tag() == MainScene::kMore;
        EXPECT_EQ(more, 0);

        eng::Director::get().replaceScene(BigLevelScene::createScene());
        stage.step();
        stage.driver->advance(1.0f, 1.f / 60.f);
        stage.tapNode(stage.screenAs<BigLevelScene>()->levelBtn[1]);  // locked for a new player
        EXPECT_EQ(messageOnScreen(), host::builtin::kChapterLocked);
    }
    {
        GameTable table;
        GameScene* game = table.open(1, 3);
        // Unlike the button above, this one exists and is only invisible, so the pointer has to be
        // checked before its visibility is read.
        ASSERT_NE(game->freeGiftButton, nullptr);
        EXPECT_FALSE(game->freeGiftButton->visible());
        table.driver->advance(1.f);
        // The double button asks for an advert first. The built-in host has none to show and
        // grants nothing, which is why the dialog is still open half a second later.
        table.tapNode(UIUtils::seekNodeByName(game->taskLayer, "Double_btn"));
        EXPECT_EQ(messageOnScreen(), host::builtin::kNoAdvert);
        table.driver->advance(0.5f);
        EXPECT_TRUE(game->isPaused);  // no reward, no start: the goal dialog stays
        EXPECT_TRUE(game->taskLayer->visible());
    }
}
