#pragma once
// Pieces the window benchmarks share: the game started in a real window (an X display with
// OpenGL, e.g. Xvfb with llvmpipe), each measured run in a child process of its own so that
// every run starts from a fresh process and a new player's store, and medians of the runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "app/GameApplication.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/store.h"
#include "menus/MainScene.h"

namespace bench {

// Named figures one child reports ("name value" lines on its standard output).
using Figures = std::map<std::string, double>;

inline void report(const std::string& name, double value) { std::printf("%s %.6f\n", name.c_str(), value); }

// A value with `digits` decimals, for goal lines.
inline std::string fixed(double v, int digits = 2) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// One line per goal of the performance work, in the parent process: scripts/bench.sh
// gathers the lines of every benchmark into one table ("goal<TAB>N<TAB>what<TAB>measured
// <TAB>verdict").
// An empty `measured` says the runs failed.
inline void goal(int number, const std::string& what, const std::string& measured, bool met) {
    std::printf("goal\t%d\t%s\t%s\t%s\n", number, what.c_str(), measured.empty() ? "-" : measured.c_str(),
                measured.empty() ? "NOT MEASURED"
                : met            ? "met"
                                 : "NOT MET");
}

// Runs `body` in a child process and returns what it reported; empty when it failed.
inline Figures inChild(const std::function<int()>& body) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        int rc = body();
        std::fflush(stdout);
        _exit(rc);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measured run failed (status %d)\n", status);
        return {};
    }
    Figures f;
    std::istringstream in(text);
    std::string name;
    double v;
    while (in >> name >> v) f[name] = v;
    return f;
}

// Seconds of the steady clock.
inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of this whole process (every thread: the GL rasteriser's too).
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The value at fraction p of the sorted values (nearest rank below).
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The pixels of what the SDL renderer draws into (the back buffer of a window), ARGB.
inline std::vector<Uint32> readBack(SDL_Renderer* sdl) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    std::vector<Uint32> px(size_t(w) * size_t(h));
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
}

// A bare SDL program's window: the size and renderer flags the window driver uses, nothing
// of the engine. present() clears, draws what `draw` draws (if any) and presents.
class BareWindow {
public:
    explicit BareWindow(int width = 800, int height = 480) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window_ = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    ~BareWindow() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    bool ok() const { return renderer_ != nullptr; }
    SDL_Renderer* renderer() const { return renderer_; }
    void present(const std::function<void()>& draw = {}) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (draw) draw();
        SDL_RenderPresent(renderer_);
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians of every figure over the runs.
inline Figures medians(const std::vector<Figures>& runs) {
    std::map<std::string, std::vector<double>> all;
    for (const Figures& r : runs) {
        for (auto& [k, v] : r) all[k].push_back(v);
    }
    Figures out;
    for (auto& [k, v] : all) out[k] = median(v);
    return out;
}

// The medians of `runs` runs of the old way (measure(false)) and the new (measure(true)),
// each in a child; the two alternate, so that a machine growing busier weighs on both alike.
inline std::pair<Figures, Figures> beforeAndAfter(int runs, const std::function<int(bool)>& measure) {
    std::vector<Figures> before, after;
    for (int i = 0; i < runs; ++i) {
        before.push_back(inChild([&] { return measure(false); }));
        after.push_back(inChild([&] { return measure(true); }));
    }
    return {medians(before), medians(after)};
}

// The game as the desktop starts it, in a window (800 x 480 unless told), with a new
// player's store.
class WindowGame {
public:
    explicit WindowGame(const std::string& assetRoot, int width = 800, int height = 480) {
        eng::log::setQuiet(true);
        store_ = std::filesystem::temp_directory_path() / ("fruit-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(store_);
        std::filesystem::create_directories(store_);
        eng::Store::get().setDirectory(store_.string());
        eng::FileSystem::get().setAssetRoot(assetRoot);
        window_ = std::make_unique<eng::WindowDriver>("bench", width, height);
    }
    ~WindowGame() {
        eng::Director::get().reset();
        window_.reset();
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
    }
    bool ok() const { return window_->ok(); }
    // The SDL render driver in use ("opengl", "software", ...).
    std::string rendererName() const {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(window_->renderer().sdl(), &info);
        return info.name ? info.name : "?";
    }
    void start() { app::startGameApplication(); }
    eng::WindowDriver& window() { return *window_; }

private:
    std::filesystem::path store_;
    std::unique_ptr<eng::WindowDriver> window_;
};

// How many threads llvmpipe rasterises with: one, or mesa's default (set before the window
// is made).
inline void llvmpipeThreads(bool one) {
    if (one) {
        setenv("LP_NUM_THREADS", "1", 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}

// Runs the started game's frames until the loading screen (1 s) and the main menu's enter
// animation (2.8 s) are over; false when the game ended or the menu is not on screen.
inline bool runToIdleMenu(WindowGame& game) {
    eng::Director& d = eng::Director::get();
    while (d.totalTime() < 4.5) {
        if (!game.window().frame()) return false;
    }
    eng::Scene* s = d.runningScene();
    return s && !s->children().empty() && dynamic_cast<MainScene*>(s->children().front());
}

// The first visible node of that name in the running scene (null for none).
inline eng::Node* findVisible(eng::Node* n, const std::string& name) {
    if (!n || !n->visible()) return nullptr;
    if (n->name() == name) return n;
    for (eng::Node* c : n->children()) {
        if (eng::Node* f = findVisible(c, name)) return f;
    }
    return nullptr;
}

inline eng::Vec2 centreOf(const eng::Node* n) { return n->toWorld({n->size().width / 2, n->size().height / 2}); }

inline std::string assetRootArg(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--asset-root") return argv[i + 1];
    }
    return FRUIT_ASSET_ROOT;
}

inline int intArg(int argc, char** argv, const char* flag, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == flag) return std::atoi(argv[i + 1]);
    }
    return fallback;
}

}  // namespace bench
