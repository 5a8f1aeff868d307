/*
 * Starts the game application on a test stage and checks what launch leaves in the director and
 * the file system, then how the application pauses and resumes. The fixture points the file system
 * at the built assets before each test; the test calls startGameApplication and steps the stage
 * where it needs a running scene. Director, file system and application object are shared by the
 * process, so a test sets any starting value it depends on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "support/stage.h"

using testing_support::LogCapture;
using testing_support::Stage;

namespace {
class GameApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileSystem::get().reset();
        eng::FileSystem::get().setAssetRoot(FRUIT_ASSET_ROOT);
    }
    void TearDown() override { eng::FileSystem::get().reset(); }
    // Gives null when there is no running scene or it has no children, so a cast of the result
    // fails the expectation instead of crashing.
    eng::Node* firstLayer() {
        eng::Scene* s = eng::Director::get().runningScene();
        return s && !s->children().empty() ? s->children().front() : nullptr;
    }
    Stage stage;
};
}  // namespace

TEST_F(GameApplicationTest, LaunchSetsGeometryRateAndSearchFoldersThenShowsTheLoadingScene) {
    eng::Director& d = eng::Director::get();
    // These three settings start at values launch has to change, so the checks below cannot pass
    // on leftovers.
    d.setDesignResolution({100.f, 100.f});
    d.setStatsVisible(true);
    d.setFrameInterval(1.f / 30.f);
    LogCapture log;
    ASSERT_TRUE(app::startGameApplication());
    EXPECT_TRUE(log.contains("main: "));

    // Comparing vectors checks the order as well as the contents.
    const std::vector<std::string> folders = {"particle", "checkpoint", "Tips",  "sword", "LevelData",
                                              "TaskIcon", "Shop",       "audio", "",      "res"};
    EXPECT_EQ(eng::FileSystem::get().searchPaths(), folders);
    EXPECT_EQ(d.designSize(), eng::Size(800.f, 480.f));
    EXPECT_FALSE(d.statsVisible());
    EXPECT_FLOAT_EQ(d.frameInterval(), 1.f / 60.f);
    stage.step();
    EXPECT_NE(dynamic_cast<LoadScene*>(firstLayer()), nullptr);

    eng::SurfaceAttributes attrs{0, 0, 0, 0, 0, 0};
    app::nativeStart()->configureSurface(attrs);
    EXPECT_EQ(std::vector<int>({attrs.red, attrs.green, attrs.blue, attrs.alpha, attrs.depth, attrs.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
    // One application object for the process.
    EXPECT_EQ(app::nativeStart(), app::nativeStart());
}

TEST_F(GameApplicationTest, AWideScreenStretchesTheDesignAreaWithoutBorders) {
    eng::Director& d = eng::Director::get();
    // Each axis has its own scale, 1920 / 800 = 2.4 and 1080 / 480 = 2.25, and y is flipped. Pixel
    // (960, 540) becomes (960 / 2.4, (1080 - 540) / 2.25) = (400, 240).
    d.setFrameSize({1920.f, 1080.f});
    app::startGameApplication();
    EXPECT_EQ(d.frameSize(), eng::Size(1920.f, 1080.f)) << "an existing view is kept";
    EXPECT_EQ(d.pixelsToDesign({0.f, 1080.f}), eng::Vec2(0.f, 0.f));
    EXPECT_EQ(d.pixelsToDesign({1920.f, 0.f}), eng::Vec2(800.f, 480.f));
    EXPECT_EQ(d.pixelsToDesign({960.f, 540.f}), eng::Vec2(400.f, 240.f));
}

TEST_F(GameApplicationTest, BackgroundStopsTheLoopAndForegroundResumesTheSameScene) {
    app::startGameApplication();
    stage.step();
    eng::Director& d = eng::Director::get();
    eng::Scene* shown = d.runningScene();
    int ticks = 0;
    shown->scheduleEvery("tick", 0.f, [&ticks](float) { ++ticks; });
    // The second round shows that a resumed loop can be stopped and started again.
    for (int round = 0; round < 2; ++round) {
        app::nativeStart()->didEnterBackground();
        EXPECT_FALSE(d.loopRunning());
        const int before = ticks;
        stage.steps(30);
        EXPECT_EQ(ticks, before) << "nothing advances in the background";
        app::nativeStart()->willEnterForeground();
        EXPECT_TRUE(d.loopRunning());
        stage.steps(2);
        EXPECT_GT(ticks, before);
        EXPECT_EQ(d.runningScene(), shown);
    }
}
