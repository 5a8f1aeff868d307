// The bot playing whole games headless, one core, as each worker of the level report plays
// them: from the loading screen through the goal dialog and 30 seconds of play to the end
// dialog, on a fresh store each time, with nothing rasterised.
//
//   BM_AutoplayedGame/C/L  one game of level L of chapter C per iteration; "x_real_time" is
//                          the game time stepped over the wall-clock time it took
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "desktop/LevelReport.h"

namespace {

void BM_AutoplayedGame(benchmark::State& state) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("fruit-bench-autoplay-" + std::to_string(::getpid()))).string();
    if (!app::setUpReportProcess(FRUIT_ASSET_ROOT, dir)) {
        state.SkipWithError("the game could not be set up");
        return;
    }
    const int chapter = int(state.range(0)), level = int(state.range(1));
    double gameSeconds = 0, score = 0;
    int game = 0;
    for (auto _ : state) {
        const app::ReportGame g = app::playReportGame(chapter, level, app::reportSeed(chapter, level, game++));
        if (!g.ended) {
            state.SkipWithError("a game did not end");
            break;
        }
        gameSeconds += g.seconds;
        score += g.score;
    }
    app::tearDownReportProcess();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game_seconds"] = gameSeconds / std::max(1, game);
    state.counters["score"] = score / std::max(1, game);
}

}  // namespace

BENCHMARK(BM_AutoplayedGame)->Args({1, 3})->Args({2, 2})->Args({3, 3})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
