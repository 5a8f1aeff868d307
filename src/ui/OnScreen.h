#pragma once
// Keeping a dialog's close button where a finger can reach it. The host may show only part
// of the design (800 x 240, the lower half), and a dialog that swallows every touch with its
// close button off screen cannot be left.
#include "engine/math.h"

namespace ui {

// The space kept between a moved button and the edge of the visible area.
constexpr float kScreenMargin = 8.f;

// Where a button of `size` meant for `at` stands in a visible area of `visible` (from the
// origin): at `at` while that point is inside the area, else moved, each axis on its own, to
// the nearest place fully inside it, kScreenMargin from the edge (centred on an axis the
// button does not fit).
eng::Vec2 keepOnScreen(eng::Vec2 at, eng::Size size, eng::Size visible);

}  // namespace ui
