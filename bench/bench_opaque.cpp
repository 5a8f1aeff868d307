// Drawing opaque pictures without blending, in a real window: the idle main menu (a
// full-screen JPEG background under the logo, the buttons and the picture) drawn and
// presented every frame, with opaque batches blended ("before") or not ("after"),
// alternating in blocks of frames within one process. Reports the median time of render +
// present a frame, with one llvmpipe thread and with as many as mesa chooses, and checks
// that both ways give the same pixels (read back from the GL back buffer).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/renderer.h"
#include "window_bench.h"

namespace {

// The frame as the GL renderer drew it, read back before presenting.
std::vector<Uint32> readBack(eng::WindowDriver& w, bool opaque) {
    eng::Renderer& r = w.renderer();
    r.setOpaqueWithoutBlending(opaque);
    eng::Director::get().render(r);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(r.sdl(), &width, &height);
    std::vector<Uint32> px(size_t(width) * size_t(height));
    SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), width * 4);
    SDL_RenderPresent(r.sdl());
    return px;
}

int measure(const std::string& assetRoot, bool oneThread, int blocks) {
    bench::llvmpipeThreads(oneThread);
    bench::WindowGame game(assetRoot);
    if (!game.ok()) return 1;
    eng::Renderer& r = game.window().renderer();
    r.setSkipUnchanged(false);                  // every frame drawn and presented
    game.window().setRetain(eng::Retain::Off);  // whole, by swaps: it presents frames of its own too
    game.start();
    if (!bench::runToIdleMenu(game)) return 1;

    const std::vector<Uint32> blended = readBack(game.window(), false), fast = readBack(game.window(), true);
    size_t differing = 0;
    for (size_t i = 0; i < blended.size(); ++i) differing += blended[i] != fast[i];
    bench::report("pixels_differing", double(differing));

    constexpr int kBlock = 30;
    std::vector<double> times[2];
    int opaqueCalls = 0;
    for (int b = 0; b < blocks * 2; ++b) {
        const bool opaque = b % 2 == 1;
        r.setOpaqueWithoutBlending(opaque);
        for (int i = 0; i < kBlock; ++i) {
            if (!game.window().frame()) return 1;
            const auto& t = game.window().lastFrameTimes();
            if (i > 0) times[opaque].push_back((t.render + t.present) * 1e3);  // the first may wait on the last
        }
        if (opaque) opaqueCalls = r.opaqueDrawCalls();
    }
    bench::report("render_present_ms.before", bench::median(times[0]));
    bench::report("render_present_ms.after", bench::median(times[1]));
    bench::report("draw_calls", r.drawCalls());
    bench::report("unblended_draw_calls.after", opaqueCalls);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int blocks = bench::intArg(argc, argv, "--blocks", 20);
    for (bool oneThread : {true, false}) {
        bench::Figures f = bench::inChild([&] { return measure(root, oneThread, blocks); });
        std::printf("idle main menu drawn every frame, %s, %d blocks of 30 frames each way\n",
                    oneThread ? "LP_NUM_THREADS=1" : "LP_NUM_THREADS unset", blocks);
        for (auto& [k, v] : f) std::printf("  %-32s %10.3f\n", k.c_str(), v);
        const double b = f["render_present_ms.before"], a = f["render_present_ms.after"];
        std::printf("  %-32s %10.3f\n", "ratio after / before", b > 0 ? a / b : 0);
    }
    return 0;
}
