// A running game scene headless, as tests and the level tools run it: the frame step, the
// flying objects, halves, bursts and stains, and the batch built every step (nothing is
// rasterised). Two figures:
//
//   BM_GameSceneStep  one director step of a game in full swing: chapter 2, where objects
//                     stay longest in the air, between 5 s and 25 s of each game, a finger
//                     slicing whatever is in view (a new game starts, untimed, as one ends)
//   BM_WholeGame      a whole 30-second game of chapter 1 level 3 from its start to the end
//                     dialog; "x_real_time" is game time over wall time. /0 is "before",
//                     /1 "after" (bench::useWay)
#include <benchmark/benchmark.h>

#include <algorithm>

#include "game_bench.h"

namespace {

using GameBench = bench::HeadlessGame;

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
    bench::useWay(state.range(0) == 1);
    double gameSeconds = 0;
    for (auto _ : state) {
        GameScene* game = bench.start(1, 3);
        int frames = 0;
        while (!game->isPaused && frames < 60 * 40) {
            bench.frame(game);
            ++frames;
        }
        gameSeconds += frames * double(bench::kFrame);
    }
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_GameSceneStep)->Unit(benchmark::kMicrosecond);
// Three runs each, their median reported: one run alone swings with the machine.
BENCHMARK(BM_WholeGame)->Arg(0)->Arg(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
