// The whole desktop game driven by a script, as `fruitgame --headless --script` runs it:
// launch, loading screen, main menu, the first-game award, the chapter screen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "desktop/Runner.h"
#include "engine/director.h"
#include "engine/store.h"
#include "menus/BigLevelScene.h"
#include "state/GameManager.h"
#include "support/stage.h"

namespace fs = std::filesystem;

namespace {

struct ScriptedGame {
    explicit ScriptedGame(const std::string& script) {
        dir = fs::temp_directory_path() / ("fruit-scripted-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "run.txt") << script;
    }
    ~ScriptedGame() { fs::remove_all(dir); }
    // Runs to the end of the script; returns the exit status. `atEnd` looks at the game
    // before it shuts down.
    template <class AtEnd>
    int go(AtEnd atEnd, std::vector<std::string> extra = {}) {
        bool done = false;
        std::vector<std::string> args = {"--headless",
                                         "--seed",
                                         "7",
                                         "--asset-root",
                                         FRUIT_ASSET_ROOT,
                                         "--save-dir",
                                         (dir / "save").string(),
                                         "--script",
                                         (dir / "run.txt").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        int status = app::runnerStart(args, done);
        if (status != 0 || done) return status;
        GameManager::resetForTests();  // reads the run's own store
        int frames = 0;
        while (app::runnerFrame()) ++frames;
        atEnd();
        return app::runnerFinish();
    }
    fs::path dir;
};

}  // namespace

TEST(ScriptedRun, NewPlayerTakesTheAwardAndReachesTheChapterScreen) {
    ScriptedGame run(R"(# loading screen, then the menu slides in
wait 4
tap StartBtn
wait 1
tap IsOk_btn
wait 2
# chapter 2 is locked for a new player
tap LevelBtn_2
wait 0.5
)");
    testing_support::LogCapture log;
    int status = run.go(
        [&] {
            EXPECT_NE(dynamic_cast<BigLevelScene*>(eng::Director::get().runningScene()->children().front()), nullptr);
        },
        {"--screenshot", (run.dir / "chapter.png").string()});
    EXPECT_EQ(status, 0);
    SDL_Surface* picture = IMG_Load((run.dir / "chapter.png").string().c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(picture->w, 800);
    EXPECT_EQ(picture->h, 480);
    // It is the chapter screen: open sky right of the third card, where the menu has wood.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    const Uint8* px = static_cast<const Uint8*>(rgba->pixels) + 200 * rgba->pitch + 770 * 4;
    EXPECT_GT(int(px[2]), int(px[0]) + 40) << "rgb " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(picture);
    eng::Store& store = eng::Store::get();
    EXPECT_FALSE(store.boolValue("isFirstGame", true));
    EXPECT_EQ(store.intValue("shalouNum", 0), 2);
    EXPECT_EQ(store.intValue("xgsyNum", 0), 2);
    EXPECT_EQ(store.intValue("fuhuoNum", 0), 1);
}

// At density 2 the headless frame is twice the design size; the script's taps, in design
// units, still reach the same buttons.
TEST(ScriptedRun, ADensityTwoRunDrawsTwiceTheDesignSize) {
    ScriptedGame run("wait 4\ntap StartBtn\nwait 1\ntap IsOk_btn\nwait 2\n");
    int status = run.go(
        [&] {
            EXPECT_NE(dynamic_cast<BigLevelScene*>(eng::Director::get().runningScene()->children().front()), nullptr);
        },
        {"--density", "2", "--screenshot", (run.dir / "chapter.png").string()});
    EXPECT_EQ(status, 0);
    SDL_Surface* picture = IMG_Load((run.dir / "chapter.png").string().c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(picture->w, 1600);
    EXPECT_EQ(picture->h, 960);
    SDL_FreeSurface(picture);
}

TEST(ScriptedRun, ANameThatIsNotOnScreenFailsTheRun) {
    ScriptedGame run("wait 2\ntap NoSuchButton\nwait 0.1\n");
    testing_support::LogCapture log;
    EXPECT_EQ(run.go([] {}), 1);
    EXPECT_TRUE(log.contains("no visible node named NoSuchButton"));
}
