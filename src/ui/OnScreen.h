#pragma once
// Keeping a dialog's close button where a finger can reach it. The host may show only part
// of the design (800 x 240, the lower half), and a dialog that swallows every touch with its
// close button off screen cannot be left.
#include "engine/math.h"

namespace eng {
class Node;
}

namespace ui {

// The space kept between a moved button and the edge of the visible area.
constexpr float kScreenMargin = 8.f;

// Where a button of `size` meant for `at` stands in a visible area of `visible` (from the
// origin): at `at` while that point is inside the area, else moved, each axis on its own, to
// the nearest place fully inside it, kScreenMargin from the edge (centred on an axis the
// button does not fit).
eng::Vec2 keepOnScreen(eng::Vec2 at, eng::Size size, eng::Size visible);

// Puts `button` (in a parent at the design's origin) at keepOnScreen of `place` now and on
// every frame of `dialog` from now on, so a resize of the visible area while the dialog is
// open moves it into view, and back to `place` once that is shown again. The timer lives
// and dies with `dialog`, which must hold `button` in its subtree.
void keepOnScreenWhileOpen(eng::Node* dialog, eng::Node* button, eng::Vec2 place);

}  // namespace ui
