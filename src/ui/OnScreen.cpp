#include "ui/OnScreen.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/node.h"

namespace ui {

namespace {
constexpr const char* kFitKey = "keepCloseOnScreen";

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

void keepOnScreenWhileOpen(eng::Node* dialog, eng::Node* button, eng::Vec2 place) {
    // Checked every frame: nothing tells a dialog that the visible area changed, and the
    // button moves only when its place does.
    auto follow = [button, place] {
        const eng::Vec2 at = keepOnScreen(place, button->size(), eng::Director::get().visibleSize());
        if (button->position() != at) button->setPosition(at);
    };
    follow();
    dialog->scheduleEvery(kFitKey, 0.f, [follow](float) { follow(); });
}

}  // namespace ui
