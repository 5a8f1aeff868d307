#pragma once
// Scenes and the plain and coloured layers. A scene and a layer are nodes the size of the
// visible area; a coloured layer fills its size with a colour at an opacity.
#include "engine/node.h"

namespace eng {

// The size of the visible area in design units: what scenes, layers and full-screen nodes
// take when no size is given. The module above that owns the frame (the director) hands
// it down whenever its design size changes; 800 x 480 until then.
void setVisibleSize(Size size);
Size visibleSize();

class Scene : public Node {
public:
    static Scene* create();

protected:
    Scene();
};

class Layer : public Node {
public:
    static Layer* create();

protected:
    Layer();
};

// A layer filled with one colour. The fill is the layer's own, not its tint: the node's tint
// and opacity stay white and opaque, so what the layer holds (a dialog over a dimmed
// screen) is drawn in its own colours, while fading the layer still fades the fill and
// the children together.
class ColorLayer : public Layer {
public:
    // Full visible size when no size is given.
    static ColorLayer* create(Color4 color);
    static ColorLayer* create(Color4 color, Size size);
    // Re-initialises the fill and the size (full visible size when size is empty).
    void reset(Color4 color, Size size = {});
    void setFillColor(Color4 c) { fill_ = c; }
    Color4 fillColor() const { return fill_; }
    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    ColorLayer() = default;

private:
    Color4 fill_{0, 0, 0, 255};
};

}  // namespace eng
