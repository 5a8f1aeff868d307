#pragma once
// Scenes and the plain and coloured layers. A scene and a layer are nodes the size of the
// visible area; a coloured layer fills its size with a colour at an opacity.
#include "engine/node.h"

namespace eng {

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

class ColorLayer : public Layer {
public:
    // Full visible size when no size is given.
    static ColorLayer* create(Color4 color);
    static ColorLayer* create(Color4 color, Size size);
    // Re-initialises colour, opacity and size (full visible size when size is empty).
    void reset(Color4 color, Size size = {});
    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    ColorLayer() = default;
};

}  // namespace eng
