// The game-thread work of every frame on a scripted tour of the screens, in a real window:
// the loading screen, the main menu, the first-game award dialog, the chapter screen, back,
// the exit offer and the about dialog (added as the menu adds them when the host asks for
// them), the chapter screen again and back by the back key.
//
// Work is what the frame costs the game thread before the picture is handed over: events,
// step (scene switches, screen building, loader completions) and render (the draw calls);
// "total" adds SDL_RenderPresent. For each leg of the tour the worst frame is reported.
//
// Each run is a fresh process. "before" runs with decoding and uploading on demand, as the
// game did when a screen was built; "after" with the loader's schedule.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "state/GameManager.h"
#include "ui/AboutLayer.h"
#include "ui/FreeGift.h"
#include "window_bench.h"

namespace {

struct Leg {
    std::string label;
    double seconds;               // how long the leg runs before the next one starts (0: one frame)
    std::function<bool()> start;  // its first action; false: the tour cannot go on
};

eng::Node* screen() {
    eng::Scene* s = eng::Director::get().runningScene();
    return s && !s->children().empty() ? s->children().front() : nullptr;
}

// A tap on a visible node: down now, up a frame later (the tour's frame loop releases it).
eng::Vec2 pendingTap;
bool tapPending = false;
bool tapAt(eng::Vec2 p) {
    eng::Director::get().input().touchBegan(0, p);
    pendingTap = p;
    tapPending = true;
    return true;
}
bool tapNamed(const char* name) {
    eng::Node* n = bench::findVisible(eng::Director::get().runningScene(), name);
    if (!n) {
        std::fprintf(stderr, "tour: no visible %s\n", name);
        return false;
    }
    return tapAt(bench::centreOf(n));
}

std::vector<Leg> tour() {
    return {
        {"first-frame", 0, [] { return true; }},
        {"loading-to-menu", 1.5, [] { return true; }},
        {"menu-idle", 2.5, [] { return true; }},
        {"award-dialog", 1.0, [] { return tapNamed("StartBtn"); }},
        {"to-chapters", 2.0, [] { return tapNamed("IsOk_btn"); }},
        {"back-to-menu", 3.0, [] { return tapNamed("BackBtn"); }},
        {"exit-offer", 1.0,
         [] {
             FreeGift* gift = FreeGift::create();
             gift->createUi(1);
             screen()->addChild(gift, 9);
             return true;
         }},
        {"exit-offer-close", 1.0,
         [] {
             return tapAt({580, 320});
         }},
        {"about-dialog", 1.0,
         [] {
             AboutLayer* about = AboutLayer::create();
             GameManager::getInstance()->aboutLayer = about;
             screen()->addChild(about, 10);
             return true;
         }},
        {"about-close", 1.0,
         [] {
             return tapAt({680, 350});
         }},
        {"to-chapters-again", 2.0, [] { return tapNamed("StartBtn"); }},
        {"back-key", 1.5,
         [] {
             eng::Director::get().input().keyPressed(eng::Key::Back);
             eng::Director::get().input().keyReleased(eng::Key::Back);
             return true;
         }},
    };
}

bool verbose = false;  // --verbose: every frame of more than 1.5 ms of work on stderr

int runTour(const std::string& assetRoot, bool after) {
    bench::WindowGame game(assetRoot);
    if (!game.ok()) return 1;
    // Before: every picture decoded and every texture made when it is first needed, every
    // frame drawn whole and presented, everything blended.
    eng::TextureCache::get().setPreloadEnabled(after);
    eng::TextureCache::get().setCompletionBudget(after ? eng::TextureCache::kDefaultCompletionBudget : 0);
    game.window().renderer().setSkipUnchanged(after);
    if (!after) game.window().setRetain(eng::Retain::Off);
    game.window().renderer().setOpaqueWithoutBlending(after);
    game.start();
    eng::Director& d = eng::Director::get();
    for (const Leg& leg : tour()) {
        if (!leg.start()) return 1;
        double worstWork = 0, worstTotal = 0;
        const double end = d.totalTime() + leg.seconds;
        for (bool first = true; first || d.totalTime() < end; first = false) {
            if (!game.window().frame()) return 1;
            if (tapPending) {
                d.input().touchEnded(0, pendingTap);
                tapPending = false;
            }
            const auto& t = game.window().lastFrameTimes();
            if (verbose && t.work() > 0.0015) {
                std::fprintf(stderr, "%s f%llu events %.2f step %.2f render %.2f present %.2f\n", leg.label.c_str(),
                             (unsigned long long)d.frames(), t.events * 1e3, t.step * 1e3, t.render * 1e3,
                             t.present * 1e3);
            }
            worstWork = std::max(worstWork, t.work());
            worstTotal = std::max(worstTotal, t.work() + t.present);
        }
        bench::report(leg.label + ".work_ms", worstWork * 1e3);
        bench::report(leg.label + ".total_ms", worstTotal * 1e3);
    }
    bench::report("renderer_is_" + game.rendererName(), 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = bench::assetRootArg(argc, argv);
    const int runs = bench::intArg(argc, argv, "--runs", 3);
    for (int i = 1; i < argc; ++i) verbose = verbose || std::string(argv[i]) == "--verbose";
    auto [b, a] = bench::beforeAndAfter(runs, [&](bool after) { return runTour(root, after); });
    std::printf("screen tour, worst frame of each leg, median of %d runs (ms)\n", runs);
    std::printf("%-28s %10s %10s %8s\n", "leg / figure", "before", "after", "ratio");
    double worstB = 0, worstA = 0;
    for (auto& [k, vb] : b) {
        double va = a.count(k) ? a[k] : 0;
        std::printf("%-28s %10.2f %10.2f %8.2f\n", k.c_str(), vb, va, vb > 0 ? va / vb : 0);
        if (k.ends_with(".work_ms")) {
            worstB = std::max(worstB, vb);
            worstA = std::max(worstA, va);
        }
    }
    std::printf("worst work frame of the tour: before %.2f ms, after %.2f ms, ratio %.2f\n", worstB, worstA,
                worstB > 0 ? worstA / worstB : 0);
    return 0;
}
