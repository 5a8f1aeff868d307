/*
 * Takes the calls that Java makes into the game and applies each as a small change of game state.
 * An exported native function hands deliver a lambda and up to two ints; deliver runs it at once
 * on the loop thread, or while no loop thread is set, and otherwise queues it in gHeld.
 * runHeldCallbacks later empties that queue on the loop thread.
 */
#include "host/HostCallbacks.h"

#include <jni.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/director.h"
#include "engine/log.h"
#include "game/GameScene.h"
#include "host/JniHelper.h"
#include "host/NumberLocale.h"
#include "state/GameManager.h"
#include "ui/FreeGift.h"

namespace host {
namespace {
constexpr const char* kLogChannel = "JniUtil";

// Carries a plain function pointer and two ints, so nothing captured has to stay alive. name is
// not copied, so it must outlive the queue; the exported functions pass string literals.
struct Held {
    const char* name;
    void (*effect)(int, int);
    int a, b;
};

std::atomic<bool> gHasLoop{false};
std::thread::id gLoopThread;  // written before gHasLoop is set
std::atomic<int> gOnLoop{0};  // with no loop thread known, any thread may count
std::atomic<int> gOffLoop{0};
std::mutex gHeldMutex;  // guards gHeld: the one place another thread may write
std::vector<Held> gHeld;
}  // namespace

void setLoopThread() {
    // The store to gHasLoop publishes this id: a thread that reads the flag as true also sees the
    // id written before it.
    gLoopThread = std::this_thread::get_id();
    gHasLoop = true;
}

// Callbacks still held are dropped here, not run.
void clearLoopThread() {
    gHasLoop = false;
    std::lock_guard lock(gHeldMutex);
    gHeld.clear();
}

void deliver(const char* name, void (*effect)(int, int), int a, int b) {
    if (!gHasLoop || std::this_thread::get_id() == gLoopThread) {
        ++gOnLoop;
        CNumbers numbers;
        effect(a, b);
        return;
    }
    ++gOffLoop;
    eng::log::debugf(kLogChannel, "callback %s arrived off the game-loop thread; held for the next frame", name);
    std::lock_guard lock(gHeldMutex);
    gHeld.push_back(Held{name, effect, a, b});
}

int runHeldCallbacks() {
    std::vector<Held> held;
    {
        std::lock_guard lock(gHeldMutex);
        // Swapping the queue out keeps the lock short, so another thread can queue a callback
        // without waiting for the effects. With two callbacks held and a third arriving during the
        // loop below, this call returns 2 and the third waits for the next call.
        held.swap(gHeld);
    }
    for (const Held& h : held) {
        // A held callback is counted twice over its life: in gOffLoop on arrival and in gOnLoop
        // here.
        ++gOnLoop;
        h.effect(h.a, h.b);
    }
    return int(held.size());
}

CallbackCounts callbackCounts() { return CallbackCounts{gOnLoop.load(), gOffLoop.load()}; }

void onFreeGift(int) {
    eng::log::debug(kLogChannel, "freeGift");
    FreeGift::jlwp = true;
}

void onFreepayresult(int kind, int count) {
    // The host's item numbers.
    static constexpr Item kItems[] = {Item::Shalou, Item::Fuhuo, Item::Xgsy};
    // Kind 1 awards Item::Fuhuo; a kind outside 0 to 2, such as 3 or -1, is ignored.
    if (kind >= 0 && kind < int(std::size(kItems))) GameManager::getInstance()->award(kItems[kind], count);
}

void onGetFreePayResultById(int id) { GameManager::getInstance()->getFreePayResultById(id); }

void onReSize(int mode) {
    eng::log::debug(kLogChannel, "reSize");
    eng::Director& d = eng::Director::get();
    // Setting the same frame size again makes the view recompute its geometry.
    d.setFrameSize(d.frameSize());
    // Also the size for a mode that is neither 1 nor 2.
    eng::Size design{800.f, 480.f};
    if (mode == 1) {
        eng::log::debug(kLogChannel, "reSize111");
        design = {800.f, 960.f};
    } else if (mode == 2) {
        eng::log::debug(kLogChannel, "reSize222");
        design = {800.f, 240.f};
    } else {
        eng::log::debug(kLogChannel, "reSize000");
    }
    d.setDesignResolution(design);  // exact fit, the director's only policy
}

void onFreeAdDouble() { GameManager::getInstance()->dealButton = GameManager::kDoublingGranted; }

void onPauseGameSad() { GameScene::mustPauseGame = true; }

void onGetTesselGameCenterAward() { GameManager::getInstance()->getTesselGameCenterAward(); }

void onExitGameWithAd() { eng::log::debug(kLogChannel, "exitGameWithAd"); }

}  // namespace host

// The native methods of the host class, under the JNI naming rule for FRUIT_HOST_CLASS.
extern "C" {

// A lambda without captures converts to the plain function pointer that deliver takes; arguments
// travel as a and b, with 0 for a slot that is not used.
JNIEXPORT void JNICALL HOST_NATIVE(freeGift)(JNIEnv*, jclass, jint ignored) {
    host::deliver(
        "freeGift", [](int a, int) { host::onFreeGift(a); }, ignored, 0);
}

JNIEXPORT void JNICALL HOST_NATIVE(freepayresult)(JNIEnv*, jclass, jint kind, jint count) {
    host::deliver(
        "freepayresult", [](int a, int b) { host::onFreepayresult(a, b); }, kind, count);
}

JNIEXPORT void JNICALL HOST_NATIVE(getFreePayResultById)(JNIEnv*, jclass, jint id) {
    host::deliver(
        "getFreePayResultById", [](int a, int) { host::onGetFreePayResultById(a); }, id, 0);
}

JNIEXPORT void JNICALL HOST_NATIVE(reSize)(JNIEnv*, jclass, jint mode) {
    host::deliver(
        "reSize", [](int a, int) { host::onReSize(a); }, mode, 0);
}

JNIEXPORT void JNICALL HOST_NATIVE(freeAdDouble)(JNIEnv*, jclass) {
    host::deliver(
        "freeAdDouble", [](int, int) { host::onFreeAdDouble(); }, 0, 0);
}

JNIEXPORT void JNICALL HOST_NATIVE(pauseGameSad)(JNIEnv*, jclass) {
    host::deliver(
        "pauseGameSad", [](int, int) { host::onPauseGameSad(); }, 0, 0);
}

JNIEXPORT void JNICALL HOST_NATIVE(getTesselGameCenterAward)(JNIEnv*, jclass) {
    host::deliver(
        "getTesselGameCenterAward", [](int, int) { host::onGetTesselGameCenterAward(); }, 0, 0);
}

JNIEXPORT void JNICALL HOST_NATIVE(exitGameWithAd)(JNIEnv*, jclass) {
    host::deliver(
        "exitGameWithAd", [](int, int) { host::onExitGameWithAd(); }, 0, 0);
}

}  // extern "C"
