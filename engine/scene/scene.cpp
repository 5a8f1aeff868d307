/*
 * Sets up nodes that fill the view: scenes and layers take the visible size in their constructors,
 * and a colour layer paints one rectangle over its own. The size is read at that moment, so
 * setVisibleSize has no effect here on nodes already made.
 */
#include "engine/scene.h"

#include "engine/renderer.h"

namespace eng {
namespace {
Size visible{800, 480};
}  // namespace

void setVisibleSize(Size size) {
    if (size.width > 0 && size.height > 0) visible = size;
}
Size visibleSize() { return visible; }

Scene* Scene::create() { return new Scene(); }
Scene::Scene() { setSize(visibleSize()); }

Layer* Layer::create() { return new Layer(); }
Layer::Layer() { setSize(visibleSize()); }

ColorLayer* ColorLayer::create(Color4 color) { return create(color, {}); }

ColorLayer* ColorLayer::create(Color4 color, Size size) {
    auto* l = new ColorLayer();
    l->reset(color, size);
    return l;
}

void ColorLayer::reset(Color4 color, Size size) {
    fill_ = color;
    // One positive side is enough to keep the given size, so 300 by 0 stays.
    setSize(size.width > 0 || size.height > 0 ? size : visibleSize());
}

void ColorLayer::draw(Renderer& r, const Affine& world, Color4 color) const {
    // The inherited colour (tint and opacity from above) multiplies the fill.
    const Color4 c{uint8_t(fill_.r * color.r / 255), uint8_t(fill_.g * color.g / 255), uint8_t(fill_.b * color.b / 255),
                   uint8_t(fill_.a * color.a / 255)};
    r.drawRect(nullptr, world, Rect(0, 0, size().width, size().height), Rect(0, 0, 1, 1), c);
}

}  // namespace eng
