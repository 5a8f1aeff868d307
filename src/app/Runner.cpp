/*
 * Parses the command line into options, prepares one run, steps it frame by frame and tears it
 * down. The three entry points share a single Runner object: runnerStart creates it, runnerFrame
 * advances it until it returns false, and runnerFinish collects the exit status and destroys it.
 * Within a frame, scripted and bot input goes to the director's dispatcher before the driver
 * steps, so that step already has it. The level report, the level goals and name resolution are
 * answered inside runnerStart, without any frames. Failures noticed during a run are kept as a
 * status, and the run goes on.
 */
#include "app/Runner.h"

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "app/Autoplay.h"
#include "app/GameApplication.h"
#include "app/LevelReport.h"
#include "app/LoadScene.h"
#include "app/Random.h"
#include "app/Replay.h"
#include "app/Script.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/LevelGoals.h"

namespace app {
namespace {

// Defaults double as "not given": negative seconds means no time limit, and 0 for the chapter or
// the report is outside the range the parser accepts.
struct Options {
    bool headless = false;
    double seconds = -1;
    std::string script;
    std::string screenshot;
    std::string layout;
    std::string assetRoot;
    std::string saveDir;
    bool dumpStore = false;
    std::vector<std::string> resolve;
    // Optional rather than a special number, because 0 is a seed like any other: --seed 0 counts
    // as given.
    std::optional<unsigned> seed;
    int playChapter = 0, playLevel = 0;
    bool autoplay = false, autoplayItems = false;
    int levelReport = 0;
    std::string record, replay;
};

const char* kUsage =
    "usage: fruitgame [--headless] [--seconds S] [--script FILE] [--screenshot FILE.png]\n"
    "                 [--layout NAME] [--asset-root DIR] [--save-dir DIR] [--dump-store]\n"
    "                 [--seed N] [--resolve NAME...] [--play CHAPTER LEVEL]\n"
    "                 [--autoplay | --autoplay-items] [--record FILE]\n"
    "       fruitgame --replay FILE [--headless] [--asset-root DIR] [--dump-store] [--screenshot FILE.png]\n"
    "       fruitgame --level-report GAMES [--asset-root DIR]\n"
    "       fruitgame --level-goals FILE LEVEL\n";

// A running script: commands run in order; waits and swipes span frames of game time.
struct ScriptRun {
    std::vector<ScriptCommand> commands;
    // Index of the first command not yet started; it moves on before the command runs, so a
    // command that returns early is not run twice.
    size_t next = 0;
    double waitLeft = 0;
    // A swipe in progress.
    bool swiping = false;
    ScriptCommand swipe{};
    double swipeTime = 0;
    // A tap releases on the frame after its press.
    bool tapPending = false;
    eng::Vec2 tapAt;
    // Running out of commands is not enough: a closing wait, swipe or tap has already been taken
    // off the list but still needs frames.
    bool finished() const { return next >= commands.size() && !swiping && !tapPending && waitLeft <= 0; }
};

// After a successful start exactly one of the two drivers is set, and code picks between them by
// testing headless. Members are destroyed in reverse order, so the replay, recorder and bot go
// before the drivers.
struct Runner {
    Options opt;
    std::unique_ptr<eng::HeadlessDriver> headless;
    std::unique_ptr<eng::WindowDriver> window;
    ScriptRun script;
    bool hasScript = false;
    std::unique_ptr<Autoplay> bot;
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<ReplayPlayer> replay;
    double elapsed = 0;
    // Set to 1 by a failed script step without stopping the run; runnerFinish returns it, possibly
    // raised.
    int status = 0;
};

// Null before runnerStart and after runnerFinish. The per-frame and finishing functions test for
// that; the helpers below use it unchecked.
std::unique_ptr<Runner> runner;

// Depth first, a parent before its children, so the first match in tree order wins. A hidden node
// cuts off its whole subtree, even children that are themselves visible. Null when nothing
// matches.
eng::Node* findVisible(eng::Node* n, const std::string& name) {
    if (!n || !n->visible()) return nullptr;
    if (n->name() == name) return n;
    for (eng::Node* c : n->children()) {
        if (eng::Node* f = findVisible(c, name)) return f;
    }
    return nullptr;
}

// Needs a driver to exist: without a headless one the window is used unchecked. runnerFinish tests
// for this before calling.
bool saveShot(const std::string& path) {
    bool ok = runner->headless ? runner->headless->saveScreenshot(path) : runner->window->saveScreenshot(path);
    if (ok) eng::log::debugf("runner", "screenshot %s", path.c_str());
    return ok;
}

// Advances the script by one frame of `dt` seconds; runs commands until one takes time.
void stepScript(float dt) {
    ScriptRun& s = runner->script;
    auto& in = eng::Director::get().input();
    if (s.tapPending) {
        in.touchEnded(0, s.tapAt);
        s.tapPending = false;
        return;
    }
    if (s.swiping) {
        s.swipeTime += dt;
        // Progress runs from 0 to 1 and is capped, so a long frame cannot overshoot the end point.
        // A swipe from x 100 to 300 in 0.5 s with frames of 0.125 s first moves to k = 0.25, x =
        // 150, and the fourth frame both reaches 300 and lifts.
        double k = std::min(1.0, s.swipeTime / s.swipe.seconds);
        eng::Vec2 p{float(s.swipe.x1 + (s.swipe.x2 - s.swipe.x1) * k),
                    float(s.swipe.y1 + (s.swipe.y2 - s.swipe.y1) * k)};
        in.touchMoved(0, p);
        if (k >= 1.0) {
            in.touchEnded(0, p);
            s.swiping = false;
        }
        return;
    }
    if (s.waitLeft > 0) {
        s.waitLeft -= dt;
        // The tolerance absorbs rounding from the repeated subtraction, which could otherwise cost
        // an extra frame. Once the wait is over, the next command runs in this same frame.
        if (s.waitLeft > 1e-6) return;
        s.waitLeft = 0;
    }
    // Zero waits, key presses, screenshots and taps on missing names leave only the switch, so
    // several can run in one frame. A tap, swipe or real wait returns, and the next command waits
    // for a later frame.
    while (s.next < s.commands.size()) {
        const ScriptCommand& c = s.commands[s.next++];
        switch (c.kind) {
            case ScriptCommand::Kind::Wait:
                s.waitLeft = c.seconds;
                if (s.waitLeft > 0) return;
                break;
            case ScriptCommand::Kind::TapPoint:
            case ScriptCommand::Kind::TapName: {
                eng::Vec2 p{c.x1, c.y1};
                if (c.kind == ScriptCommand::Kind::TapName) {
                    eng::Node* n = findVisible(eng::Director::get().runningScene(), c.text);
                    if (!n) {
                        eng::log::debugf("runner", "script line %d: no visible node named %s", c.line, c.text.c_str());
                        runner->status = 1;
                        // Leaves the switch, not the script: the remaining commands still run, and
                        // the failure shows in the exit status.
                        break;
                    }
                    // The middle in the node's own coordinates, then in the world: a 100 by 40
                    // node is tapped at its local point (50, 20).
                    p = n->toWorld({n->size().width / 2, n->size().height / 2});
                }
                in.touchBegan(0, p);
                s.tapPending = true;
                // The release goes to the point of the press, even if the node has moved or gone
                // by the next frame.
                s.tapAt = p;
                return;
            }
            case ScriptCommand::Kind::Swipe:
                // This frame sends just the press; the first move follows in the next one.
                in.touchBegan(0, {c.x1, c.y1});
                s.swiping = true;
                s.swipe = c;
                s.swipeTime = 0;
                return;
            case ScriptCommand::Kind::KeyBack:
                in.keyPressed(eng::Key::Back);
                in.keyReleased(eng::Key::Back);
                break;
            case ScriptCommand::Kind::Screenshot:
                if (!saveShot(c.text)) runner->status = 1;
                break;
        }
    }
}

// Digits with an optional leading minus, within [lo, hi].
bool wholeNumberIn(const std::string& text, long lo, long hi, int& out) {
    // Eleven characters are enough for -2147483648, and even eleven digits fit a long long, so
    // stoll below cannot overflow.
    if (text.empty() || text.size() > 11) return false;
    size_t start = text[0] == '-' ? 1 : 0;
    // The first test refuses a lone minus sign. Leading zeros pass: "007" gives 7.
    if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return false;
    long long v = std::stoll(text);
    if (v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// Any file, read as it is: one that cannot be read is data with no goals, not an error.
int printLevelGoals(const std::string& path, int level) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    // An empty file sets the fail bit on text, but str() still gives an empty string, so it parses
    // like an unreadable one.
    if (f) text << f.rdbuf();
    std::fputs(goals::describe(goals::parseLevelGoals(text.str(), level)).c_str(), stdout);
    return 0;
}

std::string defaultAssetRoot() {
    // SDL's path ends with a separator, so "/opt/game/" becomes "/opt/game/assets". The string
    // belongs to the caller and is copied before it is freed. Without a base path, the folder is
    // relative to the working directory.
    if (char* base = SDL_GetBasePath()) {
        std::string root = std::string(base) + "assets";
        SDL_free(base);
        return root;
    }
    return "assets";
}

}  // namespace

// When done comes back true, the result is the exit status and no frames should follow: 2 for
// refused arguments or a refused replay, 1 for a failed start or missing names. When done is false
// the result is 0 and the run is ready for runnerFrame.
int runnerStart(const std::vector<std::string>& args, bool& done) {
    done = false;
    runner = std::make_unique<Runner>();
    Options& o = runner->opt;
    auto bad = [&](const std::string& why) {
        std::fprintf(stderr, "fruitgame: %s\n%s", why.c_str(), kUsage);
        done = true;
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the outer loop's own step goes past it to the next option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seconds") {
            if (!value(v)) return bad("--seconds needs a value");
            char* end = nullptr;
            // The parse must end at the terminator: "5s" gives 5 but stops at the "s" and is
            // refused. An empty value also ends at the terminator, hence its own test.
            o.seconds = std::strtod(v.c_str(), &end);
            // "inf" and "nan" parse too, and would run for ever.
            if (v.empty() || !end || *end || !std::isfinite(o.seconds) || o.seconds < 0) {
                return bad("--seconds needs a number of seconds");
            }
        } else if (a == "--script") {
            if (!value(o.script)) return bad("--script needs a file");
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return bad("--screenshot needs a file");
        } else if (a == "--layout") {
            if (!value(o.layout)) return bad("--layout needs a layout name");
        } else if (a == "--asset-root") {
            if (!value(o.assetRoot)) return bad("--asset-root needs a folder");
        } else if (a == "--save-dir") {
            if (!value(o.saveDir)) return bad("--save-dir needs a folder");
        } else if (a == "--dump-store") {
            o.dumpStore = true;
        } else if (a == "--seed") {
            if (!value(v)) return bad("--seed needs a number");
            // strtoul takes "-1" and wraps it; the seed is digits only, and must fit.
            char* end = nullptr;
            // strtoul sets errno on overflow but does not clear it, so an old ERANGE would refuse
            // a good seed. Where long has 64 bits, 4294967296 parses without error and the
            // comparison with the unsigned maximum refuses it.
            errno = 0;
            unsigned long n = std::strtoul(v.c_str(), &end, 10);
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE ||
                n > std::numeric_limits<unsigned>::max()) {
                return bad("--seed needs a whole number from 0 to " +
                           std::to_string(std::numeric_limits<unsigned>::max()));
            }
            o.seed = unsigned(n);
        } else if (a == "--play") {
            std::string c, l;
            if (!value(c) || !value(l)) return bad("--play needs a chapter and a level");
            if (!wholeNumberIn(c, 1, 3, o.playChapter) || !wholeNumberIn(l, 1, 8, o.playLevel)) {
                return bad("--play needs a chapter from 1 to 3 and a level from 1 to 8");
            }
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--autoplay-items") {
            o.autoplay = o.autoplayItems = true;
        } else if (a == "--record") {
            if (!value(o.record)) return bad("--record needs a file");
        } else if (a == "--replay") {
            if (!value(o.replay)) return bad("--replay needs a file");
        } else if (a == "--level-report") {
            if (!value(v) || !wholeNumberIn(v, 1, 100000, o.levelReport)) {
                return bad("--level-report needs a number of games from 1 to 100000");
            }
        } else if (a == "--level-goals") {
            std::string file, level;
            int n = 0;
            if (!value(file) || !value(level)) return bad("--level-goals needs a file and a level");
            if (!wholeNumberIn(level, INT32_MIN, INT32_MAX, n)) return bad("--level-goals needs a whole level number");
            // Answered during parsing: later arguments are not read, and the checks on combined
            // options are not reached.
            done = true;
            return printLevelGoals(file, n);
        } else if (a == "--resolve") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.resolve.push_back(args[++i]);
            // Names end at the first argument starting with "--", so "--resolve a b --headless"
            // takes a and b.
            if (o.resolve.empty()) return bad("--resolve needs at least one name");
        } else {
            return bad("unknown argument '" + a + "'");
        }
    }

    // Returns before any driver is made or the application is started; other options, apart from
    // the asset root, have no effect on it.
    if (o.levelReport) {
        done = true;
        return runLevelReport(o.levelReport, o.assetRoot.empty() ? defaultAssetRoot() : o.assetRoot, stdout);
    }

    if (!o.replay.empty()) {
        // Tests whether options were given, not their values, so --seed 0 and --seconds 0 conflict
        // too.
        if (o.playChapter || o.seed || !o.script.empty() || o.autoplay || !o.record.empty() || !o.saveDir.empty() ||
            !o.layout.empty() || o.seconds >= 0 || !o.resolve.empty()) {
            return bad(
                "--replay plays the recorded game as it was: no --play, --seed, --script, --autoplay, "
                "--record, --save-dir, --layout, --seconds or --resolve with it");
        }
        std::string error;
        runner->replay = ReplayPlayer::open(o.replay, error);
        if (!runner->replay) {
            std::fprintf(stderr, "fruitgame: replay %s is refused: %s\n", o.replay.c_str(), error.c_str());
            done = true;
            return 2;
        }
        o.headless = true;  // played back in stepped time, with the recorded frame times
    }
    if (o.autoplay && !o.playChapter) return bad("--autoplay needs --play CHAPTER LEVEL");
    if (!o.record.empty()) {
        if (!o.playChapter) return bad("--record needs --play CHAPTER LEVEL");
        // A recorded run fixes its seed for every reseed: the one given, or the clock's once.
        if (!o.seed) o.seed = unsigned(std::time(nullptr));
    }

    if (!o.script.empty()) {
        std::ifstream f(o.script);
        if (!f) return bad("cannot read script " + o.script);
        std::stringstream text;
        text << f.rdbuf();
        ScriptParse parsed = parseScript(text.str());
        if (!parsed.ok()) return bad(o.script + ": " + parsed.error);
        runner->script.commands = std::move(parsed.commands);
        // Kept apart from the command list: a script without commands ends the run after one
        // frame, while a run without a script goes on.
        runner->hasScript = true;
    }

    if (o.autoplay) runner->bot = std::make_unique<Autoplay>(Autoplay::Options{o.autoplayItems});
    // Seed, asset folder and save folder are set before a driver is made or the application
    // starts, so code run by either already finds them.
    setFixedSeed(o.seed);
    eng::FileSystem::get().setAssetRoot(o.assetRoot.empty() ? defaultAssetRoot() : o.assetRoot);
    if (!o.saveDir.empty()) eng::Store::get().setDirectory(o.saveDir);

    // Looking up names needs no window, so --resolve works without a display.
    bool headless = o.headless || !o.resolve.empty();
    if (headless) {
        runner->headless = std::make_unique<eng::HeadlessDriver>();
    } else {
        runner->window = std::make_unique<eng::WindowDriver>("Fruit Slice");
        if (!runner->window->ok()) {
            std::fprintf(stderr, "fruitgame: no window could be opened (try --headless)\n");
            done = true;
            return 1;
        }
    }

    // Called without --play too, with 0 and 0. That includes a replay, which refuses --play and is
    // prepared after this.
    LoadScene::playAfterLoading(o.playChapter, o.playLevel);
    if (runner->replay && !runner->replay->prepare()) {
        done = true;
        return 1;
    }
    if (!o.record.empty()) {
        // The seed can be read unchecked, because the --record check above fills it in when none
        // was given.
        runner->recorder = std::make_unique<ReplayRecorder>(o.record, o.playChapter, o.playLevel, *o.seed, *o.seed);
    }
    startGameApplication();

    if (!o.resolve.empty()) {
        int missing = 0;
        for (const std::string& name : o.resolve) {
            std::string path = eng::FileSystem::get().resolve(name);
            if (path.empty()) {
                std::fprintf(stderr, "%s: not found\n", name.c_str());
                ++missing;
            } else {
                std::printf("%s -> %s\n", name.c_str(), path.c_str());
            }
        }
        done = true;
        // Stored as well as returned, so runnerFinish starts from the same result. With three
        // names and one missing, two paths are printed and the status is 1.
        runner->status = missing ? 1 : 0;
        return runner->status;
    }

    if (!o.layout.empty()) {
        eng::Scene* scene = eng::Scene::create();
        eng::Node* root = eng::loadLayout(o.layout);
        if (!root) {
            // The scene has not been handed to the director yet, so it must be released here.
            scene->release();
            std::fprintf(stderr, "fruitgame: layout %s could not be loaded\n", o.layout.c_str());
            done = true;
            return 1;
        }
        scene->addChild(root);
        eng::Director::get().runScene(scene);
    }
    return 0;
}

// Runs one frame and returns false when the run is over. Replay comes first, then input, the
// driver's step, the recorder and the end conditions.
bool runnerFrame() {
    if (!runner) return false;
    Runner& r = *runner;
    eng::Director& d = eng::Director::get();
    if (d.ended()) return false;
    float dt = d.frameInterval();
    // Asked before anything else happens, so a replay that has run out ends without another frame.
    if (r.replay && !r.replay->nextStep(dt)) return false;
    if (r.hasScript) stepScript(dt);
    if (r.bot) r.bot->frame();
    bool keepGoing;
    if (r.headless) {
        // SDL turns Ctrl-C and SIGTERM into a quit event; with no window nobody else reads it.
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_QUIT)) {
            // Takes the quit out of the queue so it is not found again. The frame ends here,
            // without a driver step or a recorder call.
            SDL_FlushEvent(SDL_QUIT);
            eng::log::debug("runner", "quit requested");
            return false;
        }
        r.headless->step(dt);
        r.elapsed += dt;
        keepGoing = !d.ended();
    } else {
        // A recorded run gets its sheets at the same step as a headless one.
        if (r.recorder) eng::TextureCache::get().waitForDecodes();
        keepGoing = r.window->frame();
        // The window driver decides its own frame time, so elapsed time is read from the director
        // instead of summed from dt.
        r.elapsed = d.totalTime();
    }
    // Comes before the end conditions, so the last frame of a timed run is recorded too.
    if (r.recorder) r.recorder->afterFrame();
    // The small allowance lets a sum such as 0.9999999995 count as 1. The test follows the step,
    // so --seconds 0 still runs one frame.
    if (r.opt.seconds >= 0 && r.elapsed + 1e-9 >= r.opt.seconds) return false;
    // An explicit time limit outranks the script and the bot: a script done after 2 s with
    // --seconds 5 keeps running until 5.
    if (r.hasScript && r.script.finished() && r.opt.seconds < 0) return false;
    if (r.bot && r.bot->done() && r.opt.seconds < 0) return false;
    return keepGoing;
}

// A second call finds no runner and returns 0.
int runnerFinish() {
    if (!runner) return 0;
    int status = runner->status;
    if (runner->recorder && !runner->recorder->finish()) status = 1;
    // The larger status wins, so a replay that finishes with 0 does not hide an earlier 1.
    if (runner->replay) status = std::max(status, runner->replay->finish());
    if (!runner->opt.screenshot.empty() && (runner->headless || runner->window)) {
        if (!saveShot(runner->opt.screenshot)) status = 1;
    }
    if (runner->opt.dumpStore) std::fputs(eng::Store::get().dump().c_str(), stdout);
    // The screenshot and store dump are taken before this, while the scene and driver still stand.
    // The director is reset next, and the driver is destroyed with the runner last.
    eng::Director::get().reset();
    runner.reset();
    return status;
}

}  // namespace app
