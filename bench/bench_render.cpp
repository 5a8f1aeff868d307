// Cost of drawing 2,000 rotating sprites through the scene tree against flat loops.
//
// (a) Batch: one frame's vertex batch built from the tree (traversal, transforms, culling,
//     batching; no rasterising), against a flat loop that fills the same vertex and index
//     arrays from plain structs with the same cos/sin and the same corner arithmetic.
//     "PerTexture" is the same tree with every sprite on its own texture: one draw call each
//     (no dearer to build, since nothing is sent; the frame benchmark shows what it costs).
// (b) Frame: whole frames on SDL's software renderer (clear, build, rasterise), against the
//     flat loop sending the same quads in one SDL_RenderGeometry call.
// Counters: draw calls per frame, frames per second, peak resident memory (VmHWM, kB).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/director.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/sprite_frames.h"
#include "engine/texture.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kCell = 32;  // frame size in the 256 x 256 sheet: 8 x 8 frames
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;

long peakKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(f);
    return kb;
}

SDL_Surface* sheetSurface(int w, int h, uint32_t seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; y += 8) {
        for (int x = 0; x < w; x += 8) {
            SDL_Rect r{x, y, 8, 8};
            SDL_FillRect(s, &r, SDL_MapRGBA(s->format, Uint8(rng()), Uint8(rng()), Uint8(rng()), 255));
        }
    }
    return s;
}

struct Placement {
    eng::Vec2 pos;
    float rotation;
    int frame;
};

std::vector<Placement> placements() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> x(0, 800), y(0, 480), rot(0, 360);
    std::vector<Placement> p(kSprites);
    for (int i = 0; i < kSprites; ++i) p[size_t(i)] = {{x(rng), y(rng)}, rot(rng), i % 64};
    return p;
}

// A headless stage with 2,000 sprites; `ownTextures` gives each sprite a texture of its own.
class SpriteStage {
public:
    explicit SpriteStage(bool ownTextures) {
        eng::log::setQuiet(true);
        eng::Director::get().reset();
        driver_ = std::make_unique<eng::HeadlessDriver>(800, 480);
        scene_ = eng::Scene::create();
        eng::Director::get().runScene(scene_);
        SDL_Surface* sheet = sheetSurface(256, 256, 1);
        sheet_ = eng::Texture::createFromSurface(&driver_->renderer(), sheet, "bench-sheet");
        SDL_Surface* small = ownTextures ? sheetSurface(kCell, kCell, 2) : nullptr;
        // Sprites of one sheet share its frames, as frames from the frame cache do.
        std::vector<eng::RefPtr<eng::SpriteFrame>> frames;
        for (int k = 0; k < 64; ++k) {
            frames.emplace_back(eng::SpriteFrame::create(
                sheet_.get(), eng::Rect(float(k % 8 * kCell), float(k / 8 * kCell), kCell, kCell)));
        }
        for (const Placement& p : placements()) {
            eng::SpriteFrame* f;
            if (ownTextures) {
                eng::Texture* t = eng::Texture::createFromSurface(&driver_->renderer(), small);
                f = eng::SpriteFrame::create(t);
            } else {
                f = frames[size_t(p.frame)].get();
            }
            eng::Sprite* s = eng::Sprite::createWithFrame(f);
            s->setPosition(p.pos);
            s->setRotation(p.rotation);
            scene_->addChild(s);
            sprites_.push_back(s);
        }
        if (small) SDL_FreeSurface(small);
        SDL_FreeSurface(sheet);
    }
    ~SpriteStage() {
        eng::Director::get().reset();
        sheet_.reset();
        driver_.reset();
    }
    void rotate() {
        for (eng::Sprite* s : sprites_) s->setRotation(s->rotation() + 1.f);
    }
    eng::HeadlessDriver& driver() { return *driver_; }

private:
    std::unique_ptr<eng::HeadlessDriver> driver_;
    eng::Scene* scene_ = nullptr;
    eng::RefPtr<eng::Texture> sheet_;
    std::vector<eng::Sprite*> sprites_;
};

// The flat counterpart: plain structs into the same vertex layout the renderer builds.
struct FlatQuads {
    std::vector<Placement> items = placements();
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    FlatQuads() {
        vertices.reserve(kSprites * 4);
        indices.reserve(kSprites * 6);
    }
    void build() {
        vertices.clear();
        indices.clear();
        const float h = kCell * 0.5f;
        for (Placement& p : items) {
            p.rotation += 1.f;
            float rad = -p.rotation * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
            const float lx[4] = {-h, h, h, -h}, ly[4] = {-h, -h, h, h};
            float u0 = float(p.frame % 8) / 8.f, v0 = float(p.frame / 8) / 8.f;
            const float us[4] = {u0, u0 + 0.125f, u0 + 0.125f, u0}, vs[4] = {v0 + 0.125f, v0 + 0.125f, v0, v0};
            int base = int(vertices.size());
            for (int k = 0; k < 4; ++k) {
                float x = cs * lx[k] - sn * ly[k] + p.pos.x, y = sn * lx[k] + cs * ly[k] + p.pos.y;
                vertices.push_back(SDL_Vertex{{x, 480.f - y}, {255, 255, 255, 255}, {us[k], vs[k]}});
            }
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
    }
};

// Turns the rotating sprites into one frame's batch, every iteration; the renderer that did it.
eng::Renderer& batchEveryIteration(benchmark::State& state, SpriteStage& stage) {
    eng::Renderer& r = stage.driver().renderer();
    for (auto _ : state) {
        stage.rotate();
        eng::Director::get().render(r);
        benchmark::DoNotOptimize(r.quadsDrawn());
    }
    state.counters["draw_calls"] = r.drawCalls();
    return r;
}

void BM_BatchSceneTree(benchmark::State& state) {
    SpriteStage stage(false);
    eng::Renderer& r = batchEveryIteration(state, stage);
    state.counters["quads"] = r.quadsDrawn();
    state.counters["peak_kB"] = double(peakKb());
}
BENCHMARK(BM_BatchSceneTree)->Unit(benchmark::kMicrosecond);

void BM_BatchSceneTreePerTexture(benchmark::State& state) {
    SpriteStage stage(true);
    batchEveryIteration(state, stage);
}
BENCHMARK(BM_BatchSceneTreePerTexture)->Unit(benchmark::kMicrosecond);

void BM_BatchFlatLoop(benchmark::State& state) {
    FlatQuads q;
    for (auto _ : state) {
        q.build();
        benchmark::DoNotOptimize(q.vertices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BatchFlatLoop)->Unit(benchmark::kMicrosecond);

void fpsCounter(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoftwareFrameSceneTree(benchmark::State& state) {
    SpriteStage stage(false);
    eng::Renderer& r = stage.driver().renderer();
    for (auto _ : state) {
        stage.rotate();
        benchmark::DoNotOptimize(stage.driver().renderFrame());
    }
    fpsCounter(state);
    state.counters["draw_calls"] = r.drawCalls();
    state.counters["peak_kB"] = double(peakKb());
}
BENCHMARK(BM_SoftwareFrameSceneTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame with every sprite on a texture of its own: 2,000 draw calls.
void BM_SoftwareFramePerTexture(benchmark::State& state) {
    SpriteStage stage(true);
    eng::Renderer& r = stage.driver().renderer();
    for (auto _ : state) {
        stage.rotate();
        benchmark::DoNotOptimize(stage.driver().renderFrame());
    }
    fpsCounter(state);
    state.counters["draw_calls"] = r.drawCalls();
}
BENCHMARK(BM_SoftwareFramePerTexture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SoftwareFrameFlatLoop(benchmark::State& state) {
    SpriteStage stage(false);  // for the same software renderer and sheet texture
    SDL_Renderer* sdl = stage.driver().renderer().sdl();
    SDL_Surface* pixels = sheetSurface(256, 256, 1);
    eng::RefPtr<eng::Texture> sheet = eng::Texture::createFromSurface(&stage.driver().renderer(), pixels);
    SDL_FreeSurface(pixels);
    FlatQuads q;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        q.build();
        SDL_RenderGeometry(sdl, sheet->sdl(), q.vertices.data(), int(q.vertices.size()), q.indices.data(),
                           int(q.indices.size()));
        SDL_RenderFlush(sdl);
    }
    fpsCounter(state);
    state.counters["draw_calls"] = 1;
}
BENCHMARK(BM_SoftwareFrameFlatLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
