// Cost of the scene tree's action stepping against the same motion over plain structs.
//
// 10,000 nodes in a running scene each run, forever, a move there and back spawned with a
// full turn; one director step advances them all. The flat variant does the same per-object
// work (elapsed time, end check with the same tolerance, hand-over between the legs, lerp of
// position and angle) in one loop over an array. A director step computes no transforms
// (they are lazy, made when drawn), so the "+transform" pair adds the world transform of
// every object to both sides, the node through its cached getter, the struct with the same
// cos/sin.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace {

constexpr int kNodes = 10000;
constexpr float kDt = 1.f / 60.f;
constexpr float kLeg = 2.f;   // seconds per leg of the move
constexpr float kTurn = 3.f;  // seconds per full turn
constexpr eng::Vec2 kDelta{120.f, 40.f};
constexpr double kEndTolerance = 1e-6;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;

eng::Vec2 startPoint(int i) { return {float(i % 100) * 8.f, float(i / 100) * 4.8f}; }

void perNodeCounter(benchmark::State& state) {
    state.counters["per_node"] =
        benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---------------------------------------------------------------- the engine

class RunningScene {
public:
    RunningScene() {
        eng::Director::get().reset();
        scene_ = eng::Scene::create();
        eng::Director::get().runScene(scene_);
        for (int i = 0; i < kNodes; ++i) {
            eng::Node* n = eng::Node::create();
            n->setPosition(startPoint(i));
            scene_->addChild(n);
            n->run(eng::act::spawn({eng::act::repeatForever(eng::act::sequence(
                                        {eng::act::moveBy(kLeg, kDelta), eng::act::moveBy(kLeg, kDelta * -1.f)})),
                                    eng::act::repeatForever(eng::act::rotateBy(kTurn, 360.f))}));
        }
        eng::Director::get().step(0.f);  // first step outside the measurement
    }
    ~RunningScene() { eng::Director::get().reset(); }
    eng::Scene* scene() const { return scene_; }

private:
    eng::Scene* scene_ = nullptr;
};

void BM_NodeStep(benchmark::State& state) {
    RunningScene rs;
    for (auto _ : state) eng::Director::get().step(kDt);
    benchmark::DoNotOptimize(rs.scene()->children().front()->position());
    perNodeCounter(state);
}

void BM_NodeStepTransform(benchmark::State& state) {
    RunningScene rs;
    for (auto _ : state) {
        eng::Director::get().step(kDt);
        for (eng::Node* n : rs.scene()->children()) benchmark::DoNotOptimize(n->worldTransform());
    }
    perNodeCounter(state);
}

// ---------------------------------------------------------------- the same over plain structs

struct Mover {
    eng::Vec2 position;
    float angle = 0.f;
    eng::Vec2 legFrom, legTo;
    double legElapsed = 0.0;
    bool back = false;
    float turnFrom = 0.f;
    double turnElapsed = 0.0;
};

float lerp(float a, float b, float t) { return a * (1.f - t) + b * t; }

// One timed segment: gathers dt, returns true and the leftover when it ends.
bool advance(double& elapsed, float duration, float& dt) {
    const double remaining = double(duration) - elapsed;
    if (double(dt) + kEndTolerance >= remaining) {
        dt = float(std::max(0.0, double(dt) - remaining));
        elapsed = duration;
        return true;
    }
    elapsed += dt;
    dt = 0.f;
    return false;
}

void stepMover(Mover& m, float dt) {
    float left = dt;
    for (;;) {
        if (advance(m.legElapsed, kLeg, left)) {
            m.position = m.legTo;
            m.back = !m.back;
            m.legFrom = m.position;
            m.legTo = m.position + (m.back ? kDelta * -1.f : kDelta);
            m.legElapsed = 0.0;
            continue;
        }
        const float t = float(m.legElapsed / kLeg);
        m.position = {lerp(m.legFrom.x, m.legTo.x, t), lerp(m.legFrom.y, m.legTo.y, t)};
        break;
    }
    left = dt;
    for (;;) {
        if (advance(m.turnElapsed, kTurn, left)) {
            m.angle = m.turnFrom + 360.f;
            m.turnFrom = m.angle;
            m.turnElapsed = 0.0;
            continue;
        }
        m.angle = lerp(m.turnFrom, m.turnFrom + 360.f, float(m.turnElapsed / kTurn));
        break;
    }
}

std::vector<Mover> makeMovers() {
    std::vector<Mover> movers(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        movers[i].position = movers[i].legFrom = startPoint(i);
        movers[i].legTo = movers[i].position + kDelta;
    }
    return movers;
}

eng::Affine transformOf(const Mover& m) {
    const float rad = -m.angle * kDegToRad;
    const float cs = std::cos(rad), sn = std::sin(rad);
    return {cs, sn, -sn, cs, m.position.x, m.position.y};
}

void BM_FlatStep(benchmark::State& state) {
    std::vector<Mover> movers = makeMovers();
    for (auto _ : state) {
        for (Mover& m : movers) stepMover(m, kDt);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(movers.data());
    perNodeCounter(state);
}

void BM_FlatStepTransform(benchmark::State& state) {
    std::vector<Mover> movers = makeMovers();
    std::vector<eng::Affine> world(kNodes);
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) {
            stepMover(movers[i], kDt);
            world[i] = transformOf(movers[i]);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(world.data());
    perNodeCounter(state);
}

BENCHMARK(BM_NodeStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeStepTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatStepTransform)->Unit(benchmark::kMicrosecond);

// Prints the console table, then the time per object and the ratio of each pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
            nsPerObject_[r.run_name.function_name] = r.real_accumulated_time / double(r.iterations) / kNodes * 1e9;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        pair("BM_NodeStep", "BM_FlatStep", "step");
        pair("BM_NodeStepTransform", "BM_FlatStepTransform", "step + transform");
    }

private:
    void pair(const std::string& node, const std::string& flat, const char* what) {
        auto a = nsPerObject_.find(node), b = nsPerObject_.find(flat);
        if (a == nsPerObject_.end() || b == nsPerObject_.end() || b->second <= 0.0) return;
        std::printf("%-17s nodes %7.2f ns/node, flat %7.2f ns/object, ratio %.1f\n", what, a->second, b->second,
                    a->second / b->second);
    }
    std::map<std::string, double> nsPerObject_;
};

}  // namespace

int main(int argc, char** argv) {
    eng::log::setQuiet(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
