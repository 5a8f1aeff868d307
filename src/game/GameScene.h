#pragma once
// The play scene of one level.
//
// Only the part the game state store and the host bridge need is here yet: the statics,
// the pause flag and the three operations the store calls. The game-scene work completes
// the class (creation, layouts, HUD, frame loop, slicing) and moves it onto BaseLayer.
#include "engine/scene.h"

class GameManager;

class GameScene : public eng::Layer {
public:
    // A game scene has been created and no menu scene since; the store reaches its
    // registered scene only while this holds.
    static bool isInGame;
    // The host asked the game to pause; the scene's poll consumes it.
    static bool mustPauseGame;

    // Stops the game without showing anything: the clock, spawning and slicing stop and
    // every current child of the play layer freezes.
    void stopActions();
    // Lets the game run again, and hides the free-gift button once the host allows no
    // more free gifts.
    void resumeActions();
    // Reloads the hourglass and xgsy counts from the store (only while isInGame).
    void refushTextAlas();

    // True while the clock, spawning and slicing are stopped; a new scene starts paused.
    bool isPaused = true;
    // The layer of the flying objects (null until the scene builds it).
    eng::Layer* playLayer = nullptr;
    // The free-gift button, when the host offers adverts (null otherwise).
    eng::Node* freeGiftButton = nullptr;
    // Copies of the store's item counts, shown by the item counters.
    int shalouNum = 0;
    int xgsyNum = 0;

protected:
    GameScene() = default;
    // Unregisters from the store, so a host callback after the scene is gone finds nothing.
    ~GameScene() override;
};
