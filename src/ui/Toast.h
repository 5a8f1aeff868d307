#pragma once
// The one-picture message shown before a game of chapter 1 level 4 starts. It pops in over
// a dimmed screen; any touch on its button shrinks it away and hands the start back to the
// game scene through the store's pending code (99), which the scene's poll turns into the
// start of the game.
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/scene.h"
#include "state/GameManager.h"

class Toast : public eng::Layer {
public:
    static Toast* create();
    // The pictures it loads (decoded ahead, with the game's).
    static std::vector<std::string> images();
    virtual bool init();

    // Every touch event of the button, whatever its kind, starts the closing.
    void menuCloseCallBack(eng::Button* sender, eng::TouchEventKind kind);
    // The end of the closing: the pending code, then the dialog removes itself.
    void dealClose();

    static constexpr int kClosedCode = GameManager::kMessageClosed;

protected:
    friend struct eng::Create;
    Toast() = default;
    ~Toast() override = default;
};
