// Peak memory (the process's peak resident set) of a window run through the menu and one
// game, against a bare SDL window of the same size and renderer flags that presents a few
// frames, with one llvmpipe thread.
//
//   game   the game started as the desktop starts it, the menu up, then a game of chapter 1
//          level 3 (no lesson) played to its end dialog by a finger slicing the first fruit in view
//          (stepped 1/60 s a frame without waiting, so it takes less than real time).
//   bare   an 800 x 480 SDL window and renderer, 60 frames cleared and presented.
//   dense  the game run again in a 1600 x 960 window, which draws the density-2 pictures,
//          against a bare window of 1600 x 960.
//
// Each run is a fresh process; runs alternate; figures are medians (MB).
//
//   bench_memory [--asset-root DIR] [--runs N]
//   bench_memory --trace N [--width W --height H]   where the memory is, every N frames of one
//                                                     game run (a bare window's first)
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/driver.h"
#include "game/GameScene.h"
#include "game_bench.h"
#include "state/GameManager.h"
#include "window_bench.h"

namespace {

double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;  // kB on Linux
}

// With --trace: one line every `every` frames of where the memory is (MB): the resident set
// and its peak, anonymous and file-backed pages, what malloc has handed out and holds free,
// and the pixels of live textures.
struct Trace {
    int every = 0;
    int frame = 0;
    void operator()(const char* where) {
        if (every <= 0 || frame++ % every != 0) return;
        std::ifstream status("/proc/self/status");
        double rss = 0, hwm = 0, anon = 0, file = 0;
        for (std::string key; status >> key;) {
            double kb = 0;
            if (key == "VmRSS:" && status >> kb) rss = kb / 1024;
            if (key == "VmHWM:" && status >> kb) hwm = kb / 1024;
            if (key == "RssAnon:" && status >> kb) anon = kb / 1024;
            if (key == "RssFile:" && status >> kb) file = kb / 1024;
        }
        const struct mallinfo2 m = mallinfo2();
        std::fprintf(stderr,
                     "%5d %-6s rss %6.1f peak %6.1f anon %6.1f file %5.1f malloc used %6.1f free %6.1f mmap %5.1f "
                     "textures %5.1f (%zu) pending %zu\n",
                     frame - 1, where, rss, hwm, anon, file, double(m.uordblks) / 1048576, double(m.fordblks) / 1048576,
                     double(m.hblkhd) / 1048576, double(eng::Texture::liveBytes()) / 1048576, eng::Texture::liveCount(),
                     eng::TextureCache::get().pending());
    }
};

int gameRun(const std::string& root, int width, int height, Trace trace = {}) {
    bench::llvmpipeThreads(true);
    bench::WindowGame game(root, width, height);
    if (!game.ok()) return 1;
    eng::Director::get().setDensityMode(0);  // as the desktop runs it: the frame decides
    double now = 0;
    // Frames take no time; each frame's wait moves the clock on to the next.
    game.window().setClock({[&now] { return now; }, [&now](double s) { now += s; }});
    game.start();
    trace.every = trace.every > 0 ? trace.every : 0;
    eng::Director& dir = eng::Director::get();
    while (dir.totalTime() < 4.5) {
        trace("menu");
        if (!game.window().frame()) return 1;
    }
    if (!bench::runToIdleMenu(game)) return 1;
    bench::report("menu_peak_mb", peakMb());
    GameManager::getInstance()->setBigLevelId(1);
    GameManager::getInstance()->setLevelId(3);
    eng::Director& d = eng::Director::get();
    d.runScene(GameScene::createScene());
    for (int i = 0; i < 60; ++i) {
        trace("game");
        if (!game.window().frame()) return 1;
    }
    GameScene* scene = bench::runningGame();
    if (!scene) return 1;
    bench::startPlaying(scene);
    bench::Finger finger;
    int played = 0;
    for (; played < 60 * 40 && !scene->isPaused; ++played) {
        finger.beforeFrame(scene);
        trace("play");
        if (!game.window().frame()) return 1;
    }
    if (played < 60 * 25) return 1;  // the game did not run
    for (int i = 0; i < 120; ++i) {
        if (!game.window().frame()) return 1;  // the end dialog up
    }
    bench::report("density", eng::TextureCache::get().density());
    bench::report("peak_mb", peakMb());
    if (trace.every) {
        std::ifstream in("/proc/self/smaps");
        std::map<std::string, double> byName;
        std::string line, name;
        while (std::getline(in, line)) {
            if (!line.empty() && std::isxdigit((unsigned char)line[0]) && line.find('-') < 16) {
                std::istringstream l(line);
                std::string a, b, c, d, e;
                l >> a >> b >> c >> d >> e;
                std::getline(l, name);
                name = name.empty() ? "[anon]" : name;
            } else if (line.rfind("Rss:", 0) == 0) {
                byName[name] += std::atof(line.c_str() + 4) / 1024;
            }
        }
        for (auto& [n, v] : byName)
            if (v > 0.5) std::fprintf(stderr, "MAP %7.1f %s\n", v, n.c_str());
    }
    return 0;
}

int bareRun(int width, int height, bool trace = false) {
    bench::llvmpipeThreads(true);
    bench::BareWindow w(width, height);
    if (!w.ok()) return 1;
    SDL_RenderSetVSync(w.renderer(), 0);
    for (int i = 0; i < 60; ++i) w.present();
    if (trace) Trace{1}("bare");
    bench::report("peak_mb", peakMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int runs = bench::intArg(argc, argv, "--runs", 2);
    if (const int every = bench::intArg(argc, argv, "--trace", 0); every > 0) {
        // One bare window's line, then the game run's (800 x 480, or --width/--height).
        const int width = bench::intArg(argc, argv, "--width", 800),
                  height = bench::intArg(argc, argv, "--height", 480);
        if (bench::inChild([&] { return bareRun(width, height, true); }).empty()) return 1;
        Trace t;
        t.every = every;
        return gameRun(root, width, height, t);
    }
    std::vector<bench::Figures> game, bare, dense, denseBare;
    for (int i = 0; i < runs; ++i) {
        game.push_back(bench::inChild([&] { return gameRun(root, 800, 480); }));
        bare.push_back(bench::inChild([] { return bareRun(800, 480); }));
        dense.push_back(bench::inChild([&] { return gameRun(root, 1600, 960); }));
        denseBare.push_back(bench::inChild([] { return bareRun(1600, 960); }));
    }
    bench::Figures g = bench::medians(game), b = bench::medians(bare);
    bench::Figures g2 = bench::medians(dense), b2 = bench::medians(denseBare);
    const bool measured = g.count("peak_mb") && b.count("peak_mb") && b["peak_mb"] > 0;
    std::printf("peak resident memory, LP_NUM_THREADS=1, 800 x 480, median of %d runs (MB)\n", runs);
    std::printf("%-16s %10s %10s %8s\n", "figure", "game", "bare", "ratio");
    for (const char* k : {"menu_peak_mb", "peak_mb"}) {
        std::printf("%-16s %10.1f %10.1f %8.3f\n", k, g[k], b["peak_mb"], b["peak_mb"] > 0 ? g[k] / b["peak_mb"] : 0);
    }
    const double ratio = measured ? g["peak_mb"] / b["peak_mb"] : 0;
    bench::goal(5, "memory: peak RSS of the menu and one game <= 1.55x a bare window's, density 1",
                measured ? bench::fixed(ratio) + "x (" + bench::fixed(g["peak_mb"], 1) + " MB against " +
                               bench::fixed(b["peak_mb"], 1) + " MB)"
                         : "",
                ratio <= 1.55);
    const bool measured2 = g2.count("peak_mb") && b2.count("peak_mb") && b2["peak_mb"] > 0 && g2["density"] == 2;
    const double ratio2 = measured2 ? g2["peak_mb"] / b2["peak_mb"] : 0;
    std::printf("the same at 1600 x 960, pictures at density %.0f (MB)\n", g2["density"]);
    std::printf("%-16s %10s %10s %8s\n", "figure", "game", "bare", "ratio");
    for (const char* k : {"menu_peak_mb", "peak_mb"}) {
        std::printf("%-16s %10.1f %10.1f %8.3f\n", k, g2[k], b2["peak_mb"],
                    b2["peak_mb"] > 0 ? g2[k] / b2["peak_mb"] : 0);
    }
    bench::goal(5, "memory: peak RSS of the menu and one game <= 2.5x a bare window's, density 2 (1600 x 960)",
                measured2 ? bench::fixed(ratio2) + "x (" + bench::fixed(g2["peak_mb"], 1) + " MB against " +
                                bench::fixed(b2["peak_mb"], 1) + " MB)"
                          : "",
                measured2 && ratio2 <= 2.5);
    return 0;
}
