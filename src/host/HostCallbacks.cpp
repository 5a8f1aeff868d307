#include "host/HostCallbacks.h"

#include <jni.h>

#include "engine/director.h"
#include "engine/log.h"
#include "game/GameScene.h"
#include "host/JniHelper.h"
#include "state/GameManager.h"
#include "ui/FreeGift.h"

namespace host {
namespace {
constexpr const char* kTag = "JniUtil";
}  // namespace

void onFreeGift(int) {
    eng::log::debug(kTag, "freeGift");
    FreeGift::jlwp = true;
}

void onFreepayresult(int kind, int count) {
    GameManager* gm = GameManager::getInstance();
    switch (kind) {
        case 0: gm->award(count, 0, 0); break;
        case 1: gm->award(0, 0, count); break;
        case 2: gm->award(0, count, 0); break;
        default: break;
    }
}

void onGetFreePayResultById(int id) { GameManager::getInstance()->getFreePayResultById(id); }

void onReSize(int mode) {
    eng::log::debug(kTag, "reSize");
    eng::Director& d = eng::Director::get();
    // Setting the same frame size again makes the view recompute its geometry.
    d.setFrameSize(d.frameSize());
    eng::Size design{800.f, 480.f};
    if (mode == 1) {
        eng::log::debug(kTag, "reSize111");
        design = {800.f, 960.f};
    } else if (mode == 2) {
        eng::log::debug(kTag, "reSize222");
        design = {800.f, 240.f};
    } else {
        eng::log::debug(kTag, "reSize000");
    }
    d.setDesignResolution(design);  // exact fit, the director's only policy
}

void onFreeAdDouble() { GameManager::getInstance()->dealButton = 101; }

void onPauseGameSad() { GameScene::mustPauseGame = true; }

void onGetTesselGameCenterAward() { GameManager::getInstance()->getTesselGameCenterAward(); }

void onExitGameWithAd() { eng::log::debug(kTag, "exitGameWithAd"); }

}  // namespace host

// The native methods of the host class, under the JNI naming rule for FRUIT_HOST_CLASS.
extern "C" {

JNIEXPORT void JNICALL HOST_NATIVE(freeGift)(JNIEnv*, jclass, jint ignored) { host::onFreeGift(ignored); }

JNIEXPORT void JNICALL HOST_NATIVE(freepayresult)(JNIEnv*, jclass, jint kind, jint count) {
    host::onFreepayresult(kind, count);
}

JNIEXPORT void JNICALL HOST_NATIVE(getFreePayResultById)(JNIEnv*, jclass, jint id) {
    host::onGetFreePayResultById(id);
}

JNIEXPORT void JNICALL HOST_NATIVE(reSize)(JNIEnv*, jclass, jint mode) { host::onReSize(mode); }

JNIEXPORT void JNICALL HOST_NATIVE(freeAdDouble)(JNIEnv*, jclass) { host::onFreeAdDouble(); }

JNIEXPORT void JNICALL HOST_NATIVE(pauseGameSad)(JNIEnv*, jclass) { host::onPauseGameSad(); }

JNIEXPORT void JNICALL HOST_NATIVE(getTesselGameCenterAward)(JNIEnv*, jclass) { host::onGetTesselGameCenterAward(); }

JNIEXPORT void JNICALL HOST_NATIVE(exitGameWithAd)(JNIEnv*, jclass) { host::onExitGameWithAd(); }

}  // extern "C"
