// The game scene at its busiest. Chapter 2 level 2 (its objects stay longest in the air),
// the xgsy rush used 1 s into the game and again each time it ends, so that a pair of
// fruits comes every 0.1 s to the end of the game, and a finger kept down that slices the
// first whole fruit in view every frame: fruits, halves, juice bursts, stains, combo
// pictures, the peeking heads and the blade all on screen, over the HUD and the background.
// Measured: every frame from 2 s into the rush to the last second of the game (26 s). The
// game is stepped by exactly 1/60 s a frame and seeded, so every run plays the same game.
//
// "before" and "after" differ in what bench::useWay() switches: the HUD and the juice drop
// drawn from their own files or from the sheets they are packed into, particle definitions
// read at every slice or once, the frames with tight meshes drawn as quads or as their
// meshes, and every triangle sent or those hidden by later opaque draws dropped (the
// background sent in pieces around them).
//
//   headless   the headless driver, both ways in one process, five games each, alternating:
//              the step and the batch of a frame (nothing rasterised) and a whole game
//              against real time, all in CPU time of the game's thread; draw calls, quads,
//              the triangles dropped as hidden and their pixels.
//   window     a real window (OpenGL on llvmpipe; mesa's fake vsync on Xvfb is switched off
//              so that present shows what drawing costs, and frames are paced to 60 a
//              second by sleeping), with one llvmpipe thread and with mesa's default. One
//              process plays the game each way, recording every third busy frame (its
//              vertices and draw calls), and reports what each frame cost as it was played
//              and how many frames it presented a second ("fps as played": presents over
//              wall time, not one over the median cost). Then the recorded frames are drawn
//              again in alternating blocks, each way's and a flat loop's (the same vertices
//              copied into one array and sent with the same textures and blend modes, one
//              call per draw call of the game), so that the costs of drawing compare within
//              the same seconds of a shared machine; the flat loop's pictures are compared
//              pixel for pixel with the game's own (read back as the game drew them) and the
//              two ways' with each other, on three frames. A probe measures llvmpipe's fill
//              rate (blended and opaque, ns a pixel) in the same process, and every recorded
//              frame's own pixels (the area of its triangles inside the window, each way)
//              give the time filling them would take: the floor a frame's drawing is held
//              against.
//   overdraw   on some ten busy frames with meshes (headless, the software renderer): the
//              pixels the triangles give any alpha, those whose drawing changes the frame,
//              those a later pixel of alpha 255 hides (of them the unblended background's,
//              and those of triangles hidden whole), and those drawn at a vertex alpha of 1
//              or 2 (what skipping faint draws could save).
//   callgrind  instructions per drawn quad over 120 busy frames in a full-size window,
//              SDL_RenderPresent (the rasterising) included: the game each way (the whole
//              frame: events, step, batching, SDL's queueing, the present), and the flat loop
//              (skipped without valgrind).
//
//   bench_busy_game [--asset-root DIR] [--no-callgrind]
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/LoadScene.h"
#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "game_bench.h"
#include "state/Random.h"
#include "window_bench.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Seconds of this thread's CPU: on a shared machine it counts the work, not the waits.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

using bench::useWay;

constexpr float kRushStartsAt = 1.f;  // seconds into the game
constexpr float kRushWarmUp = 2.f;    // seconds of rush before frames count

double share(const std::vector<double>& v, const std::function<bool(double)>& pick) {
    return v.empty() ? 0 : 100.0 * double(std::count_if(v.begin(), v.end(), pick)) / double(v.size());
}

// Plays the busy game on the running director from the frame its scene is built: the goal
// dialog closed after 0.2 s, the rush, the finger. `frame` makes one frame; `busy` makes one
// of the frames that count and returns false to stop. Returns false when a frame failed.
bool playBusy(GameScene* game, const std::function<bool()>& frame, const std::function<bool()>& busy) {
    for (int i = 0; i < 12; ++i) {
        if (!frame()) return false;
    }
    bench::startPlaying(game);
    bench::Finger finger;
    bench::Rush rush;
    for (int n = 0; !game->isPaused; ++n) {
        if (float(n) * bench::kFrame >= kRushStartsAt) rush.beforeFrame(game);
        finger.beforeFrame(game);
        // The last second is left out: its end dialog is no part of the rush.
        if (rush.seconds() < kRushWarmUp || game->remainingTime <= 1.f) {
            if (!frame()) return false;
        } else if (!busy()) {
            return true;
        }
    }
    return true;
}

// A new game of chapter 2 level 2, run from its first frame; null when it did not come up.
GameScene* newGame(const std::function<bool()>& frame) {
    GameManager::getInstance()->setBigLevelId(2);
    GameManager::getInstance()->setLevelId(2);
    eng::ParticleSystem::setSeedBase(1);  // the same bursts in every game
    const eng::RefPtr<eng::Scene> scene(GameScene::createScene());
    eng::Director::get().runScene(scene.get());
    for (int i = 0; i < 10; ++i) {
        if (!frame()) return nullptr;
        if (eng::Director::get().runningScene() == scene.get()) return bench::runningGame();
    }
    return nullptr;
}

// ---------------------------------------------------------------- overdraw

// What the pixels of a frame do for its picture, in pixels: measured on the software
// renderer of the headless driver (its pixels may differ from OpenGL's by a level, its
// coverage of triangles does not), on a few busy frames.
struct Overdraw {
    double drawn = 0;         // pixels a triangle gives any alpha (at its vertex colour)
    double changing = 0;      // of those, the ones whose drawing changes the frame there
    double hidden = 0;        // drawn under a pixel of a later triangle given alpha 255 (normal blend)
    double hiddenOpaque = 0;  // of those, the pixels of unblended draws (the background)
    double whollyHidden = 0;  // of triangles all of whose pixels are hidden
    double faint = 0;         // drawn with a vertex alpha of 1 or 2 (at most 2 levels of change)
};
// The frame the renderer finished last (the driver's own SDL renderer draws it again).
Overdraw overdrawOf(const eng::Renderer& r);

// ---------------------------------------------------------------- headless

int headlessChild() {
    bench::HeadlessGame stage;
    eng::Director& d = eng::Director::get();
    eng::Renderer& r = stage.driver().renderer();
    std::vector<double> step[2], batch[2], frame[2], calls[2], quads[2], realTime[2], early[2], late[2];
    std::vector<double> culled[2], culledPx[2];
    double nodes[2] = {}, unseen[2] = {};
    Overdraw overdraw;
    int overdrawFrames = 0;
    for (int round = 0; round < 10; ++round) {
        const bool after = round % 2 == 1;
        useWay(after, &r);
        app::setFixedSeed(5u);
        std::vector<double> s, b, f;
        const double t0 = cpuNow();
        int frames = 0;
        GameScene* game = newGame([&] {
            stage.driver().step(bench::kFrame);
            ++frames;
            return true;
        });
        if (!game) return 1;
        auto plain = [&] {
            stage.driver().step(bench::kFrame);
            ++frames;
            return true;
        };
        const bool ok = playBusy(game, plain, [&] {
            const double a = cpuNow();
            d.step(bench::kFrame);
            const double m = cpuNow();
            d.render(r);
            const double e = cpuNow();
            ++frames;
            s.push_back((m - a) * 1e6);
            b.push_back((e - m) * 1e6);
            f.push_back((e - a) * 1e6);
            frame[after].push_back((e - a) * 1e6);
            // Every 150th busy frame of the first game with meshes (some ten frames).
            if (round == 1 && f.size() % 150 == 0) {
                const Overdraw o = overdrawOf(r);
                overdraw.drawn += o.drawn;
                overdraw.changing += o.changing;
                overdraw.hidden += o.hidden;
                overdraw.hiddenOpaque += o.hiddenOpaque;
                overdraw.whollyHidden += o.whollyHidden;
                overdraw.faint += o.faint;
                ++overdrawFrames;
            }
            calls[after].push_back(r.drawCalls());
            quads[after].push_back(r.quadsDrawn());
            culled[after].push_back(r.trianglesCulled());
            culledPx[after].push_back(r.pixelsCulled());
            return true;
        });
        if (!ok) return 1;
        step[after].push_back(bench::median(s));
        batch[after].push_back(bench::median(b));
        // The halves and spent bursts pile up on the play layer (they stay, culled): the
        // first busy second against the last.
        early[after].push_back(bench::median(std::vector<double>(f.begin(), f.begin() + 60)));
        late[after].push_back(bench::median(std::vector<double>(f.end() - 60, f.end())));
        realTime[after].push_back(frames * double(bench::kFrame) / (cpuNow() - t0));
        nodes[after] = double(game->playLayer->children().size());
        // What nobody can see any more: spent bursts, and pieces at rest wholly below the
        // bottom edge.
        unseen[after] = 0;
        for (eng::Node* c : game->playLayer->children()) {
            if (auto* p = dynamic_cast<eng::ParticleSystem*>(c)) {
                unseen[after] += !p->active();
            } else {
                unseen[after] += c->runningActionCount() == 0 && c->boundingBox().maxY() < 0.f;
            }
        }
    }
    for (bool after : {false, true}) {
        const std::string way = after ? ".after" : ".before";
        bench::report("step_us" + way, bench::median(step[after]));
        bench::report("batch_us" + way, bench::median(batch[after]));
        bench::report("frame_us_p95" + way, bench::percentile(frame[after], 0.95));
        bench::report("frame_us_first_busy_second" + way, bench::median(early[after]));
        bench::report("frame_us_last_busy_second" + way, bench::median(late[after]));
        bench::report("x_real_time" + way, bench::median(realTime[after]));
        bench::report("draw_calls" + way, bench::median(calls[after]));
        bench::report("draw_calls_max" + way, bench::percentile(calls[after], 1.0));
        bench::report("quads" + way, bench::median(quads[after]));
        bench::report("triangles_culled" + way, bench::median(culled[after]));
        bench::report("culled_mpx" + way, bench::median(culledPx[after]) * 1e-6);
        bench::report("play_layer_nodes_at_end" + way, nodes[after]);
        bench::report("play_layer_unseen_nodes_at_end" + way, unseen[after]);
    }
    if (overdrawFrames > 0) {
        const double n = overdrawFrames * 1e6;
        bench::report("overdraw_frames", overdrawFrames);
        bench::report("overdraw_drawn_mpx", overdraw.drawn / n);
        bench::report("overdraw_changing_mpx", overdraw.changing / n);
        bench::report("overdraw_hidden_mpx", overdraw.hidden / n);
        bench::report("overdraw_hidden_unblended_mpx", overdraw.hiddenOpaque / n);
        bench::report("overdraw_wholly_hidden_triangles_mpx", overdraw.whollyHidden / n);
        bench::report("overdraw_faint_mpx", overdraw.faint / n);
    }
    return 0;
}

// ---------------------------------------------------------------- window

// Steps the window by exactly one frame interval a frame, so that it plays the game the
// headless driver plays, and paces frames in real time (not at all under valgrind).
class SteppedClock {
public:
    SteppedClock(eng::WindowDriver& w, bool pace) : pace_(pace) {
        w.setClock({[this] { return virtualNow_; }, [this](double) { waitForNextFrame(); }});
    }
    // Starts the next frame.
    void tick() {
        virtualNow_ += double(bench::kFrame);
        frameStart_ = now();
    }
    void waitForNextFrame() const {
        const double left = frameStart_ + double(bench::kFrame) - now();
        if (pace_ && left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }

private:
    bool pace_;
    double virtualNow_ = 0, frameStart_ = 0;
};

// One recorded frame, to be drawn again.
struct Recorded {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<eng::Renderer::DrawCall> calls;
    std::vector<eng::RefPtr<eng::Texture>> keep;  // its textures stay alive
};

Recorded record(const eng::Renderer& r) {
    Recorded f;
    r.copyFrame(f.vertices, f.indices);
    f.calls = r.drawCallList();
    for (const auto& c : f.calls) f.keep.emplace_back(eng::Texture::owning(c.texture));
    return f;
}

void clear(SDL_Renderer* sdl) {
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
}

// The output rectangle around a triangle (a pixel beyond it, clipped to w x h); empty when
// it lies outside.
SDL_Rect boundsOf(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int w, int h) {
    const int x0 = std::max(0, int(std::floor(std::min({a.position.x, b.position.x, c.position.x}))) - 1);
    const int y0 = std::max(0, int(std::floor(std::min({a.position.y, b.position.y, c.position.y}))) - 1);
    const int x1 = std::min(w, int(std::ceil(std::max({a.position.x, b.position.x, c.position.x}))) + 1);
    const int y1 = std::min(h, int(std::ceil(std::max({a.position.y, b.position.y, c.position.y}))) + 1);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Overdraw overdrawOf(const eng::Renderer& r) {
    const Recorded f = record(r);
    SDL_Renderer* sdl = r.sdl();
    Overdraw o;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return o;
    auto each = [&f](const std::function<void(const eng::Renderer::DrawCall&, size_t)>& triangle, bool backwards) {
        for (size_t n = 0; n < f.calls.size(); ++n) {
            const auto& c = f.calls[backwards ? f.calls.size() - 1 - n : n];
            for (size_t k = 0; k + 3 <= c.indexCount; k += 3) {
                triangle(c, c.firstIndex + (backwards ? c.indexCount - 3 - k : k));
            }
        }
    };
    auto corner = [&f](size_t index) -> const SDL_Vertex& { return f.vertices[size_t(f.indices[index])]; };
    std::vector<Uint32> before, after;
    // Forwards, over the frame as drawn: which pixels each triangle changes.
    SDL_SetRenderTarget(sdl, target);
    clear(sdl);
    each(
        [&](const eng::Renderer::DrawCall& c, size_t k) {
            const SDL_Rect box = boundsOf(corner(k), corner(k + 1), corner(k + 2), w, h);
            if (box.w == 0 || box.h == 0) return;
            before.resize(size_t(box.w) * size_t(box.h));
            after.resize(before.size());
            SDL_RenderReadPixels(sdl, &box, SDL_PIXELFORMAT_ARGB8888, before.data(), box.w * 4);
            if (c.texture) SDL_SetTextureBlendMode(c.texture, c.mode);
            SDL_SetRenderDrawBlendMode(sdl, c.mode);
            SDL_RenderGeometry(sdl, c.texture, f.vertices.data(), int(f.vertices.size()), f.indices.data() + k, 3);
            SDL_RenderReadPixels(sdl, &box, SDL_PIXELFORMAT_ARGB8888, after.data(), box.w * 4);
            for (size_t p = 0; p < before.size(); ++p) o.changing += before[p] != after[p];
        },
        false);
    // Backwards, each triangle alone copied into a transparent box: its own pixels, and those
    // a later opaque pixel hides.
    std::vector<uint8_t> covered(size_t(w) * size_t(h), 0);  // by a later pixel of alpha 255
    each(
        [&](const eng::Renderer::DrawCall& c, size_t k) {
            const SDL_Rect box = boundsOf(corner(k), corner(k + 1), corner(k + 2), w, h);
            if (box.w == 0 || box.h == 0) return;
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(sdl, &box);
            if (c.texture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
            SDL_RenderGeometry(sdl, c.texture, f.vertices.data(), int(f.vertices.size()), f.indices.data() + k, 3);
            after.resize(size_t(box.w) * size_t(box.h));
            SDL_RenderReadPixels(sdl, &box, SDL_PIXELFORMAT_ARGB8888, after.data(), box.w * 4);
            const bool covers = c.mode == SDL_BLENDMODE_BLEND || c.mode == SDL_BLENDMODE_NONE;
            const bool faint = corner(k).color.a <= 2;
            double drawn = 0, hidden = 0;
            for (int y = 0; y < box.h; ++y) {
                for (int x = 0; x < box.w; ++x) {
                    const Uint32 alpha = after[size_t(y) * size_t(box.w) + size_t(x)] >> 24;
                    uint8_t& under = covered[size_t(y + box.y) * size_t(w) + size_t(x + box.x)];
                    if (alpha == 0) continue;
                    ++drawn;
                    hidden += under;
                    if (covers && alpha == 255) under = 1;
                }
            }
            o.drawn += drawn;
            o.hidden += hidden;
            if (c.mode == SDL_BLENDMODE_NONE) o.hiddenOpaque += hidden;
            if (drawn > 0 && hidden == drawn) o.whollyHidden += drawn;
            if (faint) o.faint += drawn;
        },
        true);
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_DestroyTexture(target);
    for (const auto& c : f.calls) {
        if (c.texture) SDL_SetTextureBlendMode(c.texture, c.mode);
    }
    return o;
}

// The recorded frame as the game drew it: its draw calls, in order.
void drawAsGame(SDL_Renderer* sdl, const Recorded& f) {
    clear(sdl);
    for (const auto& c : f.calls) {
        if (c.texture) {
            SDL_SetTextureBlendMode(c.texture, c.mode);
        } else {
            SDL_SetRenderDrawBlendMode(sdl, c.mode);
        }
        SDL_RenderGeometry(sdl, c.texture, f.vertices.data(), int(f.vertices.size()), f.indices.data() + c.firstIndex,
                           int(c.indexCount));
    }
}

// The flat loop's frame: the recorded vertices copied into one array and sent with the
// game's textures and blend modes, one call per draw call: the same pixels with nothing of
// the game around them.
void drawFlat(SDL_Renderer* sdl, const Recorded& f, std::vector<SDL_Vertex>& v, std::vector<int>& i) {
    clear(sdl);
    v.assign(f.vertices.begin(), f.vertices.end());
    i.assign(f.indices.begin(), f.indices.end());
    for (const auto& c : f.calls) {
        if (c.texture) {
            SDL_SetTextureBlendMode(c.texture, c.mode);
        } else {
            SDL_SetRenderDrawBlendMode(sdl, c.mode);
        }
        SDL_RenderGeometry(sdl, c.texture, v.data(), int(v.size()), i.data() + c.firstIndex, int(c.indexCount));
    }
}

// The area of a triangle's part inside the window (w x h pixels): what the rasteriser
// fills of it.
double areaInside(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, double w, double h) {
    struct P {
        double x, y;
    };
    std::vector<P> poly{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    // Clipped against each edge of the window in turn (x >= 0, x <= w, y >= 0, y <= h).
    auto clip = [&poly](int axis, double limit, bool below) {
        std::vector<P> out;
        auto value = [axis](const P& p) { return axis == 0 ? p.x : p.y; };
        auto inside = [&](const P& p) { return below ? value(p) <= limit : value(p) >= limit; };
        for (size_t i = 0; i < poly.size(); ++i) {
            const P& p = poly[i];
            const P& q = poly[(i + 1) % poly.size()];
            if (inside(p)) out.push_back(p);
            if (inside(p) != inside(q)) {
                const double t = (limit - value(p)) / (value(q) - value(p));
                out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        poly = out;
    };
    clip(0, 0, false);
    clip(0, w, true);
    clip(1, 0, false);
    clip(1, h, true);
    double twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P& p = poly[i];
        const P& q = poly[(i + 1) % poly.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::fabs(twice) / 2;
}

// The window pixels a recorded frame's triangles cover inside a window of w x h pixels
// (overlaps counted as often as they are drawn), blended and opaque, and its triangles.
struct Coverage {
    double blended = 0, opaque = 0, triangles = 0;
};
Coverage coverageOf(const Recorded& f, int w, int h) {
    Coverage c;
    for (const auto& call : f.calls) {
        double area = 0;
        for (size_t k = call.firstIndex; k + 3 <= call.firstIndex + call.indexCount; k += 3) {
            area += areaInside(f.vertices[size_t(f.indices[k])].position, f.vertices[size_t(f.indices[k + 1])].position,
                               f.vertices[size_t(f.indices[k + 2])].position, w, h);
            ++c.triangles;
        }
        (call.mode == SDL_BLENDMODE_NONE ? c.opaque : c.blended) += area;
    }
    return c;
}

// llvmpipe's fill rate in this process: a frame of `layers` window-sized quads of the fruit
// sheet (blended or not) against an empty frame, both presented; ns a pixel, and the empty
// frame's ms (the clear and the present every frame pays).
// Also what a triangle costs beyond its pixels: a frame of kTriangles small blended
// triangles (2 pixels each, scattered over the window) against the empty one, in µs a
// triangle: the price a mesh pays for each triangle it adds.
struct FillRate {
    double blendedNs = 0, opaqueNs = 0, emptyMs = 0, triangleUs = 0;
};
FillRate probeFill(SDL_Renderer* sdl, SteppedClock& clock) {
    eng::Texture* t = eng::TextureCache::get().load("fruits.png");
    SDL_Texture* tex = t ? t->sdl() : nullptr;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    constexpr int kLayers = 4;
    // The median ms of 30 presented frames, each the clear and then `draw` with the texture
    // in that blend mode.
    auto timedFrames = [&](SDL_BlendMode mode, const std::function<void()>& draw) {
        std::vector<double> ms;
        for (int rep = 0; rep < 30; ++rep) {
            clock.tick();
            const double a = now();
            clear(sdl);
            if (tex) SDL_SetTextureBlendMode(tex, mode);
            draw();
            SDL_RenderPresent(sdl);
            ms.push_back((now() - a) * 1e3);
            clock.waitForNextFrame();
        }
        return bench::median(ms);
    };
    auto timed = [&](SDL_BlendMode mode, int layers) {
        return timedFrames(mode, [&] {
            for (int l = 0; l < layers; ++l) SDL_RenderCopy(sdl, tex, nullptr, nullptr);
        });
    };
    constexpr int kTriangles = 2000;
    std::vector<SDL_Vertex> small;
    for (int k = 0; k < kTriangles; ++k) {
        const float x = float(k * 37 % std::max(1, w - 4)), y = float(k * 53 % std::max(1, h - 4));
        const SDL_Color c{255, 255, 255, 255};
        small.push_back({{x, y}, c, {0.5f, 0.5f}});
        small.push_back({{x + 2, y}, c, {0.51f, 0.5f}});
        small.push_back({{x, y + 2}, c, {0.5f, 0.51f}});
    }
    FillRate f;
    f.emptyMs = timed(SDL_BLENDMODE_BLEND, 0);
    const double trianglesMs = timedFrames(
        SDL_BLENDMODE_BLEND, [&] { SDL_RenderGeometry(sdl, tex, small.data(), int(small.size()), nullptr, 0); });
    f.triangleUs = std::max(0.0, trianglesMs - f.emptyMs) * 1e3 / kTriangles;
    const double px = double(w) * double(h) * kLayers;
    f.blendedNs = std::max(0.0, timed(SDL_BLENDMODE_BLEND, kLayers) - f.emptyMs) * 1e6 / px;
    f.opaqueNs = std::max(0.0, timed(SDL_BLENDMODE_NONE, kLayers) - f.emptyMs) * 1e6 / px;
    return f;
}

// The game in a window up to the end of the loading screen (the sheets in).
bool loadGame(bench::WindowGame& window, SteppedClock& clock) {
    window.start();
    // Unpaced frames outrun the loader: the limit is real time.
    for (const double start = now(); now() - start < 60;) {
        clock.tick();
        if (!window.window().frame()) return false;
        if (eng::Director::get().totalTime() > 1.5 && eng::TextureCache::get().pending() == 0) return true;
    }
    return false;
}

// How far (levels of a channel) a pixel of the two ways may differ.
constexpr int kWaysTolerance = 2;

int windowChild(const std::string& root, bool oneThread) {
    bench::llvmpipeThreads(oneThread);
    bench::WindowGame window(root);
    if (!window.ok()) return 1;
    eng::WindowDriver& w = window.window();
    eng::Renderer& r = w.renderer();
    SDL_Renderer* sdl = r.sdl();
    r.setSkipUnchanged(false);      // every frame drawn and presented
    w.setRetain(eng::Retain::Off);  // whole, by swaps: it presents frames of its own too
    SDL_RenderSetVSync(sdl, 0);
    SteppedClock clock(w, true);
    if (!loadGame(window, clock)) return 1;
    auto frame = [&] {
        clock.tick();
        return w.frame();
    };
    std::vector<Recorded> recorded[2];
    // The game's own pixels of a few recorded frames (by their index), read back as drawn.
    constexpr size_t kCompared[] = {0, 40, 80};
    std::map<size_t, std::vector<Uint32>> gamePixels, quadPixels;
    eng::Director& d = eng::Director::get();
    for (bool after : {false, true}) {
        useWay(after, &r);
        app::setFixedSeed(5u);
        GameScene* game = newGame(frame);
        if (!game) return 1;
        std::vector<double> frameMs, workMs, presentMs, calls, quads, presentedAt;
        int n = 0;
        const bool ok = playBusy(game, frame, [&] {
            if (!frame()) return false;
            const double at = now();
            const auto& t = w.lastFrameTimes();
            frameMs.push_back((t.work() + t.present) * 1e3);
            workMs.push_back(t.work() * 1e3);
            presentMs.push_back(t.present * 1e3);
            calls.push_back(r.drawCalls());
            quads.push_back(r.quadsDrawn());
            if (r.frameSent()) presentedAt.push_back(at);
            if (n++ % 3 == 0) {
                recorded[after].push_back(record(r));
                const size_t k = recorded[after].size() - 1;
                if (after && std::find(std::begin(kCompared), std::end(kCompared), k) != std::end(kCompared)) {
                    // Drawn again as the game draws it (the back buffer is undefined after
                    // a present) and read back; the next frame starts a little late.
                    r.invalidate();
                    d.render(r);
                    gamePixels[k] = bench::readBack(sdl);
                    SDL_RenderPresent(sdl);
                    // And the same frame with every frame drawn as its quad and every
                    // triangle sent: what the meshes and occlusion alone change.
                    r.setMeshes(false);
                    r.setOcclusion(false);
                    d.render(r);
                    quadPixels[k] = bench::readBack(sdl);
                    SDL_RenderPresent(sdl);
                    r.setMeshes(true);
                    r.setOcclusion(true);
                }
            }
            return true;
        });
        if (!ok || frameMs.empty() || presentedAt.size() < 2) return 1;
        std::vector<double> gaps;
        for (size_t k = 1; k < presentedAt.size(); ++k) gaps.push_back((presentedAt[k] - presentedAt[k - 1]) * 1e3);
        const std::string way = after ? ".after" : ".before";
        bench::report("played_frame_ms" + way, bench::median(frameMs));
        bench::report("played_frame_ms_p95" + way, bench::percentile(frameMs, 0.95));
        bench::report("played_fps" + way, double(presentedAt.size() - 1) / (presentedAt.back() - presentedAt.front()));
        bench::report("played_frames_over_16.7ms_percent" + way,
                      share(frameMs, [](double ms) { return ms > 1e3 / 60; }));
        bench::report("presents_within_20ms_of_the_last_percent" + way,
                      share(gaps, [](double ms) { return ms <= 20.0; }));
        bench::report("played_events_step_render_ms" + way, bench::median(workMs));
        bench::report("played_present_ms" + way, bench::median(presentMs));
        bench::report("draw_calls" + way, bench::median(calls));
        bench::report("draw_calls_max" + way, bench::percentile(calls, 1.0));
        bench::report("quads" + way, bench::median(quads));
    }

    // The recorded frames again, in blocks: before, after, flat.
    const size_t count = std::min(recorded[0].size(), recorded[1].size());
    if (count <= kCompared[2]) return 1;
    const FillRate fill = probeFill(sdl, clock);
    std::vector<SDL_Vertex> v;
    std::vector<int> i;
    std::vector<double> drawn[3];
    constexpr size_t kBlock = 20;
    for (size_t start = 0; start < count; start += kBlock) {
        for (int way = 0; way < 3; ++way) {
            for (size_t k = start; k < std::min(count, start + kBlock); ++k) {
                clock.tick();
                const double a = now();
                if (way < 2) {
                    drawAsGame(sdl, recorded[way][k]);
                } else {
                    drawFlat(sdl, recorded[1][k], v, i);
                }
                SDL_RenderPresent(sdl);
                drawn[way].push_back((now() - a) * 1e3);
                clock.waitForNextFrame();
            }
        }
    }
    bench::report("drawn_ms.before", bench::median(drawn[0]));
    bench::report("drawn_ms.after", bench::median(drawn[1]));
    bench::report("drawn_ms_p95.before", bench::percentile(drawn[0], 0.95));
    bench::report("drawn_ms_p95.after", bench::percentile(drawn[1], 0.95));
    bench::report("flat_drawn_ms", bench::median(drawn[2]));
    bench::report("flat_over_game.before", bench::median(drawn[2]) / bench::median(drawn[0]));
    bench::report("flat_over_game.after", bench::median(drawn[2]) / bench::median(drawn[1]));

    // The frames' own pixels and the time filling them takes at the probed rate, each way.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdl, &outW, &outH);
    std::vector<double> blendedPx, opaquePx, fillMs, overFill, px[2], triangles[2], overFillBefore;
    for (size_t k = 0; k < count; ++k) {
        for (int way = 0; way < 2; ++way) {
            const Coverage c = coverageOf(recorded[way][k], outW, outH);
            px[way].push_back(c.blended + c.opaque);
            triangles[way].push_back(c.triangles);
            const double ms = fill.emptyMs + (c.blended * fill.blendedNs + c.opaque * fill.opaqueNs) * 1e-6;
            if (way == 0) {
                overFillBefore.push_back(drawn[0][k] / ms);
                continue;
            }
            blendedPx.push_back(c.blended);
            opaquePx.push_back(c.opaque);
            fillMs.push_back(ms);
            overFill.push_back(drawn[1][k] / ms);
        }
    }
    bench::report("frame_mpx.before", bench::median(px[0]) * 1e-6);
    bench::report("frame_mpx.after", bench::median(px[1]) * 1e-6);
    bench::report("frame_mpx_max.before", bench::percentile(px[0], 1.0) * 1e-6);
    bench::report("frame_mpx_max.after", bench::percentile(px[1], 1.0) * 1e-6);
    bench::report("triangles.before", bench::median(triangles[0]));
    bench::report("triangles.after", bench::median(triangles[1]));
    bench::report("drawn_over_fill.before", bench::median(overFillBefore));
    bench::report("fill_blended_ns_per_px", fill.blendedNs);
    bench::report("fill_opaque_ns_per_px", fill.opaqueNs);
    bench::report("fill_empty_frame_ms", fill.emptyMs);
    bench::report("fill_triangle_us", fill.triangleUs);
    bench::report("frame_blended_mpx", bench::median(blendedPx) * 1e-6);
    bench::report("frame_opaque_mpx", bench::median(opaquePx) * 1e-6);
    bench::report("frame_fill_ms", bench::median(fillMs));
    bench::report("drawn_over_fill.after", bench::median(overFill));

    // The flat loop draws the game's pixels; the two ways draw the same picture: meshes
    // leave out only pixels the picture does not touch, and may move a sampled value by a
    // level where the triangles' interpolation rounds differently.
    double flatDiffering = 0, waysDiffering = 0, waysOverTolerance = 0, waysMost = 0;
    double meshDiffering = 0, meshOverTolerance = 0, meshMost = 0, compared = 0;
    auto channelGap = [](Uint32 a, Uint32 b) {
        int most = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        }
        return most;
    };
    for (size_t k : kCompared) {
        drawFlat(sdl, recorded[1][k], v, i);
        const std::vector<Uint32> flat = bench::readBack(sdl);
        SDL_RenderPresent(sdl);
        drawAsGame(sdl, recorded[0][k]);
        const std::vector<Uint32> before = bench::readBack(sdl);
        SDL_RenderPresent(sdl);
        const std::vector<Uint32>& game = gamePixels[k];
        for (size_t p = 0; p < flat.size(); ++p) {
            flatDiffering += p >= game.size() || flat[p] != game[p];
            waysDiffering += p >= before.size() || before[p] != game[p];
            const int gap = p < before.size() && p < game.size() ? channelGap(before[p], game[p]) : 255;
            waysOverTolerance += gap > kWaysTolerance;
            waysMost = std::max(waysMost, double(gap));
            const std::vector<Uint32>& quads = quadPixels[k];
            const int meshGap = p < quads.size() && p < game.size() ? channelGap(quads[p], game[p]) : 255;
            meshDiffering += meshGap > 0;
            ++compared;
            meshOverTolerance += meshGap > kWaysTolerance;
            meshMost = std::max(meshMost, double(meshGap));
        }
    }
    bench::report("flat_pixels_differing_from_game_in_3_frames", flatDiffering);
    bench::report("pixels_differing_in_3_frames", waysDiffering);
    bench::report("pixels_off_by_more_than_2_levels_in_3_frames", waysOverTolerance);
    bench::report("pixels_most_levels_off_in_3_frames", waysMost);
    bench::report("mesh_pixels_differing_in_3_frames", meshDiffering);
    bench::report("mesh_pixels_off_by_more_than_2_levels_in_3_frames", meshOverTolerance);
    bench::report("mesh_pixels_most_levels_off_in_3_frames", meshMost);
    bench::report("compared_pixels_in_3_frames", compared);
    return 0;
}

// ---------------------------------------------------------------- callgrind

constexpr int kCallgrindFrames = 120;

// The functions whose instructions callgrind collects (their names are given to it).
[[gnu::noinline]] bool collectedGameFrame(eng::WindowDriver& w) { return w.frame(); }
[[gnu::noinline]] void collectedFlatFrame(SDL_Renderer* sdl, const Recorded& f, std::vector<SDL_Vertex>& v,
                                          std::vector<int>& i) {
    drawFlat(sdl, f, v, i);
    SDL_RenderPresent(sdl);
}

// Runs under valgrind: the game up to its busy part without rasterising, then
// kCallgrindFrames busy frames at the window's full size, drawn and presented by the game,
// or recorded and drawn by the flat loop; llvmpipe's rasterising is counted.
int callgrindChild(const std::string& root, bool after, bool flat) {
    bench::llvmpipeThreads(true);
    bench::WindowGame window(root);
    if (!window.ok()) return 1;
    eng::WindowDriver& w = window.window();
    eng::Renderer& r = w.renderer();
    r.setSkipUnchanged(false);
    w.setRetain(eng::Retain::Off);  // whole, by swaps: it presents frames of its own too
    r.setRasterize(false);
    SDL_RenderSetVSync(r.sdl(), 0);
    SteppedClock clock(w, false);
    if (!loadGame(window, clock)) return 1;
    useWay(after, &r);
    app::setFixedSeed(5u);
    auto frame = [&] {
        clock.tick();
        return w.frame();
    };
    GameScene* game = newGame(frame);
    if (!game) return 1;
    // The slice and combo sounds decoded beforehand, as they are after their first play:
    // a first combo's decode (some five million instructions) is no cost of a busy frame.
    for (const char* effect : {"impact_1.mp3", "impact_2.mp3", "impact_3.mp3", "impact_4.mp3", "combo1.mp3",
                               "combo2.mp3", "combo3.mp3", "xgsy.mp3"}) {
        eng::Audio::get().stopEffect(eng::Audio::get().playEffect(effect));
    }
    double quads = 0;
    int frames = 0;
    std::vector<Recorded> recorded;
    const bool ok = playBusy(game, frame, [&] {
        if (frames == kCallgrindFrames) return false;
        ++frames;
        clock.tick();
        if (flat) {
            if (!w.frame()) return false;
            recorded.push_back(record(r));
        } else {
            r.setRasterize(true);
            if (!collectedGameFrame(w)) return false;
        }
        quads += r.quadsDrawn();
        return true;
    });
    if (!ok || frames < kCallgrindFrames) return 1;
    if (flat) {
        std::vector<SDL_Vertex> v;
        std::vector<int> i;
        for (const Recorded& f : recorded) collectedFlatFrame(r.sdl(), f, v, i);
    }
    bench::report("quads_total", quads);
    return 0;
}

std::string selfPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Instructions callgrind collected per drawn quad; 0 when the run failed.
double callgrindPerQuad(const std::string& root, bool after, bool flat) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("fruit-busy-" + std::to_string(::getpid()) + (flat ? "-flat" : "-game") + ".cg"))
                                .string();
    std::string cmd = "valgrind --tool=callgrind -q --callgrind-out-file=" + out;
    cmd += " --toggle-collect='*collectedGameFrame*' --toggle-collect='*collectedFlatFrame*'";
    cmd += " '" + selfPath() + "' --callgrind ";
    cmd += flat ? "flat" : "game";
    cmd += after ? " --way after" : " --way before";
    cmd += " --asset-root '" + root + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    const bool ok = pclose(p) == 0;
    double quads = 0, ir = 0;
    if (size_t at = text.find("quads_total "); at != std::string::npos) quads = std::atof(text.c_str() + at + 12);
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);) {
        if (line.rfind("totals:", 0) == 0) ir = std::atof(line.c_str() + 7);
    }
    std::error_code ec;
    std::filesystem::remove(out, ec);
    return ok && quads > 0 ? ir / quads : 0;
}

// ---------------------------------------------------------------- report

// Prints "name.before" and "name.after" side by side with their ratio, the rest alone.
void printSide(const char* title, const bench::Figures& f) {
    std::printf("%s\n  %-38s %12s %12s %10s\n", title, "", "before", "after", "after/bef.");
    for (const auto& [k, v] : f) {
        if (k.size() > 6 && k.compare(k.size() - 6, 6, ".after") == 0) {
            const std::string name = k.substr(0, k.size() - 6);
            const auto b = f.find(name + ".before");
            const double before = b == f.end() ? 0 : b->second;
            std::printf("  %-38s %12.3f %12.3f %10.3f\n", name.c_str(), before, v, before != 0 ? v / before : 0);
        } else if (k.size() < 7 || k.compare(k.size() - 7, 7, ".before") != 0) {
            std::printf("  %-38s %12.3f\n", k.c_str(), v);
        }
    }
}

// The lines of the goals this benchmark measures (scripts/bench.sh gathers them).
void printGoals(const bench::Figures& headless, const bench::Figures& w) {
    auto at = [](const bench::Figures& f, const std::string& k) {
        const auto it = f.find(k);
        return it == f.end() ? 0.0 : it->second;
    };
    const bool window = !w.empty();
    const double before = at(w, "frame_mpx.before"), after = at(w, "frame_mpx.after");
    const double busiestBefore = at(w, "frame_mpx_max.before"), busiestAfter = at(w, "frame_mpx_max.after");
    const double share = before > 0 ? after / before : 0,
                 busiestShare = busiestBefore > 0 ? busiestAfter / busiestBefore : 0;
    bench::goal(1, "pixels: the busy frame covers >= 30 % fewer pixels (tight meshes, hidden triangles dropped)",
                window
                    ? bench::fixed(after) + " Mpx against " + bench::fixed(before) + " as quads (" +
                          bench::fixed(share) + "x; the busiest " + bench::fixed(busiestAfter) + " against " +
                          bench::fixed(busiestBefore) + ", " + bench::fixed(busiestShare) + "x); " +
                          bench::fixed(at(w, "mesh_pixels_off_by_more_than_2_levels_in_3_frames"), 0) +
                          " pixels of 3 frames off by more than 2 levels from the same frames as quads" +
                          (headless.count("culled_mpx.after")
                               ? "; " + bench::fixed(at(headless, "triangles_culled.after"), 0) + " triangles of " +
                                     bench::fixed(at(headless, "culled_mpx.after")) + " Mpx dropped as hidden"
                               : std::string()) +
                          (headless.count("overdraw_drawn_mpx")
                               ? "; headless, " + bench::fixed(at(headless, "overdraw_changing_mpx")) +
                                     " Mpx change the picture, " + bench::fixed(at(headless, "overdraw_hidden_mpx")) +
                                     " lie under later opaque pixels (" +
                                     bench::fixed(at(headless, "overdraw_hidden_unblended_mpx")) + " of the background)"
                               : std::string())
                    : "",
                window && share <= 0.7 && busiestShare <= 0.7);
    // Tolerance: nearest sampling may take the texel beside the quad's where a texel's edge
    // passes through a pixel's centre and the triangles' interpolation rounds the other way
    // (the meshes' edges, and the background's pieces).
    const double meshOff = at(w, "mesh_pixels_off_by_more_than_2_levels_in_3_frames"),
                 compared = at(w, "compared_pixels_in_3_frames");
    bench::goal(1, "pixels: meshes and culling draw the quads' picture (<= 0.01 % of pixels off by more than 2 levels)",
                window ? bench::fixed(meshOff, 0) + " of " + bench::fixed(compared, 0) + " pixels (" +
                             bench::fixed(at(w, "mesh_pixels_differing_in_3_frames"), 0) + " differ at all, by up to " +
                             bench::fixed(at(w, "mesh_pixels_most_levels_off_in_3_frames"), 0) + " levels)"
                       : "",
                window && compared > 0 && meshOff <= 1e-4 * compared);
    const double overFill = at(w, "drawn_over_fill.after");
    bench::goal(1, "pixels: busy frame drawn in <= 1.2x llvmpipe's fill time of its own pixels",
                window ? bench::fixed(overFill) + "x (" + bench::fixed(at(w, "drawn_ms.after")) + " ms against " +
                             bench::fixed(at(w, "frame_fill_ms")) + " ms)"
                       : "",
                overFill <= 1.2);
    const double p95 = at(w, "played_frame_ms_p95.after"),
                 within = at(w, "presents_within_20ms_of_the_last_percent.after");
    bench::goal(1, "pixels: busy frames p95 <= 16.7 ms, >= 99 % presented within 20 ms of the last",
                window ? "p95 " + bench::fixed(p95) + " ms, " + bench::fixed(within, 1) + " % within 20 ms, " +
                             bench::fixed(at(w, "played_fps.after"), 1) + " frames presented a second"
                       : "",
                p95 <= 1e3 / 60 && within >= 99.0);
    const double first = at(headless, "frame_us_first_busy_second.after");
    const double last = at(headless, "frame_us_last_busy_second.after");
    const double unseen = at(headless, "play_layer_unseen_nodes_at_end.after");
    bench::goal(7, "nothing kept that nobody sees: halves and spent bursts leave the play layer",
                headless.empty() ? ""
                                 : bench::fixed(unseen, 0) + " unseen of " +
                                       bench::fixed(at(headless, "play_layer_nodes_at_end.after"), 0) +
                                       " nodes on the play layer at the end; last busy second's frame " +
                                       bench::fixed(first > 0 ? last / first : 0) + "x the first's",
                !headless.empty() && unseen == 0);
    const double flatDiff = at(w, "flat_pixels_differing_from_game_in_3_frames");
    bench::goal(8, "honest benchmarks: the flat loop draws the game's pixels (same textures and blend modes)",
                window ? bench::fixed(flatDiff, 0) + " pixels differ in 3 frames; flat/game drawing " +
                             bench::fixed(at(w, "flat_over_game.after")) + "x"
                       : "",
                window && flatDiff == 0);
}

std::string stringArg(int argc, char** argv, const char* flag) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == flag) return argv[i + 1];
    }
    return {};
}

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == flag) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    if (const std::string mode = stringArg(argc, argv, "--callgrind"); !mode.empty()) {
        return callgrindChild(root, stringArg(argc, argv, "--way") == "after", mode == "flat");
    }
    const bench::Figures headless = bench::inChild([] { return headlessChild(); });
    printSide("headless, a busy game of chapter 2 level 2 (medians of five games each way, CPU time)", headless);
    bench::Figures oneThread;
    for (bool one : {true, false}) {
        const bench::Figures f = bench::inChild([&] { return windowChild(root, one); });
        printSide(one ? "window, LP_NUM_THREADS=1" : "window, LP_NUM_THREADS unset", f);
        if (one) oneThread = f;
    }
    printGoals(headless, oneThread);
    if (hasFlag(argc, argv, "--no-callgrind")) return 0;
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        std::printf("callgrind: skipped, valgrind is not installed (apt-get install valgrind)\n");
        return 0;
    }
    bench::Figures f;
    f["instructions_per_quad.before"] = callgrindPerQuad(root, false, false);
    f["instructions_per_quad.after"] = callgrindPerQuad(root, true, false);
    f["flat_instructions_per_quad"] = callgrindPerQuad(root, true, true);
    f["flat_over_game.after"] = f["flat_instructions_per_quad"] / std::max(1.0, f["instructions_per_quad.after"]);
    f["flat_over_game.before"] = f["flat_instructions_per_quad"] / std::max(1.0, f["instructions_per_quad.before"]);
    printSide("callgrind, 120 busy frames in the window, LP_NUM_THREADS=1, SDL_RenderPresent included", f);
    return 0;
}
