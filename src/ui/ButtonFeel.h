#pragma once
// The press feel every screen gives its buttons: touch down plays the screen's click sound
// (when sound is on) and scales the button to 0.8; release or cancel scales it back to 1.0;
// the action runs on release over the button.
#include "engine/button.h"

namespace ui {

// Applies the feel for one touch event; true when the caller should act (released on the
// button). An empty click sound plays nothing.
bool buttonFeel(eng::Node* button, eng::TouchEventKind kind, const char* clickSound);

}  // namespace ui
