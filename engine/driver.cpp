#include "engine/driver.h"

#include <SDL_image.h>

#include <chrono>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace eng {
namespace {

Key keyOf(SDL_Keycode k) {
    return (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK) ? Key::Back : Key::Other;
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
            if (Application* a = Application::current()) a->didEnterBackground();
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            if (Application* a = Application::current()) a->willEnterForeground();
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // The event carries the new size in window coordinates, the space of the
                    // mouse and finger positions; exact fit follows it.
                    int w = e.window.data1, h = e.window.data2;
                    if ((w <= 0 || h <= 0) && window) SDL_GetWindowSize(window, &w, &h);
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

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool savePng(SDL_Surface* s, const std::string& path) {
    if (IMG_SavePNG(s, path.c_str()) != 0) {
        log::debugf("driver", "could not save %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- window

WindowDriver::WindowDriver(const std::string& title, int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");  // a named driver turns batching off otherwise
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::debugf("driver", "no video: %s", SDL_GetError());
        return;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        log::debugf("driver", "no window: %s", SDL_GetError());
        return;
    }
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_) {
        log::debugf("driver", "no renderer: %s", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_);
    // What the window shows stays until something changes: an unchanged frame is neither
    // drawn nor presented.
    renderer_->setSkipUnchanged(true);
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

void WindowDriver::setClock(Clock clock) {
    realClock_ = !clock.now && !clock.sleep;
    if (!clock.now) {
        clock.now = [] { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); };
    }
    if (!clock.sleep) {
        clock.sleep = [](double s) { SDL_Delay(Uint32(s * 1000.0)); };
    }
    clock_ = std::move(clock);
    last_ = -1.0;
}

bool WindowDriver::frame() {
    Director& d = Director::get();
    times_ = {};
    double t0 = steadySeconds();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit_ = true;
        if (losesPicture(e)) renderer_->invalidate();
        translate(e, window_);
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
        generation_ = d.loopGeneration();
        renderer_->invalidate();
    }
    const float dt = float(std::max(0.0, now - last_));
    last_ = now;
    d.step(std::min(dt, 0.25f));
    double t2 = steadySeconds();
    d.render(*renderer_);
    double t3 = steadySeconds();
    // A skipped frame leaves the last presented picture on screen, which is the same one.
    if (renderer_->frameSent()) SDL_RenderPresent(sdl_);
    double t4 = steadySeconds();
    times_.step = t2 - t1;
    times_.render = t3 - t2;
    times_.present = t4 - t3;
    // Waits out what is left of the frame interval; vsync usually leaves nothing. A
    // millisecond of slack keeps the wait from overshooting into the next vblank.
    const double left = double(d.frameInterval()) - (clock_.now() - now);
    if (left > 0.001) clock_.sleep(left);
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

bool WindowDriver::saveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    renderer_->invalidate();  // drawn whatever it holds: the pixels are read back
    Director::get().render(*renderer_);
    bool ok =
        SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 && savePng(s, path);
    SDL_FreeSurface(s);
    return ok;
}

// ---------------------------------------------------------------- headless

HeadlessDriver::HeadlessDriver(int width, int height) {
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

void HeadlessDriver::step(float dt) {
    Director& d = Director::get();
    d.step(dt < 0 ? d.frameInterval() : dt);
    d.render(*renderer_);  // the batch is built every step; only saved frames are rasterised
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
    SDL_Surface* s = renderFrame();
    return s && savePng(s, path);
}

}  // namespace eng
