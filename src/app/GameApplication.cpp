#include "app/GameApplication.h"

#include <string>
#include <vector>

#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace app {

const char* const kSearchFolders[8] = {"particle",  "checkpoint", "Tips", "sword",
                                       "LevelData", "TaskIcon",   "Shop", "audio"};

const char* const kPackedPictureLists[2] = {"effect_pictures.plist", "fruits_pictures.plist"};

void usePackedPictures() {
    for (const char* list : kPackedPictureLists) eng::TextureCache::get().addPackedPictures(list);
}

void GameApplication::configureSurface(eng::SurfaceAttributes& attrs) {
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
}

bool GameApplication::didFinishLaunching() {
    eng::Director& director = eng::Director::get();
    eng::FileSystem& files = eng::FileSystem::get();

    // A phone's host has made the view already; a bare start gets the default 800 x 480 one.
    eng::Size frame = director.frameSize();
    if (frame.width <= 0.f || frame.height <= 0.f) director.setFrameSize({800.f, 480.f});

    // The complete list, replacing the default one; the asset root stays right after it.
    files.setSearchPaths(std::vector<std::string>(std::begin(kSearchFolders), std::end(kSearchFolders)));

    // Exact fit is the director's only policy: each axis is stretched on its own.
    director.setDesignResolution({800.f, 480.f});
    director.setStatsVisible(false);
    director.setFrameInterval(1.f / 60.f);

    files.addSearchPath("res");
    usePackedPictures();

    director.runScene(LoadScene::createScene());
    return true;
}

// The music and the game scene are left alone: pausing a game is the host bridge's business.
void GameApplication::didEnterBackground() { eng::Director::get().stopLoop(); }

void GameApplication::willEnterForeground() { eng::Director::get().startLoop(); }

GameApplication* nativeStart() {
    // Lives as long as the process, as the running application; never deleted.
    static GameApplication* instance = nullptr;
    eng::log::debug("main", "native start: the game library is loaded");
    if (!instance) instance = new GameApplication();
    return instance;
}

bool launchGameApplication(GameApplication& application) {
    eng::SurfaceAttributes attrs;
    application.configureSurface(attrs);
    return application.didFinishLaunching();
}

bool startGameApplication() { return launchGameApplication(*nativeStart()); }

}  // namespace app

extern "C" void fruitgame_native_start(JNIEnv_*) { app::nativeStart(); }
