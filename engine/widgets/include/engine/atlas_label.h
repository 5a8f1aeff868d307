#pragma once
// Text drawn from an atlas image of fixed-size glyphs. The glyphs follow each other in
// character order from `first`, left to right in one row (wrapping onto further rows of
// the image if it has them): the game's atlases hold "0123456789:" from '0'.
// A character outside the atlas leaves a blank cell, so the width stays that of the text.
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

class AtlasLabel : public Node {
public:
    // A missing atlas image gives a label that keeps its text and size and draws nothing.
    static AtlasLabel* create(const std::string& text, const std::string& atlasFile, int glyphWidth, int glyphHeight,
                              char first = '0');

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    Size glyphSize() const { return {float(glyphW_), float(glyphH_)}; }
    char firstChar() const { return first_; }
    Texture* texture() const { return texture_.get(); }

    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    AtlasLabel() = default;

private:
    RefPtr<Texture> texture_;
    std::string text_;
    std::string atlasFile_;
    int glyphW_ = 0, glyphH_ = 0;
    char first_ = '0';
};

}  // namespace eng
