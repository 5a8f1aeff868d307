// Cost of store writes as the game pays them, median and 99th percentile of single
// operations, over a store as small as a new player's and as full as a player's who has
// every star:
//   Store/setBool, Store/setInt   a changed value: the whole file through a synced temporary
//                                 file, a rename and a synced folder
//   Store/setInt unchanged        the value it already holds: no write
//   Store/grant of K keys ...     a grant of K keys (award: 3, the first-game award: 4, the
//                                 super big gift: 5) as K single writes, as every grant was
//                                 written before batches, and as one batch, as now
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

fs::path benchDir(const std::string& what) {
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

// Times `op` once per iteration over a filled store and reports the median and the p99.
template <class Op>
void timeWrites(benchmark::State& state, const std::string& name, Op op) {
    eng::log::setQuiet(true);
    const fs::path dir = benchDir(name + "-" + std::to_string(state.range(0)));
    {
        eng::Store store(dir.string());
        fill(store, int(state.range(0)));
        std::vector<double> micros;
        micros.reserve(4096);
        const long writesBefore = store.fileWrites();
        int i = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            bool ok = op(store, ++i);
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(ok);
            if (!ok) state.SkipWithError("the store refused a write");
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        std::sort(micros.begin(), micros.end());
        if (!micros.empty()) {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
            state.counters["files_per_op"] = double(store.fileWrites() - writesBefore) / double(micros.size());
        }
        state.counters["keys"] = double(state.range(0));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    eng::log::setQuiet(false);
}

void BM_SetBool(benchmark::State& state) {
    timeWrites(state, "bool", [](eng::Store& s, int i) { return s.setBool("isHaveMusic", (i & 1) != 0); });
}

void BM_SetInt(benchmark::State& state) {
    timeWrites(state, "int", [](eng::Store& s, int i) { return s.setInt("shalouNum", i); });
}

void BM_SetIntUnchanged(benchmark::State& state) {
    timeWrites(state, "same", [](eng::Store& s, int) { return s.setInt("shalouNum", 7); });
}

// A grant of `keys` counts, each raised by one.
template <bool Batched>
void BM_Grant(benchmark::State& state) {
    const int keys = int(state.range(1));
    const char* counts[] = {"fuhuoNum", "shalouNum", "xgsyNum", "isFirstGame", "isHaveEquip1"};
    timeWrites(state, Batched ? "batch" : "single", [&](eng::Store& s, int i) {
        if (!Batched) {
            bool ok = true;
            for (int k = 0; k < keys; ++k) ok = s.setInt(counts[k], i) && ok;
            return ok;
        }
        eng::Store::Batch batch(s);
        for (int k = 0; k < keys; ++k) s.setInt(counts[k], i);
        return batch.commit();
    });
}

}  // namespace

BENCHMARK(BM_SetBool)->Name("Store/setBool")->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetInt)->Name("Store/setInt")->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetIntUnchanged)->Name("Store/setInt unchanged")->Arg(10)->Arg(38)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grant<false>)
    ->Name("Store/grant as single writes")
    ->ArgNames({"keys", "granted"})
    ->Args({38, 3})
    ->Args({38, 4})
    ->Args({38, 5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grant<true>)
    ->Name("Store/grant in one batch")
    ->ArgNames({"keys", "granted"})
    ->Args({38, 3})
    ->Args({38, 4})
    ->Args({38, 5})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
