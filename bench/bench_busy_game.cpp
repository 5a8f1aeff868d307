// The game scene at its busiest. Chapter 2 level 2 (its objects stay longest in the air),
// the xgsy rush used 1 s into the game and again each time it ends, so that a pair of
// fruits comes every 0.1 s to the end of the game, and a finger kept down that slices the
// first whole fruit in view every frame: fruits, halves, juice bursts, stains, combo
// pictures, the peeking heads and the blade all on screen, over the HUD and the background.
// Measured: every frame from 2 s into the rush to the last second of the game (26 s). The
// game is stepped by exactly 1/60 s a frame and seeded, so every run plays the same game.
//
// "before" and "after" differ in what bench::useWay() switches: the HUD and the juice drop
// drawn from their own files or from the sheets they are packed into, and particle
// definitions read at every slice or once.
//
//   headless   the headless driver, both ways in one process, five games each, alternating:
//              the step and the batch of a frame (nothing rasterised) and a whole game
//              against real time, all in CPU time of the game's thread; draw calls, quads.
//   window     a real window (OpenGL on llvmpipe; mesa's fake vsync on Xvfb is switched off
//              so that present shows what drawing costs, and frames are paced to 60 a
//              second by sleeping), with one llvmpipe thread and with mesa's default. One
//              process plays the game each way, recording every third busy frame (its
//              vertices and draw calls), and reports what each frame cost as it was played.
//              Then the recorded frames are drawn again in alternating blocks, each way's and
//              a flat loop's (the same vertices copied into one array and sent in one call
//              with one texture), so that the costs of drawing compare within the same
//              seconds of a shared machine; the two ways' pictures are compared pixel for
//              pixel on three of them.
//   callgrind  instructions outside SDL_RenderPresent per drawn quad over 120 busy frames in
//              a window: the game each way (the whole frame: events, step, batching, SDL's
//              queueing), and the flat loop (skipped without valgrind).
//
//   bench_busy_game [--asset-root DIR] [--no-callgrind]
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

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

// ---------------------------------------------------------------- headless

int headlessChild() {
    bench::HeadlessGame stage;
    eng::Director& d = eng::Director::get();
    eng::Renderer& r = stage.driver().renderer();
    std::vector<double> step[2], batch[2], frame[2], calls[2], quads[2], realTime[2], early[2], late[2];
    double nodes[2] = {};
    for (int round = 0; round < 10; ++round) {
        const bool after = round % 2 == 1;
        useWay(after);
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
            calls[after].push_back(r.drawCalls());
            quads[after].push_back(r.quadsDrawn());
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
    }
    for (bool after : {false, true}) {
        const std::string way = after ? ".after" : ".before";
        bench::report("step_us" + way, bench::median(step[after]));
        bench::report("batch_us" + way, bench::median(batch[after]));
        bench::report("frame_us_p95" + way, percentile(frame[after], 0.95));
        bench::report("frame_us_first_busy_second" + way, bench::median(early[after]));
        bench::report("frame_us_last_busy_second" + way, bench::median(late[after]));
        bench::report("x_real_time" + way, bench::median(realTime[after]));
        bench::report("draw_calls" + way, bench::median(calls[after]));
        bench::report("draw_calls_max" + way, percentile(calls[after], 1.0));
        bench::report("quads" + way, bench::median(quads[after]));
        bench::report("play_layer_nodes_at_end" + way, nodes[after]);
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

// The flat loop's frame: the recorded vertices copied into one array and sent in one call.
void drawFlat(SDL_Renderer* sdl, SDL_Texture* texture, const Recorded& f, std::vector<SDL_Vertex>& v,
              std::vector<int>& i) {
    clear(sdl);
    v.assign(f.vertices.begin(), f.vertices.end());
    i.assign(f.indices.begin(), f.indices.end());
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl, texture, v.data(), int(v.size()), i.data(), int(i.size()));
}

SDL_Texture* flatTexture() {
    eng::Texture* t = eng::TextureCache::get().load("fruits.png");
    return t ? t->sdl() : nullptr;
}

std::vector<Uint32> readBack(SDL_Renderer* sdl) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    std::vector<Uint32> px(size_t(w) * size_t(h));
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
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

int windowChild(const std::string& root, bool oneThread) {
    bench::llvmpipeThreads(oneThread);
    bench::WindowGame window(root);
    if (!window.ok()) return 1;
    eng::WindowDriver& w = window.window();
    eng::Renderer& r = w.renderer();
    SDL_Renderer* sdl = r.sdl();
    r.setSkipUnchanged(false);  // every frame drawn and presented
    SDL_RenderSetVSync(sdl, 0);
    SteppedClock clock(w, true);
    if (!loadGame(window, clock)) return 1;
    auto frame = [&] {
        clock.tick();
        return w.frame();
    };
    std::vector<Recorded> recorded[2];
    for (bool after : {false, true}) {
        useWay(after);
        app::setFixedSeed(5u);
        GameScene* game = newGame(frame);
        if (!game) return 1;
        std::vector<double> frameMs, workMs, presentMs, calls, quads;
        int n = 0;
        const bool ok = playBusy(game, frame, [&] {
            if (!frame()) return false;
            const auto& t = w.lastFrameTimes();
            frameMs.push_back((t.work() + t.present) * 1e3);
            workMs.push_back(t.work() * 1e3);
            presentMs.push_back(t.present * 1e3);
            calls.push_back(r.drawCalls());
            quads.push_back(r.quadsDrawn());
            if (n++ % 3 == 0) recorded[after].push_back(record(r));
            return true;
        });
        if (!ok || frameMs.empty()) return 1;
        const std::string way = after ? ".after" : ".before";
        bench::report("played_frame_ms" + way, bench::median(frameMs));
        bench::report("played_frame_ms_p95" + way, percentile(frameMs, 0.95));
        bench::report("played_fps" + way, 1e3 / bench::median(frameMs));
        bench::report("played_frames_over_16.7ms_percent" + way,
                      share(frameMs, [](double ms) { return ms > 1e3 / 60; }));
        bench::report("played_events_step_render_ms" + way, bench::median(workMs));
        bench::report("played_present_ms" + way, bench::median(presentMs));
        bench::report("draw_calls" + way, bench::median(calls));
        bench::report("draw_calls_max" + way, percentile(calls, 1.0));
        bench::report("quads" + way, bench::median(quads));
    }

    // The recorded frames again, in blocks: before, after, flat.
    const size_t count = std::min(recorded[0].size(), recorded[1].size());
    SDL_Texture* texture = flatTexture();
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
                    drawFlat(sdl, texture, recorded[1][k], v, i);
                }
                SDL_RenderPresent(sdl);
                drawn[way].push_back((now() - a) * 1e3);
                clock.waitForNextFrame();
            }
        }
    }
    bench::report("drawn_ms.before", bench::median(drawn[0]));
    bench::report("drawn_ms.after", bench::median(drawn[1]));
    bench::report("drawn_ms_p95.before", percentile(drawn[0], 0.95));
    bench::report("drawn_ms_p95.after", percentile(drawn[1], 0.95));
    bench::report("flat_drawn_ms", bench::median(drawn[2]));
    bench::report("flat_over_game.before", bench::median(drawn[2]) / bench::median(drawn[0]));
    bench::report("flat_over_game.after", bench::median(drawn[2]) / bench::median(drawn[1]));

    // The same frame either way gives the same pixels.
    double differing = 0;
    for (size_t k : {size_t(0), count / 2, count - 1}) {
        drawAsGame(sdl, recorded[0][k]);
        const std::vector<Uint32> before = readBack(sdl);
        SDL_RenderPresent(sdl);
        drawAsGame(sdl, recorded[1][k]);
        const std::vector<Uint32> after = readBack(sdl);
        SDL_RenderPresent(sdl);
        for (size_t p = 0; p < before.size() && p < after.size(); ++p) differing += before[p] != after[p];
    }
    bench::report("pixels_differing_in_3_frames", differing);
    return 0;
}

// ---------------------------------------------------------------- callgrind

constexpr int kCallgrindFrames = 120;

// The functions whose instructions callgrind collects (their names are given to it).
[[gnu::noinline]] bool collectedGameFrame(eng::WindowDriver& w) { return w.frame(); }
[[gnu::noinline]] void collectedFlatFrame(SDL_Renderer* sdl, SDL_Texture* texture, const Recorded& f,
                                          std::vector<SDL_Vertex>& v, std::vector<int>& i) {
    drawFlat(sdl, texture, f, v, i);
    SDL_RenderPresent(sdl);
}

// Runs under valgrind: the game up to its busy part without rasterising, then
// kCallgrindFrames busy frames, drawn by the game, or recorded and drawn by the flat loop.
// The window is a tenth of the size: the same quads, but llvmpipe's rasterising (under
// valgrind, and not counted) takes a fraction of the time.
int callgrindChild(const std::string& root, bool after, bool flat) {
    bench::llvmpipeThreads(true);
    bench::WindowGame window(root, 80, 48);
    if (!window.ok()) return 1;
    eng::WindowDriver& w = window.window();
    eng::Renderer& r = w.renderer();
    r.setSkipUnchanged(false);
    r.setRasterize(false);
    SDL_RenderSetVSync(r.sdl(), 0);
    SteppedClock clock(w, false);
    if (!loadGame(window, clock)) return 1;
    useWay(after);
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
        SDL_Texture* texture = flatTexture();
        std::vector<SDL_Vertex> v;
        std::vector<int> i;
        for (const Recorded& f : recorded) collectedFlatFrame(r.sdl(), texture, f, v, i);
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
    cmd += " --toggle-collect='SDL_RenderPresent' '" + selfPath() + "' --callgrind ";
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
    printSide("headless, a busy game of chapter 2 level 2 (medians of five games each way, CPU time)",
              bench::inChild([] { return headlessChild(); }));
    for (bool oneThread : {true, false}) {
        printSide(oneThread ? "window, LP_NUM_THREADS=1" : "window, LP_NUM_THREADS unset",
                  bench::inChild([&] { return windowChild(root, oneThread); }));
    }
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
    printSide("callgrind, 120 busy frames in the window, LP_NUM_THREADS=1, outside SDL_RenderPresent", f);
    return 0;
}
