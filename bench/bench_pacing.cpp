// How evenly the window driver paces frames: the main menu at rest in a real window with
// vsync off (as under Xvfb, where nothing else paces), 60 frames a second asked for, the
// interval from one frame's start to the next measured on the steady clock.
//
// "before" waits out the rest of a frame the old way (whole milliseconds of SDL_Delay,
// rounded down, and no wait at all for less than a millisecond); "after" is the driver's own
// precise wait (sleep short of the deadline, then yield). Runs alternate before / after,
// each a fresh process; figures are medians over the runs. The CPU share shows what the
// yielding costs.
//
//   bench_pacing [--asset-root DIR] [--runs N] [--seconds S]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/renderer.h"
#include "window_bench.h"

namespace {

int measure(const std::string& root, bool precise, double seconds) {
    bench::llvmpipeThreads(true);
    bench::WindowGame game(root);
    if (!game.ok()) return 1;
    eng::WindowDriver& w = game.window();
    SDL_RenderSetVSync(w.renderer().sdl(), 0);
    if (!precise) {
        w.setClock({{}, [](double s) {
                        if (s > 0.001) SDL_Delay(Uint32(s * 1000.0));
                    }});
    }
    game.start();
    if (!bench::runToIdleMenu(game)) return 1;
    const double target = double(eng::Director::get().frameInterval());
    std::vector<double> off;  // ms from the target
    const double cpu0 = bench::processCpuSeconds(), wall0 = bench::wallSeconds();
    double last = wall0;
    while (last - wall0 < seconds) {
        if (!w.frame()) return 1;
        const double t = bench::wallSeconds();
        off.push_back((t - last - target) * 1e3);
        last = t;
    }
    bench::report("interval_minus_target_ms_p5", bench::percentile(off, 0.05));
    bench::report("interval_minus_target_ms_p50", bench::percentile(off, 0.50));
    bench::report("interval_minus_target_ms_p95", bench::percentile(off, 0.95));
    bench::report("within_1ms_percent",
                  100.0 *
                      double(std::count_if(off.begin(), off.end(), [](double ms) { return std::fabs(ms) <= 1.0; })) /
                      double(off.size()));
    bench::report("frames_per_s", double(off.size()) / (last - wall0));
    bench::report("game_cpu_percent", (bench::processCpuSeconds() - cpu0) / (last - wall0) * 100);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int runs = bench::intArg(argc, argv, "--runs", 3);
    const double seconds = bench::intArg(argc, argv, "--seconds", 5);
    auto [b, a] = bench::beforeAndAfter(runs, [&](bool after) { return measure(root, after, seconds); });
    std::printf("frame pacing, idle main menu, vsync off, LP_NUM_THREADS=1, median of %d runs of %.0f s\n", runs,
                seconds);
    std::printf("%-34s %10s %10s\n", "figure", "before", "after");
    for (auto& [k, vb] : b) std::printf("%-34s %10.3f %10.3f\n", k.c_str(), vb, a.count(k) ? a[k] : 0);
    const bool pass = a["interval_minus_target_ms_p5"] >= -1.0 && a["interval_minus_target_ms_p95"] <= 1.0;
    bench::goal(3, "pacing: frame intervals p5..p95 within +-1 ms of the target, vsync off",
                a.empty() || b.empty()
                    ? std::string()
                    : "p5 " + bench::fixed(a["interval_minus_target_ms_p5"]) + " / p95 " +
                          bench::fixed(a["interval_minus_target_ms_p95"]) + " ms (before " +
                          bench::fixed(b["interval_minus_target_ms_p5"]) + " / " +
                          bench::fixed(b["interval_minus_target_ms_p95"]) + "); " + bench::fixed(a["frames_per_s"], 1) +
                          " frames/s (before " + bench::fixed(b["frames_per_s"], 1) + ")",
                pass);
    return 0;
}
