// The monkey: a seeded stream of random touches, taps on whatever button is on screen,
// swipes, back keys, trips to the background and host callbacks with odd values, over every
// screen and dialog of the game, the game scene included, with the game restarted whenever
// it ends itself. After every event it checks what must always hold:
//
//   - no item count is ever negative (the store's, the state's, the game scene's copies);
//   - what the store holds equals what the game state says, and the file on disk equals the
//     store (read back every so often);
//   - exactly one scene runs, and every node with activity belongs to it (none left over
//     from a scene that is gone) unless a fade is under way;
//   - no touch reaches a node beneath an open dialog;
//   - the game never gets stuck: within kStuckSeconds of game time (longer than the 1 s
//     fades) either a game runs (not paused, taking slices) or something changes that a
//     player can see or keep: the running scene, a fade, an open dialog or what it shows,
//     isPaused, the store. When that time passes with none of it, and 1.5 s more bring none
//     either, every button on screen is tapped in turn; if no tap changes any of them (a
//     button's press feel does not count), the screen is stuck: a failure with the seed and
//     the event.
//
// Now and then the process is "killed" and launched again over the same save folder, so the
// game state is read back from the file as a new launch reads it.
//
// Crashes, sanitizer reports and leaks end the run with their own report (run it in the
// sanitized build). Usage: monkey [--events N] [--seed S] [--quiet]; the status is 0 when
// every check held, 1 otherwise. scripts/monkey.sh runs long streams.
#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/GameApplication.h"
#include "engine/application.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/scene.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "host/HostCallbacks.h"
#include "state/GameManager.h"
#include "support_game/fake_host.h"
#include "support_game/game_files.h"
#include "ui/AboutLayer.h"
#include "ui/FreeGift.h"
#include "ui/Toast.h"

namespace fs = std::filesystem;
using eng::Node;
using eng::Vec2;

namespace {

constexpr float kDt = 1.f / 60.f;

struct Failure {
    long event;
    std::string what;
};

class Monkey {
public:
    Monkey(unsigned seed, bool quiet) : rng_(seed), seed_(seed), quiet_(quiet) {
        saveDir_ = fs::temp_directory_path() / ("fruit-monkey-" + std::to_string(::getpid()));
        fs::remove_all(saveDir_);
        fs::create_directories(saveDir_);
        eng::Store::get().setDirectory(saveDir_.string());
        eng::log::setQuiet(true);
        eng::log::setSink([](std::string_view, std::string_view) {});
        host_ = std::make_unique<testing_support::FakeHost>();
        host_->declareAll();
        launch();
    }
    ~Monkey() {
        eng::Director::get().reset();
        driver_.reset();
        eng::TextureCache::get().waitForDecodes();
        eng::TextureCache::get().runCompletions();
        host_.reset();
        std::error_code ec;
        fs::remove_all(saveDir_, ec);
    }

    void run(long events) {
        for (event_ = 0; event_ < events && failures_.size() < 20; ++event_) {
            if (eng::Director::get().ended()) launch();  // the game ended itself: start it again
            oneEvent();
            check();
            // A long stream says how far it got, so a run cut short still has its figures.
            if ((event_ + 1) % 100000 == 0) {
                std::fprintf(stderr, "monkey: seed %u: %ld events, %zu failed checks so far\n", seed_, event_ + 1,
                             failures_.size());
            }
        }
    }

    const std::vector<Failure>& failures() const { return failures_; }
    long launches() const { return launches_; }
    long gameFrames() const { return gameFrames_; }
    long taps() const { return taps_; }
    std::string chaptersPlayed() const {
        std::string out;
        for (int c = 1; c <= 3; ++c) {
            if (chaptersPlayed_ & (1 << c)) out += (out.empty() ? "" : ",") + std::to_string(c);
        }
        return out.empty() ? "none" : out;
    }

private:
    // A launch as the platform makes one: a fresh process state over the same save folder,
    // with a host that answers its own way this time.
    void launch() {
        ++launches_;
        eng::Director::get().reset();
        driver_.reset();
        driver_ = std::make_unique<eng::HeadlessDriver>();
        testing_support::useGameFiles();
        GameManager::resetForTests();
        GameScene::mustPauseGame = false;
        FreeGift::jlwp = false;
        host_->set("getGGAD", pick({0, 1, 2, 4, -3}));
        host_->set("getSdkKind", pick({0, 1, 2, 3, 9}));
        host_->set("isTesselGameCenter", pick({0, 1}));
        host_->set("hasMore", pick({0, 1}));
        host_->set("getUmNumber", pick({1, 2}));
        host_->set("getAdFreeTimeLimit", pick({0, 1, 5, -1}));
        host_->set("getAndroidRandom", pick({0, 1, 2, -1, 77}));
        app::startGameApplication();
        steps(70);  // through the loading screen
    }

    int pick(std::initializer_list<int> values) {
        std::uniform_int_distribution<size_t> d(0, values.size() - 1);
        return *(values.begin() + d(rng_));
    }
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // A point on the screen: the design area, which the host's resize can make taller.
    Vec2 anywhere() {
        const eng::Size vis = eng::Director::get().visibleSize();
        return {float(uniform(0, int(vis.width) - 1)), float(uniform(0, int(vis.height) - 1))};
    }
    void steps(int n) {
        for (int i = 0; i < n && !eng::Director::get().ended(); ++i) {
            driver_->step(kDt);
            sinceProgress_ += kDt;
            if (auto* game = dynamic_cast<GameScene*>(screen())) {
                ++gameFrames_;
                chaptersPlayed_ |= 1 << std::clamp(game->bigLevelId, 0, 3);
            }
        }
    }

    Node* screen() const {
        eng::Scene* s = eng::Director::get().runningScene();
        return s && !s->children().empty() ? s->children().front() : nullptr;
    }

    // Every button a finger could press now: shown, enabled, its centre on the screen (a help
    // page slid out of view keeps its buttons, but no finger reaches them).
    void pressable(Node* n, std::vector<Node*>& out) const {
        if (!n || !n->visible()) return;
        const eng::Size vis = eng::Director::get().visibleSize();
        const Vec2 at = n->toWorld({n->size().width / 2, n->size().height / 2});
        const bool onScreen = at.x >= 0 && at.y >= 0 && at.x < vis.width && at.y < vis.height;
        if (auto* b = dynamic_cast<eng::Button*>(n);
            b && onScreen && b->touchEnabled() && b->enabled() && b->size().width < 799) {
            out.push_back(n);
        }
        if (auto* m = dynamic_cast<eng::MenuImageItem*>(n); m && onScreen && m->enabled()) out.push_back(n);
        for (Node* c : n->children()) pressable(c, out);
    }

    void touchDown(Vec2 at) {
        eng::InputDispatcher& in = eng::Director::get().input();
        const std::vector<Node*> dialogs = openDialogs();
        in.touchBegan(0, at);
        if (!dialogs.empty()) {
            for (Node* claimant : in.claimantsOf(0)) {
                if (!insideAny(claimant, dialogs)) {
                    fail("a touch at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ") reached '" +
                         claimant->name() + "' beneath an open dialog ('" + dialogs.back()->name() + "')");
                }
            }
        }
    }

    void oneEvent() {
        eng::InputDispatcher& in = eng::Director::get().input();
        const int roll = uniform(0, 99);
        if (roll < 35) {  // tap a button on screen
            std::vector<Node*> buttons;
            pressable(eng::Director::get().runningScene(), buttons);
            if (buttons.empty()) return steps(1);
            Node* b = buttons[size_t(uniform(0, int(buttons.size()) - 1))];
            const Vec2 at = b->toWorld({b->size().width / 2, b->size().height / 2});
            ++taps_;
            touchDown(at);
            steps(uniform(1, 3));
            in.touchEnded(0, at);
            steps(1);
        } else if (roll < 50) {  // a tap anywhere
            const Vec2 at = anywhere();
            touchDown(at);
            steps(1);
            in.touchEnded(0, at);
            steps(1);
        } else if (roll < 65) {  // a swipe, maybe never lifted, maybe dragged off a button
            Vec2 at = anywhere();
            touchDown(at);
            const int moves = uniform(1, 40);
            for (int i = 0; i < moves; ++i) {
                at = at + Vec2(float(uniform(-60, 60)), float(uniform(-60, 60)));
                in.touchMoved(0, at);
                steps(1);
            }
            if (uniform(0, 9) > 0) in.touchEnded(0, at);
        } else if (roll < 70) {  // the back key
            in.keyPressed(eng::Key::Back);
            in.keyReleased(eng::Key::Back);
            steps(1);
        } else if (roll < 73) {  // to the background and back
            eng::Application* app = eng::Application::current();
            app->didEnterBackground();
            steps(uniform(1, 30));
            app->willEnterForeground();
            steps(1);
        } else if (roll < 83) {  // a host callback, at an odd moment, with odd values
            hostCallback();
            steps(uniform(0, 3));
        } else if (roll < 84) {  // the process is killed and started again
            launch();
        } else {  // time passes
            steps(uniform(1, 150));
        }
    }

    void hostCallback() {
        const int odd[] = {0, 1, 2, 3, -1, 7, 9, 101, 99, 1000000, -1000000, 2147483647, -2147483647};
        auto any = [&] { return odd[uniform(0, int(std::size(odd)) - 1)]; };
        switch (uniform(0, 7)) {
            case 0:
                host::onFreeGift(any());
                break;
            case 1:
                host::onFreepayresult(uniform(-1, 3), any());
                break;
            case 2:
                host::onGetFreePayResultById(uniform(-2, 11));
                break;
            case 3:
                host::onReSize(uniform(-1, 3));
                break;
            case 4:
                host::onFreeAdDouble();
                break;
            case 5:
                host::onPauseGameSad();
                break;
            case 6:
                host::onGetTesselGameCenterAward();
                break;
            default:
                host::onExitGameWithAd();
                break;
        }
    }

    // Dialogs open now, bottom first: code-made ones and the layouts' dialog backings.
    std::vector<Node*> openDialogs() const {
        std::vector<Node*> out;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (!n || !n->visible()) return;
            const std::string& name = n->name();
            const bool dialog = dynamic_cast<FreeGift*>(n) || dynamic_cast<AboutLayer*>(n) || dynamic_cast<Toast*>(n) ||
                                name == "ExitBg" || name == "LoginBg" || name == "GameDialogLayer" ||
                                name == "HelpPages" || name == "TeachLayer";
            if (dialog) out.push_back(n);
            for (Node* c : n->childrenInDrawOrder()) walk(c);
        };
        walk(eng::Director::get().runningScene());
        return out;
    }
    static bool insideAny(const Node* n, const std::vector<Node*>& roots) {
        for (; n; n = n->parent()) {
            for (Node* r : roots) {
                if (n == r) return true;
            }
        }
        return false;
    }

    void check() {
        GameManager* gm = GameManager::getInstance();
        eng::Store& store = eng::Store::get();
        // Counts.
        for (auto [key, count] : {std::pair{"shalouNum", gm->getShalouNum()},
                                  {"xgsyNum", gm->getXgsyNum()},
                                  {"fuhuoNum", gm->getFuhuoNum()}}) {
            if (count < 0) fail(std::string(key) + " is " + std::to_string(count) + " in the game state");
            if (store.intValue(key, 0) < 0) fail(std::string(key) + " is negative in the store");
        }
        if (auto* game = dynamic_cast<GameScene*>(screen())) {
            if (game->shalouNum < 0 || game->xgsyNum < 0 || game->fuhuoNum < 0) fail("a game scene count is negative");
        }
        // The store and the state agree.
        auto sameBool = [&](const char* key, bool state, bool fallback) {
            if (store.boolValue(key, fallback) != state) fail(std::string("the store and the state differ on ") + key);
        };
        auto sameInt = [&](const char* key, int state, int fallback) {
            if (store.intValue(key, fallback) != state) {
                fail(std::string("the store and the state differ on ") + key + ": " +
                     std::to_string(store.intValue(key, fallback)) + " / " + std::to_string(state));
            }
        };
        sameBool("isHaveMusic", gm->getIsHaveMusic(), true);
        sameBool("isHaveEquip1", gm->getIsHaveEquip1(), false);
        sameBool("isHaveEquip2", gm->getIsHaveEquip2(), false);
        sameBool("isFirstGame", gm->getIsFirstGame(), true);
        sameBool("isFirstLevel_1", gm->getIsFirstLevel_1(), true);
        sameBool("isFirstLevel_2", gm->getIsFirstLevel_2(), true);
        sameInt("haveEquipId", gm->getHaveEquipId(), 0);
        sameInt("shalouNum", gm->getShalouNum(), 1);
        sameInt("xgsyNum", gm->getXgsyNum(), 1);
        sameInt("fuhuoNum", gm->getFuhuoNum(), 0);
        if (event_ % 50 == 0 && store.writable()) {
            // A batch written in the background counts once it is acknowledged.
            store.waitForWrites();
            eng::Store disk(saveDir_.string());
            if (disk.dump() != store.dump()) fail("the file on disk differs from the store");
        }
        // One scene, and no activity left from another.
        eng::Director& d = eng::Director::get();
        eng::Scene* running = d.runningScene();
        if (!d.ended()) {
            if (!running || !running->isRunning()) {
                fail("no scene is running");
            } else if (!d.inTransition()) {
                for (Node* n : d.scheduler().activeNodes()) {
                    const Node* root = n;
                    while (root->parent()) root = root->parent();
                    if (root != running) fail("a node with activity belongs to no running scene");
                }
            }
        }
        checkLiveness();
    }

    // What a player can see change or keep, without a button's press feel (its scale).
    struct Signature {
        const void* scene = nullptr;
        bool fading = false, ended = false;
        int paused = -1;                                  // the game scene's isPaused; -1 for another screen
        std::vector<std::pair<const Node*, Vec2>> shown;  // open dialogs and their shown parts, where they are
        std::string store;
        bool operator==(const Signature&) const = default;
    };
    Signature signature() const {
        eng::Director& d = eng::Director::get();
        Signature sig;
        sig.scene = d.runningScene();
        sig.fading = d.inTransition();
        sig.ended = d.ended();
        if (auto* game = dynamic_cast<GameScene*>(screen())) sig.paused = game->isPaused ? 1 : 0;
        for (Node* dialog : openDialogs()) {
            sig.shown.emplace_back(dialog, dialog->position());
            for (Node* c : dialog->children()) {
                if (c->visible()) sig.shown.emplace_back(c, c->position());
            }
        }
        sig.store = eng::Store::get().dump();
        return sig;
    }
    // A game runs and takes slices.
    bool gameRuns() const {
        auto* game = dynamic_cast<GameScene*>(screen());
        return game && GameScene::isInGame && !game->isPaused && !eng::Director::get().inTransition();
    }

    static std::string className(const Node& n) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(n).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && name ? name : typeid(n).name();
        std::free(name);
        return out;
    }

    void checkLiveness() {
        // The host's resize to a design of 800 x 240 puts the upper half of every 800 x 480
        // screen out of sight, the close buttons of some dialogs with it: the host asked for
        // that, so the bound holds on the whole design area only.
        const eng::Size vis = eng::Director::get().visibleSize();
        if (gameRuns() || eng::Director::get().ended() || vis.width < 800.f || vis.height < 480.f) {
            sinceProgress_ = 0.f;
            return;
        }
        Signature now = signature();
        if (!(now == lastSeen_)) {
            lastSeen_ = std::move(now);
            sinceProgress_ = 0.f;
            return;
        }
        if (sinceProgress_ < kStuckSeconds) return;
        // Long enough with nothing moving. Something may be under way that needs no tap (a
        // scene replaced after its leave animation): first give it the time a tap would get.
        const float waited = sinceProgress_;
        auto changesWithin = [&](const Signature& before) {
            for (int i = 0; i < kProbeFrames; ++i) {
                if (gameRuns() || !(signature() == before)) {
                    lastSeen_ = signature();
                    sinceProgress_ = 0.f;
                    return true;
                }
                steps(1);
            }
            return false;
        };
        if (changesWithin(lastSeen_)) return;
        // Does any button on screen still do something?
        std::vector<const Node*> tried;
        for (;;) {
            std::vector<Node*> buttons, untried;
            pressable(eng::Director::get().runningScene(), buttons);
            for (Node* b : buttons) {
                if (std::find(tried.begin(), tried.end(), b) == tried.end()) untried.push_back(b);
            }
            if (untried.empty()) break;
            Node* b = untried[size_t(uniform(0, int(untried.size()) - 1))];
            tried.push_back(b);
            const Vec2 at = b->toWorld({b->size().width / 2, b->size().height / 2});
            const Signature before = signature();
            touchDown(at);
            steps(1);
            eng::Director::get().input().touchEnded(0, at);
            if (changesWithin(before)) return;
        }
        std::string shown;
        for (Node* d : openDialogs()) shown += (shown.empty() ? "" : ", ") + d->name();
        Node* s = screen();
        fail("stuck: for " + std::to_string(int(waited)) +
             " s of game time no game ran and nothing changed, and no tap on the " + std::to_string(tried.size()) +
             " buttons on screen changed the scene, a dialog, isPaused or the store (screen '" +
             (s ? s->name() : std::string("none")) + "' " + (s ? className(*s) : std::string()) +
             ", open dialogs: " + (shown.empty() ? "none" : shown) + ")");
        launch();  // a player would have to end the process
        lastSeen_ = signature();
        sinceProgress_ = 0.f;
    }

    void fail(const std::string& what) {
        if (!failures_.empty() && failures_.back().what == what) return;
        failures_.push_back({event_, what});
        if (!quiet_) std::fprintf(stderr, "monkey: seed %u, event %ld: %s\n", seed_, event_, what.c_str());
    }

    std::mt19937 rng_;
    unsigned seed_;
    bool quiet_;
    // Game time since a game last ran or something last changed; the signature then.
    static constexpr float kStuckSeconds = 3.f;
    static constexpr int kProbeFrames = 90;  // 1.5 s after a tap: a fade and the 0.1 s before it
    float sinceProgress_ = 0.f;
    Signature lastSeen_;
    fs::path saveDir_;
    std::unique_ptr<testing_support::FakeHost> host_;
    std::unique_ptr<eng::HeadlessDriver> driver_;
    std::vector<Failure> failures_;
    long event_ = 0;
    long launches_ = 0;
    long gameFrames_ = 0;
    long taps_ = 0;
    int chaptersPlayed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    long events = 2000;
    unsigned seed = 1;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--events" && i + 1 < argc) {
            events = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--seed" && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "usage: monkey [--events N] [--seed S] [--quiet]\n");
            return 2;
        }
    }
    int status = 0;
    {
        Monkey monkey(seed, quiet);
        monkey.run(events);
        std::printf(
            "monkey: %ld events, seed %u: %ld launches, %ld button taps, %ld game frames (chapters %s), %zu failed "
            "checks\n",
            events, seed, monkey.launches(), monkey.taps(), monkey.gameFrames(), monkey.chaptersPlayed().c_str(),
            monkey.failures().size());
        status = monkey.failures().empty() ? 0 : 1;
    }
    eng::Director::get().reset();
    return status;
}
