#include "desktop/Runner.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "desktop/Autoplay.h"
#include "desktop/LevelReport.h"
#include "desktop/Replay.h"
#include "desktop/Script.h"
#include "desktop/Signals.h"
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
#include "host/BuiltInHost.h"
#include "host/JniHelper.h"
#include "state/Chapters.h"
#include "state/Random.h"
#include "ui/UIUtils.h"

// The asset root of an installed game, relative to its executable (set by the build from
// the install folders).
#ifndef FRUIT_INSTALLED_ASSET_ROOT
#define FRUIT_INSTALLED_ASSET_ROOT "../share/games/fruitgame"
#endif
// The project's version, set by the build.
#ifndef FRUIT_VERSION
#define FRUIT_VERSION "unknown"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;

struct Options {
    bool headless = false;
    double seconds = -1;
    std::string script;
    std::string screenshot;
    std::string layout;
    std::string assetRoot;
    std::string assetPack;
    std::string saveDir;
    bool dumpStore = false;
    std::vector<std::string> resolve;
    std::optional<unsigned> seed;
    bool help = false, version = false, quiet = false;
    int playChapter = 0, playLevel = 0;
    std::optional<std::pair<std::string, int>> levelGoals;  // file and level to print
    bool autoplay = false, autoplayItems = false;
    Autoplay::Profile autoplayProfile = Autoplay::Profile::Expert;
    int levelReport = 0;
    std::string record, replay;
    bool noHost = false;
    int density = 0;  // 0: follow the frame
};

// Checks of flag values: each gives "" when the value is fine, else why not.
std::string needText(const std::string& flag, const std::string& what, const std::string& v) {
    return v.empty() ? flag + " needs " + what + ", not an empty text" : "";
}

std::string needShotName(const std::string& flag, const std::string& v) {
    if (eng::shotFormatOf(v) != eng::ShotFormat::None) return "";
    return flag + " needs a file name ending in .png, .jpg or .jpeg, not '" + v + "'";
}

// Plain decimal only: strtod alone would also take hexadecimal, exponents, signs and
// leading blanks ("0x10", " 5"), and "inf", which would run for ever.
bool decimalSeconds(const std::string& v, double& out) {
    const size_t dot = v.find('.');
    const bool digitsOnly = v.find_first_not_of("0123456789.") == std::string::npos;
    if (v.empty() || !digitsOnly || v == "." ||
        (dot != std::string::npos && v.find('.', dot + 1) != std::string::npos)) {
        return false;
    }
    // from_chars follows no locale (strtod would want a decimal comma under some).
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && std::isfinite(out);
}

// Digits with an optional leading minus, within [lo, hi].
bool wholeNumberIn(const std::string& text, long lo, long hi, int& out) {
    if (text.empty() || text.size() > 11) return false;
    size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return false;
    long long v = std::stoll(text);
    if (v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// Any file, read as it is: one that cannot be read is data with no goals, as the game
// reads it, not an error; a line on stderr says why there are none.
int printLevelGoals(const std::string& path, int level) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    if (f) text << f.rdbuf();
    std::string why;
    const goals::LevelGoals g = goals::parseLevelGoals(text.str(), level, why);
    if (!f || f.bad()) why = "cannot be read";
    if (!why.empty()) std::fprintf(stderr, "fruitgame: warning: %s: %s; no goals\n", path.c_str(), why.c_str());
    std::fputs(goals::describe(g).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

// One flag of the command line: its name, the values it takes as the help shows them (a
// word a value; a last word ending in "..." takes one or more), one line of help, and what
// it does with its values ("" when they are fine, else why not: the run stops with status
// 2). A new flag is one more entry here.
struct Flag {
    const char* name;
    const char* values;
    const char* help;
    using Setter = std::function<std::string(Options&, const std::vector<std::string>&)>;
    Setter set;
};

// The setter of a flag that takes no value and turns one option on.
Flag::Setter turnOn(bool Options::*option) {
    return [option](Options& o, const std::vector<std::string>&) {
        o.*option = true;
        return std::string();
    };
}

const std::vector<Flag>& flags() {
    using V = const std::vector<std::string>&;
    static const std::string chapterRange = "1-" + std::to_string(chapters::kChapterCount);
    static const std::string levelRange = "1-" + std::to_string(chapters::kLevelsPerChapter);
    static const std::string playHelp =
        "after loading, play chapter C (" + chapterRange + ") level L (" + levelRange + "), open or not";
    static const std::vector<Flag> table = {
        {"--help", "", "print this help and exit (also -h)", turnOn(&Options::help)},
        {"--version", "", "print the game's version and exit", turnOn(&Options::version)},
        {"--quiet", "", "no D/... debug lines on stderr (errors still show)", turnOn(&Options::quiet)},
        {"--headless", "", "no window: off-screen, 1/60 s of game time a frame", turnOn(&Options::headless)},
        {"--seconds", "S", "stop after S seconds of game time (decimal: 2, 0.5)",
         [](Options& o, V v) {
             return decimalSeconds(v[0], o.seconds)
                        ? std::string()
                        : "--seconds needs a number of seconds written in decimal, such as 2 or 0.5, not '" + v[0] +
                              "'";
         }},
        {"--script", "FILE", "drive the game from a script (see examples/scripts)",
         [](Options& o, V v) { return needText("--script", "a script file", o.script = v[0]); }},
        {"--screenshot", "FILE", "save the last frame at the end (.png, .jpg, .jpeg)",
         [](Options& o, V v) { return needShotName("--screenshot", o.screenshot = v[0]); }},
        {"--layout", "NAME", "show one layout alone (say res/MainScene.csb)",
         [](Options& o, V v) { return needText("--layout", "a layout name", o.layout = v[0]); }},
        {"--asset-root", "DIR", "the game's content (default: found by the program)",
         [](Options& o, V v) { return needText("--asset-root", "a folder", o.assetRoot = v[0]); }},
        {"--asset-pack", "FILE", "the game's content from one asset pack, not a folder",
         [](Options& o, V v) { return needText("--asset-pack", "a pack file", o.assetPack = v[0]); }},
        {"--save-dir", "DIR", "keep settings.json in DIR, not in the player's",
         [](Options& o, V v) { return needText("--save-dir", "a folder", o.saveDir = v[0]); }},
        {"--dump-store", "", "print every saved setting as key=value at the end", turnOn(&Options::dumpStore)},
        {"--seed", "N", "seed the random numbers with N, not the clock",
         [](Options& o, V v) {
             // strtoul takes "-1" and wraps it; the seed is digits only, and must fit.
             char* end = nullptr;
             errno = 0;
             unsigned long n = std::strtoul(v[0].c_str(), &end, 10);
             if (v[0].empty() || v[0].find_first_not_of("0123456789") != std::string::npos || errno == ERANGE ||
                 n > std::numeric_limits<unsigned>::max()) {
                 return "--seed needs a whole number from 0 to " + std::to_string(std::numeric_limits<unsigned>::max());
             }
             o.seed = unsigned(n);
             return std::string();
         }},
        {"--play", "C L", playHelp.c_str(),
         [](Options& o, V v) {
             if (wholeNumberIn(v[0], 1, chapters::kChapterCount, o.playChapter) &&
                 wholeNumberIn(v[1], 1, chapters::kLevelsPerChapter, o.playLevel))
                 return std::string();
             return "--play needs a chapter from 1 to " + std::to_string(chapters::kChapterCount) +
                    " and a level from 1 to " + std::to_string(chapters::kLevelsPerChapter) + ", not '" + v[0] + " " +
                    v[1] + "'";
         }},
        {"--level-goals", "FILE L", "print the goals of level L of a level file, then exit",
         [](Options& o, V v) {
             int level = 0;
             if (!wholeNumberIn(v[1], INT32_MIN, INT32_MAX, level)) {
                 return "--level-goals needs a whole level number, not '" + v[1] + "'";
             }
             o.levelGoals.emplace(v[0], level);
             return std::string();
         }},
        {"--autoplay", "", "with --play or --script: the game plays itself, within a player's limits",
         turnOn(&Options::autoplay)},
        {"--autoplay-items", "", "the same, and the bot also uses the items it has",
         [](Options& o, V) {
             o.autoplay = o.autoplayItems = true;
             return std::string();
         }},
        {"--autoplay-profile", "casual|expert", "--autoplay as a casual player or as the expert (default)",
         [](Options& o, V v) {
             if (v[0] != "casual" && v[0] != "expert") {
                 return "--autoplay-profile needs casual or expert, not '" + v[0] + "'";
             }
             o.autoplay = true;
             o.autoplayProfile = v[0] == "casual" ? Autoplay::Profile::Casual : Autoplay::Profile::Expert;
             return std::string();
         }},
        {"--record", "FILE", "with --play: record the game to replay it exactly",
         [](Options& o, V v) { return needText("--record", "a file", o.record = v[0]); }},
        {"--replay", "FILE", "play a recorded game back headless and check its end",
         [](Options& o, V v) { return needText("--replay", "a file", o.replay = v[0]); }},
        {"--level-report", "N", "N autoplayed games of every level on the CPUs it may use; CSV",
         [](Options& o, V v) {
             if (wholeNumberIn(v[0], 1, 100000, o.levelReport)) return std::string();
             return "--level-report needs a number of games from 1 to 100000, not '" + v[0] + "'";
         }},
        {"--density", "1|2|auto", "pictures at density 1, 2 or as the frame asks (default auto)",
         [](Options& o, V v) {
             if (v[0] == "auto") {
                 o.density = 0;
             } else if (v[0] == "1" || v[0] == "2") {
                 o.density = v[0][0] - '0';
             } else {
                 return "--density needs 1, 2 or auto, not '" + v[0] + "'";
             }
             return std::string();
         }},
        {"--no-host", "", "no built-in host: every host call takes its fallback", turnOn(&Options::noHost)},
        {"--resolve", "NAME...", "print where each name is found, then exit",
         [](Options& o, V v) {
             o.resolve.insert(o.resolve.end(), v.begin(), v.end());
             return std::string();
         }},
    };
    return table;
}

// Flags that the desktop Java host and ./run read before the game sees the rest. Listed in
// the help so that one text describes every way of starting the game.
struct OuterFlag {
    const char* name;
    const char* values;
    const char* help;
};
const OuterFlag kJavaHostFlags[] = {
    {"--host-config", "FILE", "the host's answers (see docs/formats.md)"},
    {"--frames", "N", "stop after N frames"},
    {"--host-selftest", "", "make every host call and callback once; check"},
};
const OuterFlag kRunScriptFlags[] = {
    {"--java", "", "start under the desktop Java host (first flag)"},
    {"--install", "[PREFIX]", "install the game under PREFIX (/usr/local)"},
    {"--uninstall", "[PREFIX]", "remove what --install put under PREFIX"},
};

const char* kUsage = "usage: fruitgame [FLAG]...   (fruitgame --help lists the flags)\n";

std::string helpText() {
    std::ostringstream out;
    size_t width = 0;
    auto measure = [&](const char* name, const char* values) {
        width = std::max(width, std::string(name).size() + (*values ? std::string(values).size() + 1 : 0));
    };
    for (const Flag& f : flags()) measure(f.name, f.values);
    for (const OuterFlag& f : kJavaHostFlags) measure(f.name, f.values);
    for (const OuterFlag& f : kRunScriptFlags) measure(f.name, f.values);
    auto line = [&](const char* name, const char* values, const char* help) {
        std::string head = std::string(name) + (*values ? std::string(" ") + values : "");
        out << "  " << head << std::string(width + 2 - head.size(), ' ') << help << "\n";
    };
    out << "usage: fruitgame [FLAG]...\n"
           "Fruit Slice: swipe across the screen to slice the fruit. Without flags the game\n"
           "opens in a window (F11 or Alt+Enter: full screen; Escape: back).\n\n";
    for (const Flag& f : flags()) line(f.name, f.values, f.help);
    out << "\nUnder the desktop Java host (./run --java [FLAG]...), also:\n";
    for (const OuterFlag& f : kJavaHostFlags) line(f.name, f.values, f.help);
    out << "\n./run [FLAG]... builds the game and starts it with these flags; it also takes:\n";
    for (const OuterFlag& f : kRunScriptFlags) line(f.name, f.values, f.help);
    out << "\nThe player's progress is kept in $XDG_DATA_HOME/fruitgame/settings.json (else\n"
           "~/.local/share/fruitgame); give trial runs their own --save-dir DIR.\n\n"
           "Exit status: 0 done; 1 the game could not run or a check failed (no display,\n"
           "no content, a name not found, a screenshot not saved); 2 a bad command line or\n"
           "script; 3 another copy of the game is running with the same save folder.\n";
    return out.str();
}

// How many values a flag takes: a word each; a last word ending in "..." is one or more (-1).
int valueCount(const char* values) {
    std::istringstream words(values);
    int n = 0;
    for (std::string w; words >> w; ++n) {
        if (w.ends_with("...")) return -1;
    }
    return n;
}

// A running script: commands run in order; waits and swipes span frames of game time.
struct ScriptRun {
    std::vector<ScriptCommand> commands;
    size_t next = 0;
    double waitLeft = 0;
    // A swipe in progress.
    bool swiping = false;
    ScriptCommand swipe{};
    double swipeTime = 0;
    // A tap releases on the frame after its press.
    bool tapPending = false;
    eng::Vec2 tapAt;
    // A waitfor in progress: its command, the time it has left, and how long the node has
    // kept the box it has.
    bool waiting = false;
    ScriptCommand waitFor{};
    double waitForLeft = 0;
    double stillFor = 0;
    std::optional<eng::Rect> lastBox;
    // Repeated screenshots: every `every` frames (0: none), named after this.
    int every = 0;
    std::string everyName;
    bool botHeld = false;  // by `autoplay off`
    bool finished() const { return next >= commands.size() && !swiping && !tapPending && waitLeft <= 0 && !waiting; }
};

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
    int status = 0;
    std::string endReason;     // why the run stopped, for its last log line
    bool interrupted = false;  // by SIGINT or SIGTERM
};

std::unique_ptr<Runner> runner;

bool saveShot(const std::string& path) {
    bool ok = runner->headless ? runner->headless->saveScreenshot(path) : runner->window->saveScreenshot(path);
    if (ok) eng::log::debugf("runner", "screenshot %s", path.c_str());
    return ok;
}

// The first node in the shown part of the tree that has one of the names and its centre on
// the screen (a dialog's pages can all be shown, those slid aside off the screen).
eng::Node* shownOnScreen(eng::Node* n, const std::vector<std::string>& names, const eng::Rect& screen) {
    if (!n || !n->visible()) return nullptr;
    if (std::find(names.begin(), names.end(), n->name()) != names.end() &&
        screen.contains(n->toWorld({n->size().width / 2, n->size().height / 2}))) {
        return n;
    }
    for (eng::Node* child : n->children()) {
        if (eng::Node* found = shownOnScreen(child, names, screen)) return found;
    }
    return nullptr;
}

eng::Node* waitedForNode(const ScriptCommand& c) {
    const eng::Size screen = eng::visibleSize();
    return shownOnScreen(eng::Director::get().runningScene(), c.names, {0.f, 0.f, screen.width, screen.height});
}

// One frame of a waitfor; true once the node is there and still. A node that never comes
// fails the run and ends the script: what follows was written for that screen.
bool waitForStep(ScriptRun& s, float dt) {
    eng::Director& d = eng::Director::get();
    eng::Node* n = d.inTransition() ? nullptr : waitedForNode(s.waitFor);
    if (n) {
        const eng::Rect box = n->worldTransform().applyToRect(eng::Rect(0.f, 0.f, n->size().width, n->size().height));
        if (s.lastBox && *s.lastBox == box) {
            s.stillFor += dt;
        } else {
            s.stillFor = 0;
            s.lastBox = box;
        }
        if (s.stillFor + 1e-6 >= kWaitForStillSeconds) {
            s.waiting = false;
            return true;
        }
    } else {
        s.lastBox.reset();
        s.stillFor = 0;
    }
    s.waitForLeft -= dt;
    if (s.waitForLeft > 1e-6) return false;
    std::fprintf(stderr, "fruitgame: script line %d: no %s was shown within %g s; the script stops here\n",
                 s.waitFor.line, s.waitFor.text.c_str(), double(s.waitFor.seconds));
    runner->status = 1;
    s.waiting = false;
    s.next = s.commands.size();
    return false;
}

// Advances the script by one frame of `dt` seconds; runs commands until one takes time.
void stepScript(float dt) {
    ScriptRun& s = runner->script;
    eng::Director& d = eng::Director::get();
    auto& in = d.input();
    // The frame the last step drew, before this frame's touches.
    if (s.every > 0 && d.frames() > 0 && d.frames() % unsigned(s.every) == 0) {
        if (!saveShot(shotFileName(s.everyName, d.frames()))) runner->status = 1;
    }
    if (s.tapPending) {
        in.touchEnded(0, s.tapAt);
        s.tapPending = false;
        return;
    }
    if (s.swiping) {
        s.swipeTime += dt;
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
        if (s.waitLeft > 1e-6) return;
        s.waitLeft = 0;
    }
    if (s.waiting && !waitForStep(s, dt)) return;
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
                    eng::Node* n = UIUtils::seekShownNodeByName(eng::Director::get().runningScene(), c.text);
                    if (!n) {
                        eng::log::debugf("runner", "script line %d: no visible node named %s", c.line, c.text.c_str());
                        runner->status = 1;
                        break;
                    }
                    p = n->toWorld({n->size().width / 2, n->size().height / 2});
                }
                in.touchBegan(0, p);
                s.tapPending = true;
                s.tapAt = p;
                return;
            }
            case ScriptCommand::Kind::Swipe:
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
                if (!saveShot(shotFileName(c.text, d.frames()))) runner->status = 1;
                break;
            case ScriptCommand::Kind::Screenshots:
                s.every = c.frames;
                s.everyName = c.text;
                break;
            case ScriptCommand::Kind::Autoplay:
                s.botHeld = !c.on;
                break;
            case ScriptCommand::Kind::WaitFor:
                s.waiting = true;
                s.waitFor = c;
                s.waitForLeft = c.seconds;
                s.stillFor = 0;
                s.lastBox.reset();
                if (!waitForStep(s, dt)) return;
                break;
        }
    }
}

// Where the content is when no --asset-root is given: beside the executable in a build
// tree, or where an install put it (the same path relative to the executable whatever the
// prefix). Empty when neither exists; `tried` lists the places.
std::string defaultAssetRoot(std::string& tried) {
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    for (const std::string& place : {base + "assets", base + FRUIT_INSTALLED_ASSET_ROOT}) {
        std::error_code ec;
        if (fs::is_directory(place, ec)) return fs::path(place).lexically_normal().string();
        tried += (tried.empty() ? "" : " and ") + place;
    }
    return "";
}

// The command the player typed, for hints: ./run says so through FRUIT_COMMAND_NAME.
std::string commandName() {
    const char* name = std::getenv("FRUIT_COMMAND_NAME");
    return name && *name ? name : "fruitgame";
}

// Files every asset root holds: the first screens' layouts.
const char* const kContentMarks[] = {"res/LoadingLayer.csb", "res/MainScene.csb"};

// Why `root` cannot be the asset root ("" when it can).
std::string assetRootProblem(const std::string& root) {
    std::error_code ec;
    if (!fs::exists(root, ec)) return "the asset root " + root + " does not exist";
    if (!fs::is_directory(root, ec)) return "the asset root " + root + " is not a folder";
    for (const char* mark : kContentMarks) {
        if (!eng::folderSource(root)->has(mark)) {
            return "the asset root " + root + " holds none of the game's content (no " + mark +
                   "); give the folder the build made, <build>/assets";
        }
    }
    return "";
}

// The content of an asset pack as the game's source, or null and why not.
std::shared_ptr<eng::AssetSource> loadPack(const std::string& file, std::string& why) {
    std::error_code ec;
    std::vector<uint8_t> bytes;
    if (fs::is_directory(file, ec) || !eng::FileSystem::readRW(SDL_RWFromFile(file.c_str(), "rb"), bytes)) {
        why = "cannot read the asset pack " + file;
        return nullptr;
    }
    std::string error;
    std::shared_ptr<eng::AssetSource> source = eng::packSource(bytes, file, error);
    if (!source) {
        why = "the asset pack " + file + " is refused: " + error;
        return nullptr;
    }
    for (const char* mark : kContentMarks) {
        if (!source->has(mark)) {
            why = "the asset pack " + file + " holds none of the game's content (no " + std::string(mark) + ")";
            return nullptr;
        }
    }
    return source;
}

// A script's text; false (and why) when it cannot be read.
bool readScript(const std::string& path, std::string& text, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        why = "the script " + path + " is a folder, not a file";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    std::stringstream buffer;
    if (f) buffer << f.rdbuf();
    if (!f || f.bad()) {
        why = "cannot read script " + path;
        return false;
    }
    text = buffer.str();
    return true;
}

}  // namespace

int runnerStart(const std::vector<std::string>& args, bool& done, RunnerHost host) {
    done = false;
    installSignalPolicy(!host.javaHost);
    runner = std::make_unique<Runner>();
    Options& o = runner->opt;
    // A bad command line: status 2, with the usage.
    auto bad = [&](const std::string& why) {
        std::fprintf(stderr, "fruitgame: %s\n%s", why.c_str(), kUsage);
        done = true;
        return 2;
    };
    // The game cannot run here: status 1.
    auto cannot = [&](const std::string& why) {
        std::fprintf(stderr, "fruitgame: %s\n", why.c_str());
        done = true;
        return 1;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i] == "-h" ? "--help" : args[i];
        auto flag = std::find_if(flags().begin(), flags().end(), [&](const Flag& f) { return a == f.name; });
        if (flag == flags().end()) {
            for (const OuterFlag& f : kJavaHostFlags) {
                if (a == f.name) return bad(a + " is a flag of the desktop Java host: ./run --java ... " + a);
            }
            for (const OuterFlag& f : kRunScriptFlags) {
                if (a == f.name) return bad(a + " is a flag of ./run, given first: ./run " + a);
            }
            return bad("unknown argument '" + a + "'");
        }
        // A value never starts with "--": "--save-dir --headless" lacks its folder.
        auto isValue = [&](size_t at) { return at < args.size() && args[at].rfind("--", 0) != 0; };
        std::vector<std::string> values;
        const int count = valueCount(flag->values);
        if (count < 0) {
            while (isValue(i + 1)) values.push_back(args[++i]);
            if (values.empty()) return bad(a + " needs at least one value: " + a + " " + flag->values);
        } else {
            for (int k = 0; k < count; ++k) {
                if (!isValue(i + 1)) return bad(a + " needs a value: " + a + " " + flag->values);
                values.push_back(args[++i]);
            }
        }
        if (std::string why = flag->set(o, values); !why.empty()) return bad(why);
    }
    if (o.quiet) eng::log::setQuiet(true);
    if (o.help) {
        std::fputs(helpText().c_str(), stdout);
        std::fflush(stdout);
        done = true;
        return 0;
    }
    if (o.version) {
        std::printf("fruitgame %s\n", FRUIT_VERSION);
        std::fflush(stdout);
        done = true;
        return 0;
    }
    if (o.levelGoals) {
        done = true;
        return printLevelGoals(o.levelGoals->first, o.levelGoals->second);
    }
    if (!o.replay.empty()) {
        if (o.playChapter || o.seed || !o.script.empty() || o.autoplay || !o.record.empty() || !o.saveDir.empty() ||
            !o.layout.empty() || o.seconds >= 0 || !o.resolve.empty() || o.levelReport) {
            return bad(
                "--replay plays the recorded game as it was: no --play, --seed, --script, --autoplay, "
                "--record, --save-dir, --layout, --seconds, --resolve or --level-report with it");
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
    if (o.autoplay && !o.playChapter && o.script.empty()) {
        return bad("--autoplay needs --play CHAPTER LEVEL, or a --script that opens a game");
    }
    if (!o.record.empty()) {
        if (!o.playChapter) return bad("--record needs --play CHAPTER LEVEL");
        // A recorded run fixes its seed for every reseed: the one given, or the clock's once.
        if (!o.seed) o.seed = unsigned(std::time(nullptr));
    }

    if (!o.script.empty()) {
        std::string text, why;
        if (!readScript(o.script, text, why)) return bad(why);
        ScriptParse parsed = parseScript(text);
        if (!parsed.ok()) return bad(o.script + ": " + parsed.error);
        runner->script.commands = std::move(parsed.commands);
        runner->hasScript = true;
    }

    // Without content nothing would show but a black window: stop before one opens.
    std::string assetRoot = o.assetRoot;
    std::shared_ptr<eng::AssetSource> pack;
    if (!o.assetPack.empty()) {
        // The report's workers start from a folder of their own; a pack has none to give.
        if (!o.assetRoot.empty() || o.levelReport)
            return bad("--asset-pack takes the place of --asset-root and cannot feed --level-report");
        std::string why;
        pack = loadPack(o.assetPack, why);
        if (!pack) return cannot(why);
    } else if (assetRoot.empty()) {
        std::string tried;
        assetRoot = defaultAssetRoot(tried);
        if (assetRoot.empty()) {
            return cannot("no asset root found (looked for " + tried +
                          "); build the game with ./run, or give --asset-root DIR");
        }
    }
    if (std::string why = pack ? std::string() : assetRootProblem(assetRoot); !why.empty()) return cannot(why);
    if (o.levelReport) {
        // Its workers are forked copies of this process; a copy of a running JVM cannot call
        // into Java.
        if (host.javaHost) {
            return bad(
                "--level-report runs its games in worker processes, which the Java host cannot fork: "
                "run it without --java (./run --level-report N)");
        }
        done = true;
        return runLevelReport(o.levelReport, assetRoot, stdout);
    }
    if (o.autoplay) runner->bot = std::make_unique<Autoplay>(Autoplay::Options{o.autoplayItems, o.autoplayProfile});

    // Under the Java host the VM's host class answers; otherwise the game's own host does,
    // unless the run asks for none (the phone's fallbacks, for tests of that path).
    if (!o.noHost && !host::jni::hasVm()) host::builtin::install();
    setFixedSeed(o.seed);
    if (pack) {
        eng::FileSystem::get().setSource(pack);
    } else {
        eng::FileSystem::get().setAssetRoot(assetRoot);
    }
    if (!o.saveDir.empty()) {
        eng::Store::get().setDirectory(o.saveDir);
    } else if (eng::Store::defaultDirectory().empty()) {
        // A session without HOME (a service, a bare container): the home the password
        // database gives, under the same XDG rule.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            const std::string dir = eng::Store::directoryFor(std::getenv("XDG_DATA_HOME"), pw->pw_dir);
            if (!dir.empty()) eng::Store::get().setDirectory(dir);
        }
    }
    // One copy of the game owns a save folder: a second one would write its own memory over
    // the first one's progress. (A replay keeps its store in a folder of its own.)
    if (!runner->replay && eng::Store::get().lockedByAnotherCopy()) {
        const std::string why = "another copy of the game is already running with the save folder '" +
                                eng::Store::get().directory() +
                                "'.\nOnly one copy at a time can keep the progress there: close the other one "
                                "first, or give this one its own --save-dir DIR.";
        // A player who started the game from a menu sees no stderr: a window says it too.
        if (!o.headless && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fruit Slice", why.c_str(), nullptr) != 0) {
                eng::log::debug("runner", std::string("no message box: ") + SDL_GetError());
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        std::fprintf(stderr, "fruitgame: %s\n", why.c_str());
        done = true;
        return kFolderInUseStatus;
    }

    bool headless = o.headless || !o.resolve.empty();
    if (headless) {
        // At density 2 the frame is twice the design size, so a screenshot holds the
        // density-2 pixels one to one (at 800 x 480 they would be scaled down again).
        const int scale = o.density == 2 ? 2 : 1;
        runner->headless = std::make_unique<eng::HeadlessDriver>(800 * scale, 480 * scale);
    } else {
        runner->window = std::make_unique<eng::WindowDriver>("Fruit Slice");
        if (runner->window->noDisplay()) {
            const bool unset = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
            return cannot("there is no display to open a window on (" +
                          (unset ? std::string("DISPLAY and WAYLAND_DISPLAY are not set") : runner->window->failure()) +
                          ").\nTo run without a window, add --headless, for example:\n  " + commandName() +
                          " --headless --seconds 5 --screenshot shot.png");
        }
        if (!runner->window->ok()) {
            return cannot("no window could be opened (" + runner->window->failure() + "); try --headless");
        }
        // A recorded window run completes its loads as a stepped one does, frame for frame.
        if (!o.record.empty()) eng::TextureCache::get().setCompletionBudget(0);
    }

    // The pictures' density follows the frame (a full-screen window on a large display
    // draws the density-2 set) unless the command line holds one.
    eng::Director::get().setDensityMode(o.density);
    LoadScene::playAfterLoading(o.playChapter, o.playLevel);
    if (runner->replay && !runner->replay->prepare()) {
        done = true;
        return 1;
    }
    if (!o.record.empty()) {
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
                std::printf("%s -> %s\n", name.c_str(), fs::path(path).lexically_normal().c_str());
            }
        }
        done = true;
        runner->status = missing ? 1 : 0;
        return runner->status;
    }

    if (headless && o.seconds < 0 && !runner->hasScript && !runner->replay && !runner->bot && o.layout.empty()) {
        std::fputs(
            "fruitgame: a headless run with neither --seconds nor --script runs until it is interrupted "
            "(Ctrl-C or SIGTERM end it with its screenshot and dump)\n",
            stderr);
    }
    if (!o.layout.empty()) {
        eng::Scene* scene = eng::Scene::create();
        eng::Node* root = eng::loadLayout(o.layout);
        if (!root) {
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

bool runnerFrame() {
    if (!runner) return false;
    Runner& r = *runner;
    eng::Director& d = eng::Director::get();
    auto stop = [&r](const char* why) {
        if (r.endReason.empty()) r.endReason = why;
        return false;
    };
    // The game ended itself (the main menu's quit, the host's "end the application").
    if (d.ended()) return stop("the game ended");
    if (const int sig = interruptSignal()) {
        eng::log::debugf("runner", "%s received", signalName(sig));
        r.interrupted = true;
        return stop(sig == SIGINT ? "interrupted by SIGINT" : "interrupted by SIGTERM");
    }
    float dt = d.frameInterval();
    if (r.replay && !r.replay->nextStep(dt)) return stop("replay done");
    if (r.hasScript) stepScript(dt);
    if (r.bot && !r.script.botHeld) r.bot->frame();
    if (r.headless) {
        // A quit event (the desktop's, or one a test pushes): with no window nobody else reads it.
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_QUIT)) {
            SDL_FlushEvent(SDL_QUIT);
            eng::log::debug("runner", "quit requested");
            return stop("quit requested");
        }
        r.headless->step(dt);
        r.elapsed += dt;
    } else {
        // A recorded run gets its sheets at the same step as a headless one.
        if (r.recorder) eng::TextureCache::get().waitForDecodes();
        const bool open = r.window->frame();
        r.elapsed = d.totalTime();
        if (!open && !d.ended()) return stop("window closed");
    }
    if (r.recorder) r.recorder->afterFrame();
    if (d.ended()) return stop("the game ended");
    if (r.opt.seconds >= 0 && r.elapsed + 1e-9 >= r.opt.seconds) return stop("time up");
    if (r.hasScript && r.script.finished() && r.opt.seconds < 0) return stop("script done");
    if (r.bot && r.bot->done() && r.opt.seconds < 0 && !r.hasScript) return stop("the bot is done");
    // A layout alone is a still picture: shown once, it is done.
    if (r.headless && !r.opt.layout.empty() && r.opt.seconds < 0 && !r.hasScript) return stop("layout shown");
    return true;
}

int runnerFinish() {
    if (!runner) return 0;
    int status = runner->status;
    if (runner->recorder && !runner->recorder->finish()) status = 1;
    if (runner->replay && runner->interrupted) {
        std::printf("replay: stopped before its end\n");
        status = 1;
    } else if (runner->replay) {
        status = std::max(status, runner->replay->finish());
    }
    if (!runner->opt.screenshot.empty() && (runner->headless || runner->window)) {
        if (!saveShot(runner->opt.screenshot)) status = 1;
    }
    if (runner->opt.dumpStore) std::fputs(eng::Store::get().dump().c_str(), stdout);
    // A host that ends the process at once (the Java host after a signal) loses nothing.
    std::fflush(stdout);
    eng::log::debugf("runner", "run ended (%s) after %.2f s of game time",
                     runner->endReason.empty() ? "stopped by the host" : runner->endReason.c_str(), runner->elapsed);
    eng::Director::get().reset();
    host::builtin::uninstall();
    runner.reset();
    return status;
}

}  // namespace app
