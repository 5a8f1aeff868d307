// Cost of one store write as the game pays it: setBool / setInt rewrite the whole settings
// file through a synced temporary file and a rename. Reports the median and the 99th
// percentile of single writes, over a store as small as a new player's and as full as a
// player's who has every star.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/store.h"

namespace {
namespace fs = std::filesystem;

fs::path benchDir(const char* what) {
    fs::path dir = fs::temp_directory_path() / ("fruit-bench-store-" + std::to_string(::getpid()) + "-" + what);
    fs::remove_all(dir);
    return dir;
}

void fill(eng::Store& s, int keys) {
    // The game's own keys: 10 player fields, 4 progress keys, 24 star keys.
    const char* fields[] = {"isHaveMusic", "isHaveEquip1", "isHaveEquip2",   "haveEquipId",    "shalouNum",
                            "xgsyNum",     "isFirstGame",  "isFirstLevel_1", "isFirstLevel_2", "fuhuoNum"};
    int n = 0;
    for (const char* f : fields) {
        if (n++ >= keys) return;
        s.setInt(f, 1);
    }
    for (const char* k : {"openBigLevelId", "penLevelId_", "enLevelId_", "nLevelId_"}) {
        if (n++ >= keys) return;
        s.setInt(k, 3);
    }
    for (int c = 1; c <= 3; ++c) {
        for (int l = 1; l <= 8; ++l) {
            if (n++ >= keys) return;
            s.setInt("Star_" + std::to_string(c) + "_" + std::to_string(l), 2);
        }
    }
}

template <bool Bool>
void BM_StoreWrite(benchmark::State& state) {
    eng::log::setQuiet(true);
    const fs::path dir = benchDir(Bool ? "bool" : "int");
    eng::Store store(dir.string());
    fill(store, int(state.range(0)));
    std::vector<double> micros;
    micros.reserve(4096);
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = Bool ? store.setBool("isHaveMusic", (++i & 1) != 0) : store.setInt("shalouNum", ++i);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the store refused a write");
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    state.counters["keys"] = double(state.range(0));
    std::error_code ec;
    fs::remove_all(dir, ec);
    eng::log::setQuiet(false);
}

}  // namespace

BENCHMARK(BM_StoreWrite<true>)->Name("Store/setBool")->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWrite<false>)->Name("Store/setInt")->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
