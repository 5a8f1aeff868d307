#pragma once
// The press feel every screen gives its buttons: touch down plays the screen's click sound
// (when sound is on) and scales the button to 0.8; release or cancel scales it back to 1.0;
// the action runs on release over the button.
#include <string>
#include <string_view>

#include "engine/button.h"

namespace ui {

// Applies the feel for one touch event; true when the caller should act (released on the
// button). An empty click sound plays nothing.
bool buttonFeel(eng::Node* button, eng::TouchEventKind kind, const char* clickSound);

// The button of that name below `root` (non-owning), given its tag and the screen's handler;
// null, and a line under `logTag`, when the layout has no such button.
eng::Button* bindButton(eng::Node* root, const std::string& name, int tag, eng::Button::Callback handler,
                        std::string_view logTag);

}  // namespace ui
