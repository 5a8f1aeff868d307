// What a paused game costs in a real window against a bare SDL program that presents as
// many frames a second at the same window size, with one llvmpipe thread.
//
//   game   the game of chapter 1 level 1 started by a player who has played it before (a new
//          player's help pages, which the game is started from, would be left up with their
//          dimmed backing, a state no player reaches), its goal dialog closed, paused as the
//          back button pauses it (the pause dialog up, the HUD glows and prompts running),
//          then measured: the CPU of the whole process (the GL rasteriser's thread too) in
//          percent of one core, split by thread, and the frames it presented a second. Each
//          way of retaining frames between presents is measured: whole frames (the old way),
//          the damage drawn into a retained texture copied whole, and the damage drawn into
//          the back buffer and presented by its rectangles (the window's own choice here).
//          After the measurement every frame of two more seconds is checked: the retained
//          picture against a full redraw of the same frame, pixel for pixel.
//   bare   an SDL window of the same size and renderer flags that clears and presents, paced
//          to the game's presented frames a second (and, beside it, to 60), and one that
//          also copies a window-sized texture before each present (the floor of the retained
//          texture's way).
//
// Each run is a fresh process; runs alternate; figures are medians.
//
//   bench_paused_game [--asset-root DIR] [--runs N] [--seconds S] [--way whole|texture|partial]
// (--way: that way alone, for a quicker look; the goal line needs the partial way.)
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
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

// CPU seconds of this process's threads by kind: the game loop's (the main thread), the GL
// rasteriser's, the audio mixer's and the rest.
struct ThreadCpu {
    double main = 0, raster = 0, audio = 0, other = 0;
};

ThreadCpu threadCpu() {
    ThreadCpu c;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return c;
    const long self = long(getpid());
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        // Nanoseconds on a CPU, to the nanosecond (the clock ticks of "stat" are 10 ms).
        double ns = 0;
        std::ifstream(task + "/schedstat") >> ns;
        const double s = ns * 1e-9;
        if (std::atol(e->d_name) == self) {
            c.main += s;
        } else if (name.rfind("llvmpipe", 0) == 0) {
            c.raster += s;
        } else if (name.rfind("SDLAudio", 0) == 0) {
            c.audio += s;
        } else {
            c.other += s;
        }
    }
    closedir(dir);
    return c;
}

// Steps `frames` frames; after each, the picture the window's renderer made (retained, by its
// damage) against the same frame drawn whole by a renderer of its own. Returns the frames
// whose pixels differ.
int checkPixels(eng::WindowDriver& w, int frames) {
    eng::Director& d = eng::Director::get();
    eng::Renderer& r = w.renderer();
    eng::Renderer whole(r.sdl());  // Retain::Off: clear, then every batch
    int differ = 0;
    for (int i = 0; i < frames; ++i) {
        d.step(d.frameInterval());
        d.render(r);
        const std::vector<Uint32> retained = bench::readBack(r.sdl());
        d.render(whole);  // over the back buffer, which held the same picture if all is well
        if (bench::readBack(r.sdl()) != retained) ++differ;
    }
    r.invalidate();  // what the window shows came from neither: the next frame goes whole
    return differ;
}

int pausedGame(const std::string& root, double seconds, eng::Retain want) {
    bench::llvmpipeThreads(true);
    bench::WindowGame game(root);
    if (!game.ok()) return 1;
    const eng::Retain way = game.window().setRetain(want);
    if (way != want) return 2;  // not available here
    game.start();
    if (!bench::runToIdleMenu(game)) return 1;
    GameManager::getInstance()->setBigLevelId(1);
    GameManager::getInstance()->setLevelId(1);
    GameManager::getInstance()->setIsFirstLevel_1(false);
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
    double damaged = 0, events = 0, step = 0, render = 0, present = 0;
    long frames = 0;
    const ThreadCpu t0 = threadCpu();
    const double cpu0 = bench::processCpuSeconds(), wall0 = bench::wallSeconds();
    while (bench::wallSeconds() - wall0 < seconds) {
        if (!game.window().frame()) return 1;
        ++frames;
        const eng::WindowDriver::FrameTimes& t = game.window().lastFrameTimes();
        events += t.events;
        step += t.step;
        render += t.render;
        present += t.present;
        if (r.frameSent()) {
            for (const SDL_Rect& d : r.damage()) damaged += double(d.w) * double(d.h);
        }
    }
    const double wall = bench::wallSeconds() - wall0;
    const double cpu = bench::processCpuSeconds() - cpu0;
    const ThreadCpu t1 = threadCpu();
    const double sent = double(r.framesSent() - sent0);
    bench::report("cpu_percent", cpu / wall * 100);
    bench::report("presented_per_s", sent / wall);
    bench::report("main_thread_percent", (t1.main - t0.main) / wall * 100);
    bench::report("raster_thread_percent", (t1.raster - t0.raster) / wall * 100);
    bench::report("audio_thread_percent", (t1.audio - t0.audio) / wall * 100);
    bench::report("other_threads_percent", (t1.other - t0.other) / wall * 100);
    bench::report("damaged_kpx_per_present", sent > 0 ? damaged / sent / 1000 : 0);
    const double perFrame = frames ? 1e6 / double(frames) : 0;
    bench::report("events_us_per_frame", events * perFrame);
    bench::report("step_us_per_frame", step * perFrame);
    bench::report("render_us_per_frame", render * perFrame);
    bench::report("present_us_per_frame", present * perFrame);
    bench::report("frames_differing", checkPixels(game.window(), 120));
    return 0;
}

// A window and renderer made as the window driver makes them, cleared (and, with `copy`, a
// window-sized texture copied over it) and presented `fps` times a second.
int bare(double fps, double seconds, bool copy) {
    bench::llvmpipeThreads(true);
    bench::BareWindow w;
    if (!w.ok()) return 1;
    SDL_Texture* t = nullptr;
    if (copy) {
        t = SDL_CreateTexture(w.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 800, 480);
        if (!t) return 1;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    auto present = [&] {
        if (t) {
            w.present([&] { SDL_RenderCopy(w.renderer(), t, nullptr, nullptr); });
        } else {
            w.present();
        }
    };
    for (int i = 0; i < 30; ++i) present();
    const double cpu0 = bench::processCpuSeconds(), wall0 = bench::wallSeconds();
    long frames = 0;
    while (bench::wallSeconds() - wall0 < seconds) {
        present();
        ++frames;
        eng::preciseSleep(wall0 + double(frames) / fps - bench::wallSeconds());
    }
    const double wall = bench::wallSeconds() - wall0;
    bench::report("cpu_percent", (bench::processCpuSeconds() - cpu0) / wall * 100);
    bench::report("presented_per_s", double(frames) / wall);
    if (t) SDL_DestroyTexture(t);
    return 0;
}

struct Way {
    const char* name;
    const char* flag;  // its name for --way
    eng::Retain retain;
    std::vector<bench::Figures> game, bareSameRate;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int runs = bench::intArg(argc, argv, "--runs", 3);
    const double seconds = bench::intArg(argc, argv, "--seconds", 5);
    Way ways[] = {{"whole frames", "whole", eng::Retain::Off, {}, {}},
                  {"retained texture", "texture", eng::Retain::Texture, {}, {}},
                  {"partial present", "partial", eng::Retain::Output, {}, {}}};
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--way") only = argv[i + 1];
    }
    std::vector<bench::Figures> sixty, copy;
    for (int i = 0; i < runs; ++i) {
        for (Way& w : ways) {
            if (!only.empty() && only != w.flag) continue;
            bench::Figures g = bench::inChild([&] { return pausedGame(root, seconds, w.retain); });
            const double fps = g.count("presented_per_s") ? std::max(1.0, g.at("presented_per_s")) : 60.0;
            // The bare program right after, at the rate the game presented: a pair whose ratio
            // the machine's load of the moment touches alike.
            const bench::Figures b = bench::inChild([&] { return bare(fps, seconds, false); });
            if (g.count("cpu_percent") && b.count("cpu_percent") && b.at("cpu_percent") > 0) {
                g["ratio_to_bare"] = g.at("cpu_percent") / b.at("cpu_percent");
            }
            w.game.push_back(g);
            w.bareSameRate.push_back(b);
            if (w.retain == eng::Retain::Texture)
                copy.push_back(bench::inChild([&] { return bare(fps, seconds, true); }));
        }
        sixty.push_back(bench::inChild([&] { return bare(60.0, seconds, false); }));
    }
    const bench::Figures s = bench::medians(sixty), c = bench::medians(copy);
    auto value = [](const bench::Figures& f, const char* k) { return f.count(k) ? f.at(k) : -1.0; };
    std::printf("paused game against a bare SDL program, LP_NUM_THREADS=1, 800 x 480, median of %d runs of %.0f s\n",
                runs, seconds);
    std::printf("bare, 60/s: %.2f %% of a core; bare + a window-sized copy, at the retained texture's rate: %.2f %%\n",
                value(s, "cpu_percent"), value(c, "cpu_percent"));
    const char* keys[] = {
        "cpu_percent",          "presented_per_s",       "main_thread_percent",     "raster_thread_percent",
        "audio_thread_percent", "other_threads_percent", "damaged_kpx_per_present", "events_us_per_frame",
        "step_us_per_frame",    "render_us_per_frame",   "present_us_per_frame",    "frames_differing",
        "ratio_to_bare"};
    std::printf("%-26s", "figure");
    for (const Way& w : ways) std::printf(" %18s", w.name);
    std::printf("\n");
    bench::Figures g[3], b[3];
    int differing[3] = {};
    for (int i = 0; i < 3; ++i) {
        g[i] = bench::medians(ways[i].game);
        b[i] = bench::medians(ways[i].bareSameRate);
        for (const bench::Figures& f : ways[i].game)
            differing[i] += f.count("frames_differing") ? int(f.at("frames_differing")) : 0;
    }
    for (const char* k : keys) {
        std::printf("%-26s", k);
        for (int i = 0; i < 3; ++i) std::printf(" %18.2f", value(g[i], k));
        std::printf("\n");
    }
    std::printf("%-26s", "bare, same rate: cpu %");
    for (int i = 0; i < 3; ++i) std::printf(" %18.2f", value(b[i], "cpu_percent"));
    std::printf("\n");
    // The goal is the window's own way (partial present where it exists, as here under Xvfb),
    // the median of the runs' ratios to their bare program.
    const int best = 2;
    const bool measured = g[best].count("ratio_to_bare") > 0;
    const double ratio = measured ? g[best]["ratio_to_bare"] : 0;
    const bool exact = measured && differing[best] == 0;
    bench::goal(2, "paused game: CPU <= 2x a bare SDL program presenting as many frames a second, pixels exact",
                measured ? bench::fixed(ratio) + "x (" + bench::fixed(g[best]["cpu_percent"], 1) + " % of a core at " +
                               bench::fixed(g[best]["presented_per_s"], 1) + " presents/s against " +
                               bench::fixed(b[best]["cpu_percent"], 1) + " %; whole frames " +
                               bench::fixed(value(g[0], "ratio_to_bare")) + "x; " + std::to_string(differing[best]) +
                               " of " + std::to_string(120 * runs) + " frames differ)"
                         : "",
                ratio <= 2.0 && exact);
    return 0;
}
