// The window driver's event boundary and frame clock, through a real SDL window (the dummy
// video driver in the test run): events are pushed into SDL's queue and one frame() reads
// them, exactly as the game's loop does. Time comes from a test clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "support/stage.h"

#ifdef FRUIT_TEST_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

using namespace eng;

namespace {

// The size the window has on the screen: the X server's figure when the run is on one
// (the full-screen case runs under Xvfb too, with no window manager), else SDL's.
Size onScreenSize(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
#ifdef FRUIT_TEST_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes a;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) {
        w = a.width;
        h = a.height;
    }
#endif
    return Size(float(w), float(h));
}

// Background and foreground as the game's application object does them.
class LoopApp : public Application {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override {
        ++backgrounds;
        Director::get().stopLoop();
    }
    void willEnterForeground() override {
        ++foregrounds;
        Director::get().startLoop();
    }
    int backgrounds = 0, foregrounds = 0;
};

struct WindowStage {
    WindowStage() {
        Director::get().reset();
        window = std::make_unique<WindowDriver>("test", 800, 480);
        if (!window->ok()) return;
        // The test clock: rendering takes no time; a wait moves the clock on.
        window->setClock({[this] { return now; },
                          [this](double s) {
                              waits.push_back(s);
                              now += s;
                          }});
        scene = Scene::create();
        Director::get().runScene(scene);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
    }
    ~WindowStage() {
        Director::get().reset();
        window.reset();
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void windowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window->window());
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        push(e);
    }
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = button;
            e.button.which = which;
        }
        push(e);
    }
    void key(Uint32 type, SDL_Keycode k, Uint8 repeat = 0, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        push(e);
    }
    std::unique_ptr<WindowDriver> window;
    Scene* scene = nullptr;
    double now = 100.0;
    std::vector<double> waits;
};

// A full-screen listener that records where its touches are, in design units.
struct TouchLog {
    explicit TouchLog(Node* parent) {
        Node* n = Node::create();
        parent->addChild(n);
        auto* l = TouchListener::create();
        l->onBegan = [this](const Touch& t) {
            lines.push_back("began " + at(t));
            return true;
        };
        l->onMoved = [this](const Touch& t) { lines.push_back("moved " + at(t)); };
        l->onEnded = [this](const Touch& t) { lines.push_back("ended " + at(t)); };
        n->addTouchListener(l);
    }
    static std::string at(const Touch& t) {
        return std::to_string(t.id) + " " + std::to_string(int(t.location.x + 0.5f)) + "," +
               std::to_string(int(t.location.y + 0.5f));
    }
    std::vector<std::string> lines;
};

#define NEED_WINDOW(stage) \
    if (!(stage).window->ok()) GTEST_SKIP() << "no SDL window on this machine"

}  // namespace

TEST(WindowDriver, ResizingKeepsExactFitForRenderingAndInput) {
    WindowStage stage;
    NEED_WINDOW(stage);
    TouchLog touches(stage.scene);
    Director& d = Director::get();
    EXPECT_EQ(d.frameSize(), Size(800, 480));
    // Twice as wide, half as high: each axis scales on its own.
    stage.windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 240);
    stage.mouse(SDL_MOUSEBUTTONDOWN, 1600, 0);  // top right corner
    stage.mouse(SDL_MOUSEMOTION, 800, 120);     // the centre
    stage.mouse(SDL_MOUSEBUTTONUP, 0, 240);     // bottom left corner
    ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(d.frameSize(), Size(1600, 240));
    EXPECT_EQ(touches.lines, (std::vector<std::string>{"began 0 800,480", "moved 0 400,240", "ended 0 0,0"}));
    // The renderer maps the design area over the whole output, whatever its shape.
    Renderer& r = stage.window->renderer();
    r.beginFrame(d.designSize(), Size(1600, 240));
    EXPECT_EQ(r.toPixels({800, 480}), Vec2(1600, 0));
    EXPECT_EQ(r.toPixels({400, 0}), Vec2(800, 240));
    r.endFrame();
}

TEST(WindowDriver, LeftButtonAndFingersAreTouchesOtherButtonsAndEchoesAreNot) {
    WindowStage stage;
    NEED_WINDOW(stage);
    TouchLog touches(stage.scene);
    stage.mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    stage.mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);  // SDL's copy of a finger
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = -7;  // ids may be negative; they must not become the mouse's 0
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    stage.push(f);
    f.type = SDL_FINGERUP;
    stage.push(f);
    ASSERT_TRUE(stage.window->frame());
    ASSERT_EQ(touches.lines.size(), 2u);
    EXPECT_EQ(touches.lines[0].substr(0, 6), "began ");
    EXPECT_NE(touches.lines[0].substr(6, 2), "0 ");
    EXPECT_EQ(touches.lines[0].substr(touches.lines[0].find(' ', 6)), " 200,120");
}

TEST(WindowDriver, EscapeBackspaceAndTheAndroidBackKeyAreTheBackKey) {
    WindowStage stage;
    NEED_WINDOW(stage);
    std::vector<Key> pressed, released;
    Node* n = Node::create();
    stage.scene->addChild(n);
    auto* k = KeyListener::create();
    k->onPressed = [&](Key key) { pressed.push_back(key); };
    k->onReleased = [&](Key key) { released.push_back(key); };
    n->addKeyListener(k);
    for (SDL_Keycode code : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_AC_BACK, SDLK_a}) {
        stage.key(SDL_KEYDOWN, code);
        stage.key(SDL_KEYDOWN, code, 1);  // auto-repeat is not a second press
        stage.key(SDL_KEYUP, code);
    }
    ASSERT_TRUE(stage.window->frame());
    const std::vector<Key> expected{Key::Back, Key::Back, Key::Back, Key::Other};
    EXPECT_EQ(pressed, expected);
    EXPECT_EQ(released, expected);
}

TEST(WindowDriver, F11AndAltEnterSwitchToTheWholeScreenAndBackKeepingExactFit) {
    WindowStage stage;
    NEED_WINDOW(stage);
    std::vector<Key> pressed;
    Node* n = Node::create();
    stage.scene->addChild(n);
    auto* k = KeyListener::create();
    k->onPressed = [&](Key key) { pressed.push_back(key); };
    n->addKeyListener(k);
    Director& d = Director::get();
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    ASSERT_NE(Size(float(desktop.w), float(desktop.h)), Size(800, 480)) << "the test needs a screen of another shape";

    auto toggle = [&](SDL_Keycode code, Uint16 mod) {
        stage.key(SDL_KEYDOWN, code, 0, mod);
        stage.key(SDL_KEYUP, code, 0, mod);
        ASSERT_TRUE(stage.window->frame());
    };
    toggle(SDLK_F11, KMOD_NONE);
    EXPECT_TRUE(stage.window->fullscreen());
    // The window really covers the screen (with no window manager the driver sees to it),
    // and exact fit follows that size.
    EXPECT_EQ(onScreenSize(stage.window->window()), Size(float(desktop.w), float(desktop.h)));
    EXPECT_EQ(d.frameSize(), Size(float(desktop.w), float(desktop.h)));
    const Vec2 corner = d.pixelsToDesign({float(desktop.w), 0});
    EXPECT_NEAR(corner.x, 800, 1e-3f);  // the design area covers the whole screen
    EXPECT_NEAR(corner.y, 480, 1e-3f);

    toggle(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(stage.window->fullscreen());
    EXPECT_EQ(onScreenSize(stage.window->window()), Size(800, 480));
    EXPECT_EQ(d.frameSize(), Size(800, 480));
    toggle(SDLK_RETURN, KMOD_NONE);  // Enter alone is an ordinary key
    EXPECT_FALSE(stage.window->fullscreen());
    EXPECT_EQ(pressed, std::vector<Key>{Key::Other}) << "only the plain Enter reaches the game";
}

TEST(WindowDriver, MinimisingSendsTheGameToTheBackgroundAndTheStoppedTimeIsNotStepped) {
    WindowStage stage;
    NEED_WINDOW(stage);
    LoopApp app;
    Director& d = Director::get();
    Node* n = Node::create();
    stage.scene->addChild(n);
    int updates = 0;
    n->scheduleEvery("count", 0.f, [&](float) { ++updates; });

    ASSERT_TRUE(stage.window->frame());  // the first frame has no time behind it
    EXPECT_DOUBLE_EQ(d.totalTime(), 0.0);
    ASSERT_TRUE(stage.window->frame());
    EXPECT_NEAR(d.totalTime(), 1.0 / 60, 1e-6) << "the frame waited out its interval";

    stage.windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_FALSE(d.loopRunning());
    const int updatesBefore = updates;

    stage.now += 30.0;  // half a minute in the background
    stage.windowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(app.foregrounds, 1);
    EXPECT_TRUE(d.loopRunning());
    EXPECT_NEAR(d.totalTime(), 1.0 / 60, 1e-6) << "the first step after the restart excludes the stop";
    EXPECT_EQ(updates, updatesBefore + 1);
    ASSERT_TRUE(stage.window->frame());
    EXPECT_NEAR(d.totalTime(), 2.0 / 60, 1e-6);
}

TEST(WindowDriver, FramesArePacedToTheFrameInterval) {
    WindowStage stage;
    NEED_WINDOW(stage);
    Director& d = Director::get();
    d.setFrameInterval(1.f / 30);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(stage.window->frame());
    EXPECT_NEAR(d.totalTime(), 3.0 / 30, 1e-6);
    ASSERT_EQ(stage.waits.size(), 4u);
    EXPECT_NEAR(stage.waits[0], 1.0 / 30, 1e-6);
    // A frame that used up its interval waits no more.
    stage.window->setClock({[&stage] { return stage.now += 0.05; }, [&stage](double s) { stage.waits.push_back(s); }});
    stage.waits.clear();
    ASSERT_TRUE(stage.window->frame());
    EXPECT_TRUE(stage.waits.empty());
    // A wait that wakes late is made up by the next one, up to 2 ms, so the rate holds.
    for (double overshoot : {0.0005, 0.010}) {
        SCOPED_TRACE(overshoot);
        stage.window->setClock({[&stage] { return stage.now; },
                                [&stage, overshoot](double s) {
                                    stage.waits.push_back(s);
                                    stage.now += s + overshoot;
                                }});
        stage.waits.clear();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(stage.window->frame());
        ASSERT_EQ(stage.waits.size(), 3u);
        EXPECT_NEAR(stage.waits[0], 1.0 / 30, 1e-6);
        for (int i : {1, 2}) EXPECT_NEAR(stage.waits[i], 1.0 / 30 - std::min(overshoot, 0.002), 1e-6);
    }
}

TEST(WindowDriver, APreciseWaitSleepsShortOfTheDeadlineThenYieldsToIt) {
    struct Case {
        double left;       // from now to the deadline
        double sleptFor;   // what the sleep is asked for (0: no sleep)
        double wakesLate;  // how late the sleep wakes
    };
    const Case cases[] = {
        {0.010, 0.0097, 0.0},     // sleeps to the margin, yields the rest away
        {0.010, 0.0097, 0.0005},  // woke past the deadline: no yield
        {0.0002, 0.0, 0.0},       // within the margin: only yields
        {-0.001, 0.0, 0.0},       // already past: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        double now = 100.0;
        std::vector<double> sleeps;
        int yields = 0;
        const double deadline = now + c.left;
        waitUntil(
            deadline, [&now] { return now; },
            [&](double s) {
                sleeps.push_back(s);
                now += s + c.wakesLate;
            },
            [&] {
                ++yields;
                now += 0.00005;
            },
            0.0003);
        if (c.sleptFor > 0) {
            ASSERT_EQ(sleeps.size(), 1u);
            EXPECT_NEAR(sleeps[0], c.sleptFor, 1e-9);
        } else {
            EXPECT_TRUE(sleeps.empty());
        }
        EXPECT_GE(now, std::max(deadline, 100.0));
        EXPECT_LT(now, std::max(deadline, 100.0) + 0.00005 + c.wakesLate + 1e-9);
        EXPECT_EQ(yields > 0, c.left > 0 && c.wakesLate == 0.0);
    }
}

// The same through SDL itself: a real resize of the window reaches the director.
TEST(WindowDriver, ARealResizeOfTheWindowReachesTheDirector) {
    WindowStage stage;
    NEED_WINDOW(stage);
    SDL_SetWindowSize(stage.window->window(), 1000, 300);
    Director& d = Director::get();
    for (int i = 0; i < 200 && d.frameSize() != Size(1000, 300); ++i) ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(d.frameSize(), Size(1000, 300));
    const Vec2 centre = d.pixelsToDesign({500, 150});
    EXPECT_NEAR(centre.x, 400, 1e-3f);
    EXPECT_NEAR(centre.y, 240, 1e-3f);
    // Drawing fills the new shape too: the right half of the design is the right half of
    // the window, with nothing cropped and no border.
    ColorLayer* right = ColorLayer::create({0, 255, 0, 255}, {400, 480});
    right->setPosition(400, 0);
    stage.scene->addChild(right);
    SDL_Renderer* sdl = stage.window->renderer().sdl();
    d.render(stage.window->renderer());
    int w = 0, h = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(sdl, &w, &h), 0);
    auto green = [&](int x, int y) {
        Uint32 px = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(sdl, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
        return (px >> 8 & 0xff) > 200;
    };
    EXPECT_FALSE(green(w / 2 - 3, h / 2));
    EXPECT_TRUE(green(w / 2 + 3, h / 2));
    EXPECT_TRUE(green(w - 1, 0));
    EXPECT_TRUE(green(w - 1, h - 1));
}

// A frame that would show what is on screen is neither drawn nor presented, while input,
// timers and actions still run; whatever changes the picture (an animation, a touch, a
// resize, an expose) is on screen after the next frame. The window's surface is the screen
// here (the software renderer draws into it).
TEST(WindowDriver, UnchangedFramesAreSkippedAndEveryChangeShowsOnTheNextFrame) {
    WindowStage stage;
    NEED_WINDOW(stage);
    stage.scene->addChild(ColorLayer::create({0, 255, 0, 255}));
    ColorLayer* box = ColorLayer::create({255, 0, 0, 255}, {40, 40});
    box->setPosition(100, 100);
    stage.scene->addChild(box);
    auto* touch = TouchListener::create();
    touch->onBegan = [box](const Touch&) {
        box->setFillColor({0, 0, 255, 255});
        return true;
    };
    box->addTouchListener(touch);
    int updates = 0;
    box->scheduleEvery("count", 0.f, [&](float) { ++updates; });

    Renderer& r = stage.window->renderer();
    SDL_Surface* screen = SDL_GetWindowSurface(stage.window->window());
    ASSERT_NE(screen, nullptr);
    // The colour at a design point, as the window shows it.
    auto shown = [&](int x, int y) {
        Uint32 px = static_cast<const Uint32*>(screen->pixels)[(479 - y) * (screen->pitch / 4) + x];
        Uint8 c[4];
        SDL_GetRGBA(px, screen->format, &c[0], &c[1], &c[2], &c[3]);
        return (c[0] > 128 ? 'r' : '-') + std::string(1, c[1] > 128 ? 'g' : '-') + (c[2] > 128 ? "b" : "-");
    };
    ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(r.framesSent(), 1u);
    EXPECT_EQ(shown(120, 120), "r--");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(r.framesSent(), 1u);
    EXPECT_EQ(r.framesSkipped(), 3u);
    EXPECT_EQ(updates, 4) << "timers run on skipped frames";

    struct Case {
        const char* what;
        std::function<void()> change;
        int x, y;  // a design point that shows the change, and its colour
        const char* colour;
    } cases[] = {
        {"an animation",
         [&] {
             box->run(act::moveBy(1.f / 60, {100, 0}));
         },
         220, 120, "r--"},
        {"a touch", [&] { stage.mouse(SDL_MOUSEBUTTONDOWN, 220, 359); }, 220, 120, "--b"},
        {"a resize", [&] { stage.windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 480); }, 220, 120, "--b"},
        {"an expose", [&] { stage.windowEvent(SDL_WINDOWEVENT_EXPOSED); }, 220, 120, "--b"},
    };
    for (const Case& c : cases) {
        const uint64_t sent = r.framesSent();
        c.change();
        ASSERT_TRUE(stage.window->frame());
        EXPECT_EQ(r.framesSent(), sent + 1) << c.what;
        EXPECT_EQ(shown(c.x, c.y), c.colour) << c.what;
        ASSERT_TRUE(stage.window->frame());
        EXPECT_EQ(r.framesSent(), sent + 1) << c.what << ": the frame after it is skipped again";
    }
    EXPECT_EQ(shown(120, 120), "-g-") << "the box left its old place";
}

// A window grown past 1.5 times the design size (a full screen) draws the density-2 set from
// its next frame on, through the texture recreation, and back when it shrinks; a texture
// keeps its design size throughout.
TEST(WindowDriver, AWindowGrownToTwiceTheDesignSwitchesThePicturesToDensityTwoAndBack) {
    WindowStage stage;
    NEED_WINDOW(stage);
    FileSystem::get().reset();
    FileSystem::get().setAssetRoot(FRUIT_ASSET_ROOT);
    Director& d = Director::get();
    d.setDensityMode(0);
    const RefPtr<Texture> picture(TextureCache::get().load("res/img/game/btn_ok.png"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->density(), 1);
    stage.windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 960);
    ASSERT_TRUE(stage.window->frame());  // the event sets the frame
    ASSERT_TRUE(stage.window->frame());  // the step switches
    EXPECT_EQ(TextureCache::get().density(), 2);
    EXPECT_EQ(picture->density(), 2);
    EXPECT_EQ(picture->width(), 360);
    EXPECT_EQ(picture->size(), Size(180, 76));
    stage.windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 480);
    ASSERT_TRUE(stage.window->frame());
    ASSERT_TRUE(stage.window->frame());
    EXPECT_EQ(picture->width(), 180);
    EXPECT_EQ(picture->size(), Size(180, 76));
    d.setDensityMode(1);
    TextureCache::get().clear();
    FileSystem::get().reset();
}
