/*
 * Checks the bridge between the game and its Java host in both directions. Outgoing calls go
 * through JniUtil, which looks each method up by name and signature and falls back to a fixed
 * answer when there is no VM, no match or an exception; FakeHost plays the host and records the
 * calls, and LogCapture holds the log lines. Incoming calls use the exported native functions
 * directly, and their effect is read from the game state, the store, the flags or the director.
 * Director, flags and loop thread are shared by the whole process, so the tests that change them
 * put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/director.h"
#include "game/GameScene.h"
#include "host/HostCallbacks.h"
#include "host/HostInterface.h"
#include "host/JniHelper.h"
#include "host/JniUtil.h"
#include "state/GameManager.h"
#include "state/state_fixture.h"
#include "support/stage.h"
#include "support_game/fake_host.h"
#include "ui/FreeGift.h"

using testing_support::FakeHost;
using testing_support::LogCapture;
using testing_support::StateTest;

// The exported callbacks, as a JVM finds them by their JNI names.
extern "C" {
// The callbacks are declared here by hand and called like ordinary functions. They need C linkage,
// as a JVM finds them by their plain exported names and a mangled name would not link.
JNIEXPORT void JNICALL HOST_NATIVE(freeGift)(JNIEnv*, jclass, jint);
JNIEXPORT void JNICALL HOST_NATIVE(freepayresult)(JNIEnv*, jclass, jint, jint);
JNIEXPORT void JNICALL HOST_NATIVE(getFreePayResultById)(JNIEnv*, jclass, jint);
JNIEXPORT void JNICALL HOST_NATIVE(reSize)(JNIEnv*, jclass, jint);
JNIEXPORT void JNICALL HOST_NATIVE(freeAdDouble)(JNIEnv*, jclass);
JNIEXPORT void JNICALL HOST_NATIVE(pauseGameSad)(JNIEnv*, jclass);
JNIEXPORT void JNICALL HOST_NATIVE(getTesselGameCenterAward)(JNIEnv*, jclass);
JNIEXPORT void JNICALL HOST_NATIVE(exitGameWithAd)(JNIEnv*, jclass);
}

namespace {
// Keeps only the bridge's own lines, in order, and cuts off the nine characters of the prefix.
std::vector<std::string> bridgeLines(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& l : log.lines) {
        if (l.rfind("JniUtil: ", 0) == 0) out.push_back(l.substr(9));
    }
    return out;
}
using Lines = std::vector<std::string>;
}  // namespace

TEST(JniUtil, WithoutAVmEveryQueryFallsBackAndEveryCommandOnlyLogs) {
    // The fallbacks below apply only while no VM is attached. One left behind by another test
    // would make the rest meaningless, so the test stops here.
    ASSERT_FALSE(host::jni::hasVm());
    LogCapture log;
    EXPECT_EQ(JniUtil::getGGAD(), 1);
    EXPECT_EQ(JniUtil::getSdkKind(), 0);
    EXPECT_EQ(JniUtil::isTesselGameCenter(), 0);
    EXPECT_EQ(JniUtil::getUmNumber(), 1);
    EXPECT_EQ(JniUtil::getAdFreeTimeLimit(), 5);
    EXPECT_TRUE(JniUtil::hasMore());
    EXPECT_EQ(JniUtil::getAndroidRandom(2), 0);
    EXPECT_EQ(bridgeLines(log), Lines{}) << "queries log only after a successful lookup";

    // With no host at all the game ends the application itself on exitGame; nothing else
    // ends it.
    struct Case {
        void (*call)();
        Lines lines;
        bool ends = false;
    };
    // The lines differ between commands and are compared exactly. overAndLevelGame writes its
    // closing pausegame line even without a host, while pauseGame writes nothing at all, and
    // toastShow reports the missing function before its own line.
    const Case cases[] = {
        {[] { JniUtil::showAd(9); }, {"===showAd==9=="}},
        {[] { JniUtil::isIngame(true); }, {}},
        {[] { JniUtil::exitGame(); }, {"jni:此函数不存在exitGame()"}, true},
        {[] { JniUtil::enterTesselGameCenter(); }, {"jni:此函数不存在enterTesselGameCenter()"}},
        {[] { JniUtil::toastShow(3); }, {"jni:此函数不存在toastShow()", "toastShow:3"}},
        {[] { JniUtil::pauseGame(); }, {}},
        {[] { JniUtil::overAndLevelGame(0); }, {"ad----0", "pausegame"}},
        {[] { JniUtil::viewMore(); }, {}},
        {[] { JniUtil::yszc(); }, {}},
        {[] { JniUtil::freeGift(); }, {"ad---11"}},
        {[] { JniUtil::freeGiftKind(1); }, {"ad---22"}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        // Clears the ended state before each call; otherwise the end set by exitGame would carry
        // over into the commands after it, which expect none.
        eng::Director::get().reset();
        c.call();
        EXPECT_EQ(bridgeLines(log), c.lines);
        EXPECT_EQ(eng::Director::get().ended(), c.ends) << testing::PrintToString(c.lines);
    }
    // Leaves the shared director fresh for whatever test runs next.
    eng::Director::get().reset();
}

// A host class that is there but whose methods do not match by name and signature: the
// lookup's failure is cleared each time, nothing is called, and every operation falls back
// as it does with no VM at all.
TEST(JniUtil, AHostWithoutMatchingMethodsFallsBackAndLeavesNothingPending) {
    FakeHost fake;
    // JNI matches the full signature as well as the name: J stands for long where the bridge asks
    // for an int, so these lookups must fail.
    for (const char* n : {"showAd", "toastShow", "overAndLevelGame", "freeGiftKind", "getAndroidRandom"}) {
        fake.method(n, "(J)V");  // the right names with other signatures
    }
    for (const char* n : {"getGGAD", "getSdkKind", "isTesselGameCenter", "getUmNumber", "getAdFreeTimeLimit"}) {
        // The 42 is a marker that matches none of the fallbacks, so calling one of these methods
        // by mistake would show in the answer.
        fake.method(n, "()J", 42);
    }
    // Declared as returning int instead of boolean. Its 0 is the opposite of the fallback, so a
    // wrong call would turn the answer to false.
    fake.method("hasMore", "()I", 0);
    fake.method("isIngame", "(I)V");
    LogCapture log;
    struct Query {
        int (*call)();
        int fallback;
    };
    const Query queries[] = {
        {[] { return JniUtil::getGGAD(); }, 1},
        {[] { return JniUtil::getSdkKind(); }, 0},
        {[] { return JniUtil::isTesselGameCenter(); }, 0},
        {[] { return JniUtil::getUmNumber(); }, 1},
        {[] { return JniUtil::getAdFreeTimeLimit(); }, 5},
        {[] { return int(JniUtil::hasMore()); }, 1},
        {[] { return JniUtil::getAndroidRandom(2); }, 0},
    };
    for (const Query& q : queries) {
        EXPECT_EQ(q.call(), q.fallback);
        // A failed lookup leaves an exception pending in JNI, and most JNI calls are not allowed
        // until it is cleared, so this is checked after every query and not just once at the end.
        EXPECT_EQ(fake.pending, nullptr);
    }
    EXPECT_EQ(bridgeLines(log), Lines{});

    // Starts from a director that has not ended, so the check after exitGame can only see what
    // exitGame itself did.
    eng::Director::get().reset();
    JniUtil::exitGame();
    EXPECT_EQ(fake.pending, nullptr);
    EXPECT_FALSE(eng::Director::get().ended()) << "a host without exitGame decides for itself";
    JniUtil::toastShow(1);
    JniUtil::overAndLevelGame(0);
    JniUtil::isIngame(true);
    JniUtil::showAd(0);
    JniUtil::pauseGame();
    EXPECT_EQ(fake.pending, nullptr);
    EXPECT_EQ(bridgeLines(log), (Lines{"jni:此函数不存在exitGame()", "jni:此函数不存在toastShow()", "toastShow:1",
                                       "ad----0", "pausegame", "===showAd==0=="}));
    EXPECT_TRUE(fake.calls().empty());
}

// With a host that has the methods, the log lines around each call are the ones the
// bridge documents, and answers pass through unchanged (no range check).
TEST(JniUtil, FoundMethodsAnswerUnchangedWithTheirLogLines) {
    FakeHost fake;
    fake.declareAll();
    fake.set("getGGAD", 4);
    fake.set("getSdkKind", 7);
    // Values such as -2 here and 9 for a random bound of 2 lie outside what the game would expect;
    // they must arrive as given, without being clamped or replaced.
    fake.set("isTesselGameCenter", -2);
    fake.set("getUmNumber", 2);
    fake.set("getAdFreeTimeLimit", 0);
    // Any nonzero answer counts as true, and the log shows it as 1 and not as 5.
    fake.set("hasMore", 5);
    fake.set("getAndroidRandom", 9);
    LogCapture log;
    EXPECT_EQ(JniUtil::getGGAD(), 4);
    EXPECT_EQ(JniUtil::getSdkKind(), 7);
    EXPECT_EQ(JniUtil::isTesselGameCenter(), -2);
    EXPECT_EQ(JniUtil::getUmNumber(), 2);
    EXPECT_EQ(JniUtil::getAdFreeTimeLimit(), 0);
    EXPECT_TRUE(JniUtil::hasMore());
    EXPECT_EQ(JniUtil::getAndroidRandom(2), 9);
    EXPECT_EQ(fake.argsOf("getAndroidRandom"), (std::vector<std::vector<long long>>{{2}}));
    // Only hasMore and getAndroidRandom write lines among these seven queries, two lines each, in
    // the order they were called.
    EXPECT_EQ(bridgeLines(log),
              (Lines{"call int func2() succeed", "func2 return = 1", "call int func2() succeed", "func2 return = 9"}));

    struct Case {
        void (*call)();
        const char* method;
        std::vector<long long> args;
        Lines lines;
    };
    const Case cases[] = {
        {[] { JniUtil::showAd(8); }, "showAd", {8}, {"===showAd==8==", "call int showAd(int a, int b) succeed"}},
        {[] { JniUtil::isIngame(true); }, "isIngame", {1}, {}},
        {[] { JniUtil::isIngame(false); }, "isIngame", {0}, {}},
        {[] { JniUtil::exitGame(); }, "exitGame", {}, {}},
        {[] { JniUtil::toastShow(2); }, "toastShow", {2}, {"toastShow:2"}},
        {[] { JniUtil::pauseGame(); }, "pauseGame", {}, {"pausegame"}},
        {[] { JniUtil::overAndLevelGame(0); },
         "overAndLevelGame",
         {0},
         {"ad----0", "call int overAndLevelGame(int a) succeed", "pausegame"}},
        {[] { JniUtil::freeGift(); }, "freeGift", {}, {"ad---11"}},
        {[] { JniUtil::freeGiftKind(1); }, "freeGiftKind", {1}, {"ad---22"}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        // Calls and log lines are both cleared, so each case is judged on exactly one recorded
        // call.
        fake.clearCalls();
        c.call();
        // This has to be an ASSERT: with no recorded call, the accesses to element 0 below would
        // read past the end of the list.
        ASSERT_EQ(fake.calls().size(), 1u) << c.method;
        EXPECT_EQ(fake.calls()[0].name, c.method);
        EXPECT_EQ(fake.calls()[0].args, c.args) << c.method;
        EXPECT_EQ(bridgeLines(log), c.lines) << c.method;
    }
}

// The interface table is what the Java hosts are checked against (tests/host/
// HostInterfaceCheck.java): every method in it must be one a JniUtil operation looks up,
// by that name and signature (the stand-in answers nothing else).
TEST(JniUtil, EveryMethodOfTheInterfaceTableIsLookedUpUnderItsSignature) {
    FakeHost fake;
    fake.declareAll();
    JniUtil::showAd(9);
    JniUtil::isIngame(true);
    JniUtil::exitGame();
    JniUtil::enterTesselGameCenter();
    JniUtil::getAndroidRandom(2);
    JniUtil::getAdFreeTimeLimit();
    JniUtil::getUmNumber();
    JniUtil::getGGAD();
    JniUtil::hasMore();
    JniUtil::toastShow(0);
    JniUtil::getSdkKind();
    JniUtil::isTesselGameCenter();
    JniUtil::pauseGame();
    JniUtil::overAndLevelGame(0);
    JniUtil::viewMore();
    JniUtil::yszc();
    JniUtil::freeGift();
    JniUtil::freeGiftKind(1);
    // The two checks work together. A count of one for each entry shows that no table entry goes
    // unused, and the equal totals show that no operation calls a method outside the table.
    for (const host::InterfaceEntry& e : host::kHostMethods) EXPECT_EQ(fake.count(e.name), 1) << e.name;
    EXPECT_EQ(fake.calls().size(), std::size(host::kHostMethods));
}

TEST(JniUtil, AThrowingHostMethodIsClearedAndFallsBack) {
    FakeHost fake;
    fake.declareAll();
    // One throwing method for each return type, int, boolean and void; getSdkKind stays sound, to
    // show at the end that the bridge still works.
    fake.throwing("getGGAD", "()I");
    fake.throwing("hasMore", "()Z");
    fake.throwing("pauseGame", "()V");
    fake.set("getSdkKind", 3);
    LogCapture log;
    EXPECT_EQ(JniUtil::getGGAD(), 1);
    // The exception must be cleared, not just logged, because a pending one would spoil the next
    // JNI call.
    EXPECT_EQ(fake.pending, nullptr);
    EXPECT_TRUE(log.contains("host method getGGAD threw java.lang.IllegalStateException"));
    EXPECT_TRUE(JniUtil::hasMore());
    log.lines.clear();
    JniUtil::pauseGame();
    // pauseGame logs its line only after the host call has succeeded, so after an exception the
    // line must be missing.
    EXPECT_FALSE(log.contains("JniUtil: pausegame")) << "the trailing line follows a successful call only";
    // The next call works as if nothing happened.
    EXPECT_EQ(JniUtil::getSdkKind(), 3);
    EXPECT_EQ(fake.pending, nullptr);
}

TEST(JniHelper, ExportedCallbackNamesFollowTheJniRuleForTheHostClass) {
    // Compares the name worked out at run time from the host class with the one the macro builds
    // at compile time. If they drifted apart, a JVM would not find the callbacks.
    EXPECT_EQ(host::jni::exportedName(host::jni::hostClassName(), "freeGift"),
              std::string(FRUIT_JNI_STR(HOST_NATIVE(freeGift))));
    EXPECT_EQ(host::jni::exportedName("org/fruitslice/host/TestJni", "reSize"),
              "Java_org_fruitslice_host_TestJni_reSize");
    // The escapes of the JNI rule in one name: a slash becomes _, an underscore becomes _1 and a
    // dollar sign becomes _00024. So a_b turns into a_1b, Test$Jni into Test_00024Jni and get_x
    // into get_1x, while the digit in c1 stays as it is.
    EXPECT_EQ(host::jni::exportedName("a_b/c1/Test$Jni", "get_x"), "Java_a_1b_c1_Test_00024Jni_get_1x");
}

using HostCallbacks = StateTest;

TEST_F(HostCallbacks, GrantsReachTheStore) {
    struct Case {
        int kind, count;
        int shalou, xgsy, fuhuo;  // expected counts (start 1, 1, 0)
    };
    // Kind 0 adds to shalou, 1 to fuhuo and 2 to xgsy; 3 and -1 change nothing. A negative count
    // takes away but stops at zero: 1 - 4 gives 0.
    const Case cases[] = {
        {0, 2, 3, 1, 0}, {1, 3, 1, 1, 3}, {2, 4, 1, 5, 0}, {3, 5, 1, 1, 0}, {-1, 5, 1, 1, 0}, {0, -4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Wiping the directory and relaunching puts the counts back to their starting values, so
        // grants do not add up from case to case.
        std::filesystem::remove_all(dir_);
        relaunch();
        HOST_NATIVE(freepayresult)(nullptr, nullptr, c.kind, c.count);
        EXPECT_EQ(gm()->getShalouNum(), c.shalou) << "kind " << c.kind;
        EXPECT_EQ(gm()->getXgsyNum(), c.xgsy) << "kind " << c.kind;
        EXPECT_EQ(gm()->getFuhuoNum(), c.fuhuo) << "kind " << c.kind;
        // Reads the value back from disk, so a grant held only in memory would fail. The default
        // of 1 covers the cases where the count was never changed and may not have been written.
        EXPECT_EQ(onDisk().intValue("shalouNum", 1), c.shalou);
    }
    HOST_NATIVE(getFreePayResultById)(nullptr, nullptr, 4);
    EXPECT_TRUE(gm()->getIsHaveEquip2());
    HOST_NATIVE(getTesselGameCenterAward)(nullptr, nullptr);
    // The last case left fuhuo at 0, so the award of one shows as exactly 1.
    EXPECT_EQ(gm()->getFuhuoNum(), 1);
}

TEST_F(HostCallbacks, FlagsAreRaisedForThePolls) {
    // These flags outlive a single test, so they are lowered first; otherwise a raised flag could
    // come from earlier.
    FreeGift::jlwp = false;
    gm()->dealButton = 0;
    LogCapture log;
    // The argument 77 is arbitrary: the callback raises the flag whatever number it gets.
    HOST_NATIVE(freeGift)(nullptr, nullptr, 77);
    EXPECT_TRUE(FreeGift::jlwp);
    EXPECT_TRUE(log.contains("JniUtil: freeGift"));
    HOST_NATIVE(freeAdDouble)(nullptr, nullptr);
    EXPECT_EQ(gm()->dealButton, 101);
    HOST_NATIVE(pauseGameSad)(nullptr, nullptr);
    EXPECT_TRUE(GameScene::mustPauseGame);

    // The whole store is compared before and after, as exitGameWithAd may log but must not change
    // any saved value.
    std::string before = store().dump();
    HOST_NATIVE(exitGameWithAd)(nullptr, nullptr);
    EXPECT_TRUE(log.contains("JniUtil: exitGameWithAd"));
    EXPECT_EQ(store().dump(), before);
    // Lowered again so that later tests that poll these flags do not see a gift or a pause nobody
    // asked for.
    FreeGift::jlwp = false;
    GameScene::mustPauseGame = false;
}

TEST(HostCallbacksReSize, ModesSetTheDesignResolutionWithExactFit) {
    testing_support::Stage stage;
    eng::Director& d = eng::Director::get();
    d.setFrameSize({1280.f, 720.f});
    struct Case {
        int mode;
        float height;
        const char* line;
    };
    // Mode 1 doubles the height of 480 and mode 2 halves it; every other value, negative ones
    // included, is treated like mode 0.
    const Case cases[] = {{1, 960, "reSize111"},
                          {2, 240, "reSize222"},
                          {0, 480, "reSize000"},
                          {3, 480, "reSize000"},
                          {-1, 480, "reSize000"}};
    for (const Case& c : cases) {
        LogCapture log;
        // The odd height of 123 matches none of the expected results, so a callback that left the
        // resolution alone would be noticed in every case.
        d.setDesignResolution({800.f, 123.f});
        HOST_NATIVE(reSize)(nullptr, nullptr, c.mode);
        EXPECT_EQ(d.designSize(), eng::Size(800.f, c.height)) << "mode " << c.mode;
        EXPECT_EQ(d.frameSize(), eng::Size(1280.f, 720.f));
        EXPECT_EQ(bridgeLines(log), (Lines{"reSize", c.line}));
        // Exact fit: each axis on its own, the design corners at the frame corners.
        EXPECT_EQ(d.pixelsToDesign({1280.f, 0.f}), eng::Vec2(800.f, c.height));
    }
}

TEST_F(HostCallbacks, AGrantFromAnotherThreadWaitsForTheLoop) {
    // Makes this test's thread the loop thread, so that the call from the other thread counts as
    // off the loop.
    host::setLoopThread();
    LogCapture log;
    // The counter runs for the whole process, so the test compares against its value before the
    // call and not against zero.
    const int before = host::callbackCounts().offLoop;
    std::thread other([] { HOST_NATIVE(freepayresult)(nullptr, nullptr, 0, 2); });
    // Joining first means the callback has fully returned before the state is read, so the
    // unchanged count is no accident of timing.
    other.join();
    EXPECT_EQ(gm()->getShalouNum(), 1) << "not applied off the loop thread";
    EXPECT_EQ(host::callbackCounts().offLoop, before + 1);
    EXPECT_TRUE(log.contains("callback freepayresult arrived off the game-loop thread"));
    // On the loop thread callbacks apply at once; the held one at the next frame.
    HOST_NATIVE(freepayresult)(nullptr, nullptr, 2, 1);
    // This grant, made later but on the loop thread, takes effect ahead of the one still held: 1 +
    // 1 = 2.
    EXPECT_EQ(gm()->getXgsyNum(), 2);
    // Returns how many held callbacks it ran. The waiting grant of two now brings shalou from 1 to
    // 3, and the second run finds nothing, so a held callback is applied once only.
    EXPECT_EQ(host::runHeldCallbacks(), 1);
    EXPECT_EQ(gm()->getShalouNum(), 3);
    EXPECT_EQ(host::runHeldCallbacks(), 0);
    // Takes the loop thread mark off again, so that the state of this test does not carry over
    // into others.
    host::clearLoopThread();
}
