#include "engine/driver.h"

#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "partial_present.h"
#include "window_placement.h"

namespace eng {
namespace {

Key keyOf(SDL_Keycode k) {
    return (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK) ? Key::Back : Key::Other;
}

// F11, or Alt+Enter: the window's business, never the game's (the release too).
bool isFullscreenKey(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
    const SDL_Keysym& k = e.key.keysym;
    return k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT));
}

// The one boundary between SDL events and engine input: window pixels become design
// units, the left mouse button is finger 0 and real fingers are 1 and up.
void translate(const SDL_Event& e, SDL_Window* window) {
    Director& d = Director::get();
    InputDispatcher& in = d.input();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                in.touchBegan(0, d.pixelsToDesign({float(e.button.x), float(e.button.y)}));
            } else {
                in.touchEnded(0, d.pixelsToDesign({float(e.button.x), float(e.button.y)}));
            }
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return;
            in.touchMoved(0, d.pixelsToDesign({float(e.motion.x), float(e.motion.y)}));
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Size fs = d.frameSize();
            Vec2 p = d.pixelsToDesign({e.tfinger.x * fs.width, e.tfinger.y * fs.height});
            // Finger ids may be any 64-bit value, negative too; id 0 stays the mouse's.
            int id = int(uint64_t(e.tfinger.fingerId) % 100000u) + 1;
            if (e.type == SDL_FINGERDOWN) in.touchBegan(id, p);
            if (e.type == SDL_FINGERMOTION) in.touchMoved(id, p);
            if (e.type == SDL_FINGERUP) in.touchEnded(id, p);
            return;
        }
        case SDL_KEYDOWN:
            if (!e.key.repeat) in.keyPressed(keyOf(e.key.keysym.sym));
            return;
        case SDL_KEYUP:
            in.keyReleased(keyOf(e.key.keysym.sym));
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            // A phone may end a process in the background without a word: a save still in
            // flight is finished first.
            Store::get().waitForWrites();
            if (Application* a = Application::current()) a->didEnterBackground();
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            if (Application* a = Application::current()) a->willEnterForeground();
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // The new size in window coordinates, the space of the mouse and finger
                    // positions; exact fit follows the size the window really has, which is
                    // not always the one SDL announces (window_placement.h).
                    int w = e.window.data1, h = e.window.data2;
                    if ((w <= 0 || h <= 0) && window) SDL_GetWindowSize(window, &w, &h);
                    if (window) serverWindowSize(window, w, h);
                    d.setFrameSize(Size(float(w), float(h)));
                    return;
                }
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    if (Application* a = Application::current()) a->didEnterBackground();
                    return;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (!d.loopRunning()) {
                        if (Application* a = Application::current()) a->willEnterForeground();
                    }
                    return;
            }
            return;
    }
}

// Events after which what the window shows may be gone or out of date, so the next frame
// is drawn and presented even if it holds what the last one held.
bool losesPicture(const SDL_Event& e) {
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) return true;
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return true;
    }
    return false;
}

// Of those, the ones after which the window's size in pixels may differ from the one the
// frames are drawn for until the size settles: all but an expose.
bool changesSize(const SDL_Event& e) {
    return losesPicture(e) && !(e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED);
}

// Half a second of whole frames swapped in after a change of size, before presenting by
// the damage again.
constexpr int kSwapFramesAfterResize = 30;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How far short of a deadline the sleep ends; the rest is yielded away. A sleep wakes late
// by a few hundredths of a millisecond when the machine is quiet; yielding longer costs CPU
// and, on a busy machine, hands the core to another process just before the deadline.
constexpr double kSpinMargin = 0.00005;
// How much of a late start the next frame's wait makes up for, so that the frames keep the
// asked rate on average; a frame later than that (a long step, vsync) is not caught up.
constexpr double kCatchUp = 0.002;

bool saveShot(SDL_Surface* s, const std::string& path) {
    int failed = 0;
    switch (shotFormatOf(path)) {
        case ShotFormat::Png:
            failed = IMG_SavePNG(s, path.c_str());
            break;
        case ShotFormat::Jpeg:
            failed = IMG_SaveJPG(s, path.c_str(), 92);
            break;
        case ShotFormat::None:
            log::debugf("driver", "cannot save %s: a screenshot's name ends in .png, .jpg or .jpeg", path.c_str());
            return false;
    }
    if (failed != 0) {
        log::debugf("driver", "could not save %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

// Drivers that draw nowhere: SDL falls back to them when there is no display.
bool drawsNowhere(const std::string& driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

// The video drivers worth trying when nobody named one: those that show something. Without
// WAYLAND_DISPLAY no compositor is reachable, and the probe would complain about
// XDG_RUNTIME_DIR on stderr.
std::string visibleVideoDrivers() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (drawsNowhere(name) || (name == "wayland" && !std::getenv("WAYLAND_DISPLAY"))) continue;
        list += (list.empty() ? "" : ",") + name;
    }
    return list;
}

}  // namespace

ShotFormat shotFormatOf(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return ShotFormat::None;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "png") return ShotFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return ShotFormat::Jpeg;
    return ShotFormat::None;
}

void waitUntil(double deadline, const std::function<double()>& now, const std::function<void(double)>& sleep,
               const std::function<void()>& yield, double margin) {
    double left = deadline - now();
    if (left > margin) {
        sleep(left - margin);
        left = deadline - now();
    }
    while (left > 0.0) {
        yield();
        left = deadline - now();
    }
}

void preciseSleep(double seconds) {
    if (!(seconds > 0.0)) return;
    waitUntil(
        steadySeconds() + seconds, steadySeconds,
        [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); },
        [] { std::this_thread::yield(); }, kSpinMargin);
}

// ---------------------------------------------------------------- window

WindowDriver::WindowDriver(const std::string& title, int width, int height) {
    // Real time: a frame makes textures for a few milliseconds at most and leaves the rest.
    TextureCache::get().setCompletionBudget(TextureCache::kDefaultCompletionBudget);
#if defined(__GLIBC__)
    // Pictures are big blocks that come and go: a decoded one lives until its upload, the GL
    // driver's copy of a texture (a software rasteriser keeps it in malloc's memory) until the
    // texture goes. glibc maps blocks from 128 KiB up on their own, but once such a block is
    // freed it raises that threshold to the freed block's size, after which pictures come from
    // the heap and the holes they leave stay resident (about 10 MB of a menu and a game). A
    // fixed threshold keeps them mapped, so a freed picture goes back to the system at once.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");  // a named driver turns batching off otherwise
    // A driver named in SDL_VIDEODRIVER (or the hint) is used as it is, an invisible one too
    // (tests); otherwise only drivers that show a window are tried.
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        const std::string visible = visibleVideoDrivers();
        if (visible.empty()) {
            noDisplay_ = true;
            failure_ = "no display";
            return;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, visible.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // Nothing to draw on: no X server, no compositor, no console display.
        failure_ = SDL_GetError();
        noDisplay_ = true;
        return;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        failure_ = SDL_GetError();
        log::debugf("driver", "no window: %s", failure_.c_str());
        return;
    }
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_) {
        failure_ = SDL_GetError();
        log::debugf("driver", "no renderer: %s", failure_.c_str());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_);
    // What the window shows stays until something changes: an unchanged frame is neither
    // drawn nor presented, and of a changed one only what changed is drawn.
    renderer_->setSkipUnchanged(true);
    partial_ = std::make_unique<PartialPresent>(sdl_);
    setRetain(Retain::Output);
    setClock({});
    Director& d = Director::get();
    d.setRenderer(renderer_.get());
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    d.setFrameSize(Size(float(w), float(h)));
    generation_ = d.loopGeneration();
}

WindowDriver::~WindowDriver() {
    Director& d = Director::get();
    if (d.renderer() == renderer_.get()) d.setRenderer(nullptr);
    renderer_.reset();
    Texture::releaseRenderer(sdl_);  // textures die with their renderer; nodes keep empty ones
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
}

Retain WindowDriver::setRetain(Retain want) {
    if (!renderer_) return Retain::Off;
    if (want == Retain::Output && !(partial_ && partial_->available())) want = Retain::Texture;
    if (want == Retain::Texture && !SDL_RenderTargetSupported(sdl_)) want = Retain::Off;
    renderer_->setRetain(want);
    return want;
}

void WindowDriver::setClock(Clock clock) {
    realClock_ = !clock.now && !clock.sleep;
    if (!clock.now) {
        clock.now = [] { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); };
    }
    if (!clock.sleep) {
        clock.sleep = preciseSleep;
    }
    clock_ = std::move(clock);
    last_ = -1.0;
    deadline_ = -1.0;
}

bool WindowDriver::frame() {
    Director& d = Director::get();
    times_ = {};
    double t0 = steadySeconds();
    SDL_Event e;
    // One pump a frame: SDL_PollEvent pumps at every call, the one that finds nothing too,
    // and a pump asks the display server (a tenth of a paused game's CPU at 60 frames a
    // second). What arrives meanwhile waits for the next frame.
    SDL_PumpEvents();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == SDL_QUIT) quit_ = true;
        if (isFullscreenKey(e)) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat) setFullscreen(!fullscreen());
            continue;
        }
        if (losesPicture(e)) renderer_->invalidate();
        if (changesSize(e)) swapFrames_ = kSwapFramesAfterResize;
        // The GPU side was lost (Android drops the GL context in the background): every
        // texture is made again before the next frame. Render targets alone (TARGETS_RESET)
        // lose their pixels: the next frame is drawn whole (above).
        if (e.type == SDL_RENDER_DEVICE_RESET) {
            renderer_->texturesLost();
            const int made = Texture::recreateAll(*renderer_, sdl_);
            log::debugf("driver", "render device reset: %d textures made again", made);
        }
        translate(e, window_);
    }
    // A copy that failed (its error comes back with the events): whole frames for a while.
    if (partial_ && partial_->takeFailure()) {
        renderer_->invalidate();
        swapFrames_ = kSwapFramesAfterResize;
    }
    double t1 = steadySeconds();
    times_.events = t1 - t0;
    if (quit_ || d.ended()) return false;
    if (!d.loopRunning()) {
        // In the background: wait for the next event (a test clock only passes the time).
        if (realClock_) {
            SDL_WaitEventTimeout(nullptr, 100);
        } else {
            clock_.sleep(0.1);
        }
        return true;
    }
    const double now = clock_.now();
    if (last_ < 0 || generation_ != d.loopGeneration()) {
        // First frame, or first after a restart: the time spent stopped does not count.
        last_ = now;
        deadline_ = -1.0;
        generation_ = d.loopGeneration();
        renderer_->invalidate();
    }
    const double late = deadline_ >= 0.0 ? std::clamp(now - deadline_, 0.0, kCatchUp) : 0.0;
    const float dt = float(std::max(0.0, now - last_));
    last_ = now;
    d.step(std::min(dt, 0.25f));
    double t2 = steadySeconds();
    d.render(*renderer_);
    double t3 = steadySeconds();
    // A skipped frame leaves the last presented picture on screen, which is the same one.
    // Retained in the back buffer, a frame goes to the window by its damage alone, with no
    // swap (which would leave the back buffer undefined).
    if (renderer_->frameSent()) {
        if (renderer_->retain() == Retain::Output && swapFrames_ == 0) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(sdl_, &w, &h);
            partial_->present(sdl_, renderer_->damage(), h);
        } else {
            SDL_RenderPresent(sdl_);
        }
    }
    if (swapFrames_ > 0 && renderer_->retain() == Retain::Output) {
        // The swap left the back buffer undefined: the next frame is drawn whole.
        renderer_->invalidate();
        --swapFrames_;
    }
    double t4 = steadySeconds();
    times_.step = t2 - t1;
    times_.render = t3 - t2;
    times_.present = t4 - t3;
    // Waits out what is left of the frame interval, counted from this frame's start (so a
    // display whose vsync runs a little faster than the interval never drifts out of
    // phase) less what the last wait overshot; vsync usually leaves nothing. The wait is
    // precise: no whole milliseconds.
    deadline_ = now + double(d.frameInterval()) - late;
    const double left = deadline_ - clock_.now();
    if (left > 0.0) clock_.sleep(left);
    return !d.ended();
}

void WindowDriver::runLoop(double maxSeconds, const std::function<void(double)>& beforeFrame) {
    Director& d = Director::get();
    double start = d.totalTime();
    while (true) {
        if (beforeFrame) beforeFrame(d.totalTime() - start);
        if (!frame()) break;
        if (maxSeconds >= 0 && d.totalTime() - start >= maxSeconds) break;
    }
}

bool WindowDriver::fullscreen() const { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN); }

// The whole screen at the desktop's own resolution (no mode switch), or back to the window
// at the size it had: not every window manager restores it.
void WindowDriver::setFullscreen(bool on) {
    if (!window_ || on == fullscreen()) return;
    if (on) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::debugf("driver", "cannot switch the whole screen %s: %s", on ? "on" : "off", SDL_GetError());
        return;
    }
    // With no window manager to carry the request out, the game places the window itself.
    if (on) coverDisplayWithoutWindowManager(window_);
    swapFrames_ = kSwapFramesAfterResize;
    if (!on && windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
    // Exact fit follows the size the window has now; a window manager that resizes it later
    // sends a size event, which the frame follows too.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    serverWindowSize(window_, w, h);
    if (w > 0 && h > 0) Director::get().setFrameSize(Size(float(w), float(h)));
}

bool WindowDriver::saveScreenshot(const std::string& path) {
    if (shotFormatOf(path) == ShotFormat::None) return saveShot(nullptr, path);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    renderer_->invalidate();  // drawn whatever it holds: the pixels are read back
    Director::get().render(*renderer_);
    bool ok =
        SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 && saveShot(s, path);
    SDL_FreeSurface(s);
    // What the window shows was not presented from this drawing: the next frame goes whole.
    renderer_->invalidate();
    return ok;
}

// ---------------------------------------------------------------- headless

HeadlessDriver::HeadlessDriver(int width, int height) {
    // Stepped time: every finished decode is made into its texture at the next step, however
    // long that takes, so a run never depends on the machine's speed.
    TextureCache::get().setCompletionBudget(0);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!sdl_) log::debugf("driver", "no software renderer: %s", SDL_GetError());
    renderer_ = std::make_unique<Renderer>(sdl_);
    renderer_->setRasterize(false);
    Director& d = Director::get();
    d.setRenderer(renderer_.get());
    d.setFrameSize(Size(float(width), float(height)));
}

HeadlessDriver::~HeadlessDriver() {
    Director& d = Director::get();
    if (d.renderer() == renderer_.get()) d.setRenderer(nullptr);
    renderer_.reset();
    Texture::releaseRenderer(sdl_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

int HeadlessDriver::recreateRenderer() {
    SDL_Renderer* old = sdl_;
    Texture::detachRenderer(old);
    if (old) SDL_DestroyRenderer(old);
    sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!sdl_) log::debugf("driver", "no software renderer: %s", SDL_GetError());
    renderer_->setSdl(sdl_);
    return Texture::recreateAll(*renderer_, old);
}

void HeadlessDriver::step(float dt) {
    Director& d = Director::get();
    // Stepped time has no real duration for a decode to take: what was asked for in one step
    // is ready at the next, so a stepped run never depends on how fast the machine decodes.
    TextureCache::get().waitForDecodes();
    d.step(dt < 0 ? d.frameInterval() : dt);
    if (batching_) d.render(*renderer_);  // the batch is built every step; only saved frames are rasterised
}

void HeadlessDriver::advance(float seconds, float dt) {
    Director& d = Director::get();
    float h = dt > 0 ? dt : d.frameInterval();
    int n = int(seconds / h + 0.5f);
    for (int i = 0; i < n; ++i) step(h);
}

void HeadlessDriver::touchDown(Vec2 p, int id) { Director::get().input().touchBegan(id, p); }
void HeadlessDriver::touchMove(Vec2 p, int id) { Director::get().input().touchMoved(id, p); }
void HeadlessDriver::touchUp(Vec2 p, int id) { Director::get().input().touchEnded(id, p); }

void HeadlessDriver::key(bool back) {
    Key k = back ? Key::Back : Key::Other;
    Director::get().input().keyPressed(k);
    Director::get().input().keyReleased(k);
}

SDL_Surface* HeadlessDriver::renderFrame() {
    if (!sdl_) return nullptr;
    renderer_->setRasterize(true);
    Director::get().render(*renderer_);
    renderer_->setRasterize(false);
    SDL_RenderFlush(sdl_);  // the surface must hold every queued command before anyone reads it
    return surface_;
}

bool HeadlessDriver::saveScreenshot(const std::string& path) {
    if (shotFormatOf(path) == ShotFormat::None) return saveShot(nullptr, path);
    SDL_Surface* s = renderFrame();
    return s && saveShot(s, path);
}

}  // namespace eng
