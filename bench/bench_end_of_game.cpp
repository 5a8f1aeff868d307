// The frame that ends a game: the clock's last step computes the stars, records them and
// opens the end dialog. BM_EndOfGameFrame times that one frame on the game thread (wall
// time, so that waiting for the disk counts) for a lost (/0) and a won (/1) game of chapter
// 1 level 3, each a fresh game of a new player on a fresh store (so the stars and the
// first-game flags are news to it); "file_writes" is how many times the store replaced its
// file in that frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "game_bench.h"

namespace {

void BM_EndOfGameFrame(benchmark::State& state) {
    bench::HeadlessGame bench;
    const bool win = state.range(0) == 1;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fruit-bench-end-" + std::to_string(::getpid()));
    int n = 0;
    double writes = 0;
    for (auto _ : state) {
        eng::Store::get().setDirectory((dir / std::to_string(n++)).string());
        GameManager::resetForTests();
        GameScene* game = bench.start(1, 3);
        // Into the last second; a winner slices, a loser stands by.
        while (!game->isPaused && game->remainingTime > 1.f) {
            if (win) {
                bench.frame(game);
            } else {
                bench.driver().step(bench::kFrame);
            }
        }
        // Then frame by frame until one ends the game: that one is timed.
        for (;;) {
            const long before = eng::Store::get().fileWrites();
            const auto t0 = std::chrono::steady_clock::now();
            bench.driver().step(bench::kFrame);
            const auto t1 = std::chrono::steady_clock::now();
            if (game->isPaused) {
                state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
                writes += double(eng::Store::get().fileWrites() - before);
                break;
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["file_writes"] = writes / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_EndOfGameFrame)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
