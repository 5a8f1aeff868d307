#pragma once
// The first scene on screen: the loading layout, the three sprite sheets requested from the
// texture loader, and after one second the menu music and the main menu. Behind the sheets
// the loader decodes the menu's pictures, so that building it decodes none on the loop
// thread.
#include <string>
#include <vector>

#include "engine/scene.h"

class LoadScene : public eng::Layer {
public:
    // A new scene holding one new LoadScene.
    static eng::Scene* createScene();
    // Built and initialised, or null when initialisation fails.
    static LoadScene* create();

    virtual bool init();

    // The sheets in the order they are requested: image, then the frame list that names its
    // frames.
    struct Sheet {
        const char* image;
        const char* frames;
    };
    static constexpr Sheet kSheets[3] = {
        {"effect.png", "effect.plist"},
        {"keepcutTips.png", "keepcutTips.plist"},
        {"fruits.png", "fruits.plist"},
    };
    // How long the loading screen stays up.
    static constexpr float kShowSeconds = 1.0f;
    // The pictures preloaded behind the sheets: those of the screen after this one (the main
    // menu's, or a game's under playAfterLoading).
    static std::vector<std::string> preloadedImages();

    // Content authors and tests (`fruitgame --play C L`): the loading screen leads straight
    // to a game of chapter C level L, chosen as the level grid would choose it, instead of
    // the main menu. Chapter 0 goes back to the main menu.
    static void playAfterLoading(int chapter, int level);
    // The scene the loading screen hands over to.
    static eng::Scene* nextScene();

protected:
    friend struct eng::Create;
    LoadScene() = default;
};
