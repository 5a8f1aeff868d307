#pragma once
// The two drivers. Both run the same director, scheduler, actions, input dispatch and
// renderer; only where frames go and where time comes from differ.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/renderer.h"

namespace eng {

class PartialPresent;

// The picture formats a screenshot is saved in, chosen by the file name's extension
// (".png"; ".jpg" or ".jpeg"; any case). None for every other name.
enum class ShotFormat { None, Png, Jpeg };
ShotFormat shotFormatOf(const std::string& path);

// Waits until now() reaches `deadline`: sleeps until `margin` seconds short of it (a sleep
// wakes late by the scheduler's slack, often a few tenths of a millisecond), then yields
// until it is there. Returns at once for a deadline already past.
void waitUntil(double deadline, const std::function<double()>& now, const std::function<void(double)>& sleep,
               const std::function<void()>& yield, double margin);
// waitUntil over the steady clock: waits `seconds` to well within a millisecond, where a
// plain sleep of whole milliseconds would round down by up to one and wake late.
void preciseSleep(double seconds);

// A real SDL window with vsync, resizable, 800 x 480 by default; real time. F11 and
// Alt+Enter switch between the window and the whole screen (exact fit either way).
//
// Without a display SDL would fall back to drivers that draw nowhere; unless one of those
// is asked for by name (SDL_VIDEODRIVER), the window then fails with noDisplay() set.
//
// Frames are paced to the director's frame interval: vsync paces them where the display
// allows it, and a frame that ends early (a skipped one, a software renderer, a display
// faster than the interval) waits out the rest of its interval. The clock can be replaced,
// so that tests step the real-time logic exactly.
class WindowDriver {
public:
    struct Clock {
        std::function<double()> now;        // seconds, monotonic
        std::function<void(double)> sleep;  // waits that many seconds (preciseSleep)
    };
    WindowDriver(const std::string& title, int width = 800, int height = 480);
    ~WindowDriver();
    bool ok() const { return window_ != nullptr; }
    // Why the window could not be made (empty when ok()).
    const std::string& failure() const { return failure_; }
    bool noDisplay() const { return noDisplay_; }
    // Runs frames until the director ends, the window closes or maxSeconds of game time
    // pass (< 0: no limit). `beforeFrame` runs at the start of every frame.
    void runLoop(double maxSeconds = -1.0, const std::function<void(double)>& beforeFrame = {});
    // One frame: events, step with the measured time (capped), render, and present unless
    // the frame is exactly the one on screen (the renderer skips it; input, timers and
    // actions ran all the same). Events that may spoil the window's content (expose, resize,
    // show, restore, a render reset) make the next frame draw and present in any case.
    bool frame();
    SDL_Window* window() const { return window_; }
    Renderer& renderer() { return *renderer_; }
    // Saves the frame in the format its name asks for (shotFormatOf); false for another name.
    bool saveScreenshot(const std::string& path);
    bool fullscreen() const;
    void setFullscreen(bool on);
    // Replaces the clock (tests); an empty member keeps SDL's.
    void setClock(Clock clock);
    // How frames are retained between presents (Renderer::setRetain), the best the window
    // can do by default: Output where it can present parts of a frame (partial_present.h),
    // else Texture where the renderer has render targets, else Off. Asks for `want` and
    // returns what is used: a way the window cannot do falls back to the next one down.
    Retain setRetain(Retain want);

    // Where the last frame's time went on this thread, in seconds of the steady clock
    // (measured whatever the pacing clock is; benchmarks read it).
    struct FrameTimes {
        double events = 0, step = 0, render = 0, present = 0;
        double work() const { return events + step + render; }
    };
    const FrameTimes& lastFrameTimes() const { return times_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<PartialPresent> partial_;
    // Frames left to present with a swap (each drawn whole) rather than by their damage:
    // after a change of the window's size, or a partial present that failed, the back
    // buffer's size is not known to be the frame's.
    int swapFrames_ = 0;
    Clock clock_;
    bool realClock_ = true;
    double last_ = -1.0;      // clock time of the previous frame; < 0 before the first
    double deadline_ = -1.0;  // when the previous frame's wait was to end; < 0 for none
    unsigned generation_ = 0;
    bool quit_ = false;
    std::string failure_;
    bool noDisplay_ = false;
    int windowedW_ = 0, windowedH_ = 0;  // the window's size before the whole screen
    FrameTimes times_;
};

// No window: an off-screen surface and stepped time. Frames are rasterised only when a
// test or a screenshot asks for them; every step still builds the frame's batch (unless
// batching is off). An image
// asked of the background loader during one step is ready at the next, however long its
// decode takes, so stepped runs repeat exactly.
class HeadlessDriver {
public:
    explicit HeadlessDriver(int width = 800, int height = 480);
    ~HeadlessDriver();
    // Advances one step of `dt` seconds (default: the director's frame interval).
    void step(float dt = -1.f);
    // Steps for `seconds` of game time in steps of `dt`.
    void advance(float seconds, float dt = -1.f);
    // Touches in design units, delivered at once (between steps, as SDL events are).
    void touchDown(Vec2 p, int id = 0);
    void touchMove(Vec2 p, int id = 0);
    void touchUp(Vec2 p, int id = 0);
    void key(bool back = true);  // press and release
    // Rasterises the current frame into the surface and saves it in the format its name
    // asks for (shotFormatOf); false for another name.
    bool saveScreenshot(const std::string& path);
    // Rasterises the current frame and returns the surface (owned by the driver).
    SDL_Surface* renderFrame();
    Renderer& renderer() { return *renderer_; }
    // Destroys the SDL renderer, and with it every SDL texture, makes a new one and has every
    // live texture made again for it (Texture::recreateAll): what a lost GPU context does
    // to a phone, on the desktop. The next frame looks as the last one did. Returns the
    // number of textures made again.
    int recreateRenderer();
    // Off: a step builds no batch (runs that never look at a frame, like the level report's
    // games); a frame asked for by renderFrame or a screenshot is still drawn whole. On by
    // default.
    void setBatching(bool on) { batching_ = on; }

private:
    bool batching_ = true;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace eng
