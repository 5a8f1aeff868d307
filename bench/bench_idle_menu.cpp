// What the main menu costs when nothing on it moves, in a real window: the CPU of the
// game's process (every thread, the GL rasteriser's too) and of the X server, in percent
// of one core, and the frames stepped and presented per second.
//
// "before" draws and presents every frame; "after" skips the frames that would show what
// is on screen. Each run is a fresh process that waits until the menu's enter animation is
// over and then measures; runs alternate before / after, with one llvmpipe thread
// (LP_NUM_THREADS=1) and with as many as mesa chooses. Set XVFB_PID to the X server's
// process to count its CPU too (scripts/bench.sh does).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/renderer.h"
#include "window_bench.h"

namespace {

// CPU seconds of another process (the X server), 0 when unknown.
double otherCpuSeconds(const char* pidText) {
    if (!pidText) return 0;
    std::ifstream f(std::string("/proc/") + pidText + "/stat");
    std::string line;
    if (!std::getline(f, line)) return 0;
    // Fields after the command name in parentheses: utime is the 14th, stime the 15th.
    std::istringstream in(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i >= 14) ticks += std::atof(field.c_str());
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

int measure(const std::string& assetRoot, bool skip, bool oneThread, double seconds) {
    bench::llvmpipeThreads(oneThread);
    bench::WindowGame game(assetRoot);
    if (!game.ok()) return 1;
    eng::Renderer& r = game.window().renderer();
    r.setSkipUnchanged(skip);
    // Before: every frame drawn whole and presented.
    if (!skip) game.window().setRetain(eng::Retain::Off);
    game.start();
    if (!bench::runToIdleMenu(game)) return 1;
    eng::Director& d = eng::Director::get();
    const char* xvfb = std::getenv("XVFB_PID");
    const double cpu0 = bench::processCpuSeconds(), x0 = otherCpuSeconds(xvfb), wall0 = bench::wallSeconds();
    const uint64_t steps0 = d.frames(), sent0 = r.framesSent();
    while (bench::wallSeconds() - wall0 < seconds) {
        if (!game.window().frame()) return 1;
    }
    const double wall = bench::wallSeconds() - wall0;
    bench::report("game_cpu_percent", (bench::processCpuSeconds() - cpu0) / wall * 100);
    if (xvfb) bench::report("xserver_cpu_percent", (otherCpuSeconds(xvfb) - x0) / wall * 100);
    bench::report("frames_stepped_per_s", double(d.frames() - steps0) / wall);
    bench::report("frames_presented_per_s", double(r.framesSent() - sent0) / wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int runs = bench::intArg(argc, argv, "--runs", 3);
    const double seconds = bench::intArg(argc, argv, "--seconds", 5);
    for (bool oneThread : {true, false}) {
        auto [b, a] = bench::beforeAndAfter(runs, [&](bool after) { return measure(root, after, oneThread, seconds); });
        std::printf("idle main menu, %s, median of %d runs of %.0f s\n",
                    oneThread ? "LP_NUM_THREADS=1" : "LP_NUM_THREADS unset", runs, seconds);
        std::printf("%-26s %10s %10s %8s\n", "figure", "before", "after", "ratio");
        for (auto& [k, vb] : b) {
            double va = a.count(k) ? a[k] : 0;
            std::printf("%-26s %10.1f %10.1f %8.3f\n", k.c_str(), vb, va, vb > 0 ? va / vb : 0);
        }
    }
    return 0;
}
