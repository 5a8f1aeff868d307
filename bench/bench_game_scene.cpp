// A running game scene headless, as tests and the level tools run it: the frame step, the
// flying objects, halves, bursts and stains, and the batch built every step (nothing is
// rasterised). Two figures:
//
//   BM_GameSceneStep  one director step of a game in full swing: chapter 2, where objects
//                     stay longest in the air, between 5 s and 25 s of each game, a finger
//                     slicing whatever is in view (a new game starts, untimed, as one ends)
//   BM_WholeGame      a whole 30-second game of chapter 1 level 3 from its start to the end
//                     dialog; "x_real_time" is game time over wall time
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/Random.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/sprite_frames.h"
#include "engine/store.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "ui/UIUtils.h"

namespace {

constexpr float kDt = 1.f / 60.f;

// The game's files, a store of its own, the sheets registered, the generator seeded.
class GameBench {
public:
    GameBench() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        eng::log::setQuiet(true);
        eng::log::setSink([](std::string_view, std::string_view) {});
        eng::Director::get().reset();
        driver_ = std::make_unique<eng::HeadlessDriver>();
        eng::FileSystem& files = eng::FileSystem::get();
        files.reset();
        files.setAssetRoot(FRUIT_ASSET_ROOT);
        files.setSearchPaths(std::vector<std::string>(std::begin(app::kSearchFolders), std::end(app::kSearchFolders)));
        files.addSearchPath("res");
        storeDir_ = std::filesystem::temp_directory_path() / ("fruit-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(storeDir_);
        eng::Store::get().setDirectory(storeDir_.string());
        GameManager::resetForTests();
        for (const char* list : {"effect.plist", "keepcutTips.plist", "fruits.plist"}) {
            eng::SpriteFrameCache::get().addFramesFromFile(list);
        }
        app::setFixedSeed(5u);
    }
    ~GameBench() {
        eng::Director::get().reset();
        driver_.reset();
        std::error_code ec;
        std::filesystem::remove_all(storeDir_, ec);
    }

    // A started game of a level, past its goal dialog.
    GameScene* start(int chapter, int level) {
        GameManager::getInstance()->setBigLevelId(chapter);
        GameManager::getInstance()->setLevelId(level);
        eng::Director::get().runScene(GameScene::createScene());
        driver_->advance(0.2f, kDt);
        GameScene* game = dynamic_cast<GameScene*>(eng::Director::get().runningScene()->children().front());
        UIUtils::runShowCloseAction(game->taskLayer);
        game->startGame();
        driver_->advance(0.2f, kDt);
        fingerDown_ = false;
        return game;
    }

    // One frame: the finger moves onto the first fruit in view, then the step.
    void frame(GameScene* game) {
        for (const auto& o : game->flyingObjects) {
            const eng::Vec2 p = o->position();
            if (o->getIsCut() || !o->parent() || o->getType() == FruitSprite::kBombType) continue;
            if (p.x < 30 || p.x > 770 || p.y < 30 || p.y > 450) continue;
            if (!fingerDown_) driver_->touchDown(p);
            fingerDown_ = true;
            driver_->touchMove(p);
            break;
        }
        driver_->step(kDt);
    }

private:
    std::unique_ptr<eng::HeadlessDriver> driver_;
    std::filesystem::path storeDir_;
    bool fingerDown_ = false;
};

void BM_GameSceneStep(benchmark::State& state) {
    GameBench bench;
    auto fresh = [&bench] {
        GameScene* game = bench.start(2, 2);
        while (game->remainingTime > 25.f) bench.frame(game);  // five seconds in: the screen fills
        return game;
    };
    GameScene* game = fresh();
    double nodes = 0;
    for (auto _ : state) {
        bench.frame(game);
        nodes += double(game->playLayer->children().size());
        if (game->remainingTime < 5.f) {
            state.PauseTiming();
            game = fresh();
            state.ResumeTiming();
        }
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["play_layer_nodes"] = nodes / double(std::max<int64_t>(1, state.iterations()));
}

void BM_WholeGame(benchmark::State& state) {
    GameBench bench;
    double gameSeconds = 0;
    for (auto _ : state) {
        GameScene* game = bench.start(1, 3);
        int frames = 0;
        while (!game->isPaused && frames < 60 * 40) {
            bench.frame(game);
            ++frames;
        }
        gameSeconds += frames * double(kDt);
    }
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_GameSceneStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
