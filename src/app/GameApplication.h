#pragma once
// The game's application object: sets up the screen geometry, the frame rate and the file
// search folders at launch, shows the first scene, and stops the frame loop while the game
// is in the background.
#include "engine/application.h"

struct JNIEnv_;

namespace app {

class GameApplication : public eng::Application {
public:
    GameApplication() = default;
    void configureSurface(eng::SurfaceAttributes& attrs) override;
    bool didFinishLaunching() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
};

// The search folders installed at launch, before the asset root entry and "res".
extern const char* const kSearchFolders[8];

// The lists of pictures that the content build packed into the sprite sheets (the HUD with
// the glows of "effect.png", the juice drop with the fruits): registered with the texture
// cache at launch, after the search folders, so that those pictures draw from their sheets.
extern const char* const kPackedPictureLists[2];
void usePackedPictures();

// The native start hook: writes one line under the tag "main" and creates the one
// GameApplication (later calls return the same object). The host's activity reaches it
// through fruitgame_native_start below; the desktop goes through startGameApplication().
GameApplication* nativeStart();

// The desktop start: the start hook, then what the platform does next on a phone: ask for
// the surface attributes and run the launch sequence. Called once per run of the game
// (the runner may run the game more than once in a process); returns the launch result.
bool startGameApplication();
// What the platform does after the start hook: ask the application for its surface
// attributes and run its launch sequence (the phone's entry point calls it after the hook).
bool launchGameApplication(GameApplication& application);

}  // namespace app

// The C entry the Android activity's glue calls with its JNI environment once the library
// is loaded.
extern "C" void fruitgame_native_start(JNIEnv_* env);
