// What a paused game costs in a real window against a bare SDL program that presents as
// many frames a second at the same window size, with one llvmpipe thread.
//
//   game   the game of chapter 1 level 1 started, its goal dialog closed, paused as the
//          back button pauses it (the pause dialog up, the HUD glows and prompts running),
//          then measured: the CPU of the whole process (the GL rasteriser's thread too) in
//          percent of one core, and the frames it presented a second.
//   bare   an SDL window of the same size and renderer flags that clears and presents, paced
//          to the game's presented frames a second (and, beside it, to 60).
//
// Each run is a fresh process; runs alternate; figures are medians.
//
//   bench_paused_game [--asset-root DIR] [--runs N] [--seconds S]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/driver.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "game_bench.h"
#include "state/GameManager.h"
#include "window_bench.h"

namespace {

bool runFor(bench::WindowGame& game, double seconds) {
    eng::Director& d = eng::Director::get();
    const double end = d.totalTime() + seconds;
    while (d.totalTime() < end) {
        if (!game.window().frame()) return false;
    }
    return true;
}

int pausedGame(const std::string& root, double seconds) {
    bench::llvmpipeThreads(true);
    bench::WindowGame game(root);
    if (!game.ok()) return 1;
    game.start();
    if (!bench::runToIdleMenu(game)) return 1;
    GameManager::getInstance()->setBigLevelId(1);
    GameManager::getInstance()->setLevelId(1);
    eng::Director::get().runScene(GameScene::createScene());
    if (!runFor(game, 1.0)) return 1;
    GameScene* scene = bench::runningGame();
    if (!scene) return 1;
    bench::startPlaying(scene);
    if (!runFor(game, 2.0)) return 1;
    scene->pauseGame();
    if (!runFor(game, 2.0)) return 1;  // the pause dialog's pop-in is over
    eng::Renderer& r = game.window().renderer();
    const uint64_t sent0 = r.framesSent();
    const double cpu0 = bench::processCpuSeconds(), wall0 = bench::wallSeconds();
    while (bench::wallSeconds() - wall0 < seconds) {
        if (!game.window().frame()) return 1;
    }
    const double wall = bench::wallSeconds() - wall0;
    bench::report("cpu_percent", (bench::processCpuSeconds() - cpu0) / wall * 100);
    bench::report("presented_per_s", double(r.framesSent() - sent0) / wall);
    return 0;
}

// A window and renderer made as the window driver makes them, cleared and presented `fps`
// times a second.
int bare(double fps, double seconds) {
    bench::llvmpipeThreads(true);
    bench::BareWindow w;
    if (!w.ok()) return 1;
    for (int i = 0; i < 30; ++i) w.present();
    const double cpu0 = bench::processCpuSeconds(), wall0 = bench::wallSeconds();
    long frames = 0;
    while (bench::wallSeconds() - wall0 < seconds) {
        w.present();
        ++frames;
        eng::preciseSleep(wall0 + double(frames) / fps - bench::wallSeconds());
    }
    const double wall = bench::wallSeconds() - wall0;
    bench::report("cpu_percent", (bench::processCpuSeconds() - cpu0) / wall * 100);
    bench::report("presented_per_s", double(frames) / wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int runs = bench::intArg(argc, argv, "--runs", 3);
    const double seconds = bench::intArg(argc, argv, "--seconds", 5);
    std::vector<bench::Figures> game, sameRate, sixty;
    for (int i = 0; i < runs; ++i) {
        game.push_back(bench::inChild([&] { return pausedGame(root, seconds); }));
        const double fps = game.back().count("presented_per_s") ? game.back()["presented_per_s"] : 60.0;
        sameRate.push_back(bench::inChild([&] { return bare(std::max(1.0, fps), seconds); }));
        sixty.push_back(bench::inChild([&] { return bare(60.0, seconds); }));
    }
    bench::Figures g = bench::medians(game), b = bench::medians(sameRate), s = bench::medians(sixty);
    std::printf("paused game against a bare SDL program, LP_NUM_THREADS=1, 800 x 480, median of %d runs of %.0f s\n",
                runs, seconds);
    std::printf("%-18s %12s %18s %14s\n", "figure", "paused game", "bare, same rate", "bare, 60/s");
    for (const char* k : {"cpu_percent", "presented_per_s"}) {
        std::printf("%-18s %12.2f %18.2f %14.2f\n", k, g[k], b[k], s[k]);
    }
    const bool measured = g.count("cpu_percent") && b.count("cpu_percent") && b["cpu_percent"] > 0;
    const double ratio = measured ? g["cpu_percent"] / b["cpu_percent"] : 0;
    bench::goal(2, "paused game: CPU <= 2x a bare SDL program presenting as many frames a second",
                measured ? bench::fixed(ratio) + "x (" + bench::fixed(g["cpu_percent"], 1) + " % of a core at " +
                               bench::fixed(g["presented_per_s"], 1) + " presents/s against " +
                               bench::fixed(b["cpu_percent"], 1) + " %)"
                         : "",
                ratio <= 2.0);
    return 0;
}
