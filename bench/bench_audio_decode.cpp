// What a small compressed sound that decodes huge costs the game thread on its first play:
// ten minutes of silence as a 640 KB Ogg, decoded
//   AudioDecode/whole     by the mixer alone, whole, as every effect was decoded before
//                         the bound (the decoded bytes kept)
//   AudioDecode/bounded   through Audio::playEffect, which stops at the effect's bound and
//                         refuses the file
// The counter `kept` is the bytes the decode left in memory, `decoded` what it made. Each
// bounded iteration forgets the remembered failure, so each one decodes again.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <string>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"

namespace {

const std::string kFile = std::string(FRUIT_BENCH_SOUNDS) + "/ten_minutes_of_silence.ogg";

void setUp() {
    eng::log::setQuiet(true);
    eng::FileSystem::get().setAssetRoot(FRUIT_BENCH_SOUNDS);
    eng::Audio::get().silent();  // opens the (dummy) device
}

void whole(benchmark::State& state) {
    setUp();
    size_t bytes = 0;
    for (auto _ : state) {
        Mix_Chunk* c = Mix_LoadWAV(kFile.c_str());
        bytes = c ? c->alen : 0;
        Mix_FreeChunk(c);
    }
    state.counters["decoded"] = double(bytes);
    state.counters["kept"] = double(bytes);
}

void bounded(benchmark::State& state) {
    setUp();
    eng::Audio& a = eng::Audio::get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.playEffect("ten_minutes_of_silence.ogg"));
        a.clearEffects();
    }
    state.counters["decoded"] = double(8 * eng::Audio::effectByteBound());  // its budget, at most
    state.counters["kept"] = double(a.effectBytes("ten_minutes_of_silence.ogg"));
}

BENCHMARK(whole)->Name("AudioDecode/whole")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(bounded)->Name("AudioDecode/bounded")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
