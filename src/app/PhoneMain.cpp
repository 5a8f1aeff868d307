#include "app/PhoneMain.h"

#include <SDL.h>

#include "app/GameApplication.h"
#include "engine/director.h"
#include "engine/log.h"
#include "host/HostCallbacks.h"

namespace app {

int runOnPhone(JNIEnv_* env, const PhoneLoop& loop) {
    fruitgame_native_start(env);
    // The back key is the game's (one screen up, the pause dialog), never the activity's.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    eng::WindowDriver window("Fruit Slice");
    if (!window.ok()) {
        eng::log::debugf("main", "no window: %s", window.failure().c_str());
        return 1;
    }
    // A full-screen window is immersive on a phone (no system bars); a game is watched
    // for seconds without a touch, so the screen stays on.
    window.setFullscreen(true);
    SDL_DisableScreenSaver();
    if (loop.clock.now || loop.clock.sleep) window.setClock(loop.clock);
    // A phone's screen has two to three times the design's pixels: the density-2 pictures.
    eng::Director::get().setDensityMode(0);

    launchGameApplication(*nativeStart());
    // Callbacks the host delivers on its own threads wait for the next frame of this one.
    host::setLoopThread();
    window.runLoop(-1.0, [&loop](double) {
        host::runHeldCallbacks();
        if (loop.beforeFrame) loop.beforeFrame();
    });
    host::clearLoopThread();
    return 0;
}

}  // namespace app

#ifdef __ANDROID__
// SDL's activity looks this up in the last library it loads ("fruitgame").
extern "C" int SDL_main(int, char*[]) { return app::runOnPhone(static_cast<JNIEnv_*>(SDL_AndroidGetJNIEnv())); }
#endif
