// The game loop as the desktop Java host drives it: the native methods of its DesktopHost
// class (same package as the host class). The host calls them on its main thread, one
// frame at a time, and delivers its callbacks between the frames.
#include <jni.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktop/HostArguments.h"
#include "desktop/Runner.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/store.h"
#include "game/GameScene.h"
#include "host/HostCallbacks.h"
#include "host/JniHelper.h"
#include "host/JniUtil.h"
#include "host/NumberLocale.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "ui/FreeGift.h"

#define DESKTOP_NATIVE(method) FRUIT_JNI_PASTE(FRUIT_DESKTOP_JNI_PREFIX, method)

namespace {

// The bridge operations by name, for the host's self-test: each runs the game's own
// JniUtil call, so the test goes through the same lookups the screens use.
const std::map<std::string, std::function<int(int)>>& operations() {
    static const std::map<std::string, std::function<int(int)>> ops = {
        {"showAd", [](int a) { return JniUtil::showAd(a), 0; }},
        {"isIngame", [](int a) { return JniUtil::isIngame(a != 0), 0; }},
        {"exitGame", [](int) { return JniUtil::exitGame(), 0; }},
        {"enterTesselGameCenter", [](int) { return JniUtil::enterTesselGameCenter(), 0; }},
        {"getAndroidRandom", [](int a) { return JniUtil::getAndroidRandom(a); }},
        {"getAdFreeTimeLimit", [](int) { return JniUtil::getAdFreeTimeLimit(); }},
        {"getUmNumber", [](int) { return JniUtil::getUmNumber(); }},
        {"getGGAD", [](int) { return JniUtil::getGGAD(); }},
        {"hasMore", [](int) { return JniUtil::hasMore() ? 1 : 0; }},
        {"toastShow", [](int a) { return JniUtil::toastShow(a), 0; }},
        {"getSdkKind", [](int) { return JniUtil::getSdkKind(); }},
        {"isTesselGameCenter", [](int) { return JniUtil::isTesselGameCenter(); }},
        {"pauseGame", [](int) { return JniUtil::pauseGame(), 0; }},
        {"overAndLevelGame", [](int a) { return JniUtil::overAndLevelGame(a), 0; }},
        {"viewMore", [](int) { return JniUtil::viewMore(), 0; }},
        {"yszc", [](int) { return JniUtil::yszc(), 0; }},
        {"freeGift", [](int) { return JniUtil::freeGift(), 0; }},
        {"freeGiftKind", [](int a) { return JniUtil::freeGiftKind(a), 0; }},
        // The same query from a thread the VM has never seen: it is attached for the call,
        // finds the host class through the captured class loader, and is detached at its end.
        {"getGGADOnNewThread",
         [](int) {
             int answer = INT32_MIN;
             std::thread t([&answer] { answer = JniUtil::getGGAD(); });
             t.join();
             return answer;
         }},
        // Clears the flags the callbacks raise, so each can be seen rising on its own.
        {"resetFlags",
         [](int) {
             GameManager::getInstance()->dealButton = 0;
             GameScene::mustPauseGame = false;
             FreeGift::jlwp = false;
             return 0;
         }},
    };
    return ops;
}

std::string stateText() {
    GameManager* gm = GameManager::getInstance();
    eng::Store& s = eng::Store::get();
    eng::Size design = eng::Director::get().designSize();
    host::CallbackCounts counts = host::callbackCounts();
    std::string out;
    auto add = [&out](const char* key, long v) { out += std::string(key) + "=" + std::to_string(v) + " "; };
    add("shalou", gm->getShalouNum());
    add("xgsy", gm->getXgsyNum());
    add("fuhuo", gm->getFuhuoNum());
    add("equip1", gm->getIsHaveEquip1());
    add("equip2", gm->getIsHaveEquip2());
    add("openBig", s.intValue(GameManager::kOpenBigLevelKey, 1));
    for (int c = 1; c <= chapters::kChapterCount; ++c)
        add(("open" + std::to_string(c)).c_str(), s.intValue(GameManager::openLevelKey(c), 1));
    add("dealButton", gm->dealButton);
    add("mustPause", GameScene::mustPauseGame);
    add("jlwp", FreeGift::jlwp);
    add("designW", long(design.width));
    add("designH", long(design.height));
    add("loopCallbacks", counts.onLoop);
    add("offLoopCallbacks", counts.offLoop);
    return out;
}

}  // namespace

extern "C" {

// Starts the game with its command-line arguments: `args` as Java has them, `argvIndex[i]`
// the place of args[i] among the `argvCount` arguments of the Java main (the rest are the
// host's own). done[0] is set when there is nothing more to run. Returns the runner's status.
JNIEXPORT jint JNICALL DESKTOP_NATIVE(nativeStart)(JNIEnv* env, jclass, jobjectArray args, jintArray argvIndex,
                                                   jint argvCount, jbooleanArray done) {
    host::CNumbers numbers;
    std::vector<std::string> fromJava;
    const jsize n = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        std::string text;
        if (s) {
            const jsize length = env->GetStringLength(s);
            if (const jchar* chars = env->GetStringChars(s, nullptr)) {
                text = app::utf8FromUtf16(reinterpret_cast<const char16_t*>(chars), size_t(length));
                env->ReleaseStringChars(s, chars);
            }
            env->DeleteLocalRef(s);
        }
        fromJava.push_back(std::move(text));
    }
    std::vector<int> index(size_t(fromJava.size()), -1);
    if (argvIndex && env->GetArrayLength(argvIndex) == n && n > 0) {
        std::vector<jint> raw(static_cast<size_t>(n));
        env->GetIntArrayRegion(argvIndex, 0, n, raw.data());
        index.assign(raw.begin(), raw.end());
    }
    std::string cmdline;
    if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
        char buf[4096];
        for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) cmdline.append(buf, got);
        std::fclose(f);
    }
    const std::vector<std::string> list = app::hostArguments(cmdline, argvCount, index, fromJava);
    host::setLoopThread();
    bool finished = false;
    // The JVM keeps its own handling of Ctrl-C and termination.
    int status = app::runnerStart(list, finished, app::RunnerHost{.javaHost = true});
    if (done && env->GetArrayLength(done) > 0) {
        jboolean flag = finished ? JNI_TRUE : JNI_FALSE;
        env->SetBooleanArrayRegion(done, 0, 1, &flag);
    }
    return status;
}

// One frame, after the callbacks held back from other threads; false when the game has ended.
JNIEXPORT jboolean JNICALL DESKTOP_NATIVE(nativeFrame)(JNIEnv*, jclass) {
    host::CNumbers numbers;
    host::runHeldCallbacks();
    return app::runnerFrame() ? JNI_TRUE : JNI_FALSE;
}

// Ends the run; returns the exit status.
JNIEXPORT jint JNICALL DESKTOP_NATIVE(nativeFinish)(JNIEnv*, jclass) {
    host::CNumbers numbers;
    // A grant held back during the last frame is still saved.
    host::runHeldCallbacks();
    int status = app::runnerFinish();
    host::clearLoopThread();
    return status;
}

// One bridge operation by name (the self-test); an unknown name logs and gives INT_MIN.
JNIEXPORT jint JNICALL DESKTOP_NATIVE(nativeCall)(JNIEnv* env, jclass, jstring op, jint arg) {
    host::CNumbers numbers;
    std::string name;
    if (op) {
        if (const char* chars = env->GetStringUTFChars(op, nullptr)) {
            name = chars;
            env->ReleaseStringUTFChars(op, chars);
        }
    }
    auto it = operations().find(name);
    if (it == operations().end()) {
        eng::log::debugf("host", "no bridge operation named '%s'", name.c_str());
        return INT32_MIN;
    }
    return it->second(arg);
}

// The game state the callbacks change, as "key=value" pairs separated by spaces.
JNIEXPORT jstring JNICALL DESKTOP_NATIVE(nativeState)(JNIEnv* env, jclass) {
    host::CNumbers numbers;
    return env->NewStringUTF(stateText().c_str());
}

}  // extern "C"
