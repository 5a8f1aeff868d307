// The phone's entry point, run here in a real SDL window (the dummy video driver of the
// test run) with a stepped clock: the order it starts things in, the bridge's loop thread,
// and the end of the loop.
#include <gtest/gtest.h>
#include <jni.h>

#include <SDL.h>

#include <string>
#include <thread>

#include "app/LoadScene.h"
#include "app/PhoneMain.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "host/HostCallbacks.h"
#include "host/JniHelper.h"
#include "state/state_fixture.h"
#include "support/stage.h"

extern "C" JNIEXPORT void JNICALL HOST_NATIVE(freepayresult)(JNIEnv*, jclass, jint, jint);

using testing_support::LogCapture;

namespace {
class PhoneMain : public testing_support::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        eng::Director::get().reset();
        eng::FileSystem::get().reset();
        eng::FileSystem::get().setAssetRoot(FRUIT_ASSET_ROOT);
    }
    void TearDown() override {
        eng::Director::get().reset();
        eng::FileSystem::get().reset();
        StateTest::TearDown();
    }
};
}  // namespace

TEST_F(PhoneMain, StartsTheHookFirstAppliesHeldCallbacksBeforeFramesAndEndsOnQuit) {
    LogCapture log;
    double now = 0.0;
    app::PhoneLoop loop;
    loop.clock = {[&now] { return now; }, [&now](double s) { now += s; }};
    int frames = 0, before = -1;
    bool heldWasApplied = false, loadingSceneShown = false;
    loop.beforeFrame = [&] {
        ++frames;
        if (frames == 2) {
            // A grant the host sends from one of its own threads waits for this thread.
            before = gm()->getShalouNum();
            std::thread([] { HOST_NATIVE(freepayresult)(nullptr, nullptr, 0, 2); }).join();
            EXPECT_EQ(gm()->getShalouNum(), before) << "not applied off the loop thread";
        } else if (frames == 3) {
            heldWasApplied = gm()->getShalouNum() == before + 2;
            eng::Scene* s = eng::Director::get().runningScene();
            loadingSceneShown = s && !s->children().empty() && dynamic_cast<LoadScene*>(s->children().front());
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    const host::CallbackCounts counts = host::callbackCounts();
    EXPECT_EQ(app::runOnPhone(nullptr, loop), 0);

    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front().rfind("main: ", 0), 0u) << "the start hook's line comes first: " << log.lines.front();
    EXPECT_TRUE(heldWasApplied);
    EXPECT_TRUE(loadingSceneShown);
    EXPECT_EQ(host::callbackCounts().offLoop, counts.offLoop + 1);
    EXPECT_EQ(frames, 3) << "the loop ends at the frame that reads the quit";
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON), "1");
    // The loop thread is forgotten again: a late callback applies where it arrives.
    std::thread([] { HOST_NATIVE(freepayresult)(nullptr, nullptr, 0, 1); }).join();
    EXPECT_EQ(gm()->getShalouNum(), before + 3);
}
