#include "ui/OnScreen.h"

#include <algorithm>

namespace ui {

namespace {
float fit(float at, float size, float visible) {
    const float low = size / 2 + kScreenMargin, high = visible - size / 2 - kScreenMargin;
    if (low > high) return visible / 2;
    return std::clamp(at, low, high);
}
}  // namespace

eng::Vec2 keepOnScreen(eng::Vec2 at, eng::Size size, eng::Size visible) {
    if (at.x >= 0.f && at.x <= visible.width && at.y >= 0.f && at.y <= visible.height) return at;
    return {fit(at.x, size.width, visible.width), fit(at.y, size.height, visible.height)};
}

}  // namespace ui
