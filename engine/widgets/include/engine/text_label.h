#pragma once
// Text in one of the fonts the game ships, rendered with SDL2_ttf. The family is looked up
// in the asset root's font table ("fonts/fonts.json", docs/formats.md) and the font read
// through the asset layer, never asked of the system, so text looks the same everywhere; a
// family the table lacks gets its default family (logged once).
//
// The glyphs are rendered white and coloured at draw time, so the text colour and the
// node's tint combine and neither re-renders the text. Design units are font pixels.
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

class TextLabel : public Node {
public:
    static constexpr const char* kDefaultFamily = "DejaVu Sans";
    static constexpr float kDefaultSize = 20.f;
    static constexpr float kMaxSize = 512.f;

    static TextLabel* create(const std::string& text, const std::string& family, float size);
    // The default font and size.
    static TextLabel* createDefault(const std::string& text);

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    void setFont(const std::string& family, float size);
    const std::string& fontFamily() const { return family_; }
    float fontSize() const { return fontSize_; }
    // The file the family resolved to (empty when there is no font at all).
    const std::string& fontFile() const { return fontFile_; }
    void setTextColor(Color3 c) { textColor_ = c; }
    Color3 textColor() const { return textColor_; }

    void draw(Renderer& r, const Affine& world, Color4 color) const override;

    // The font file (a name in the asset root) the table gives a family, cached per family.
    static std::string findFontFile(const std::string& family);
    // The rendered text (null before the first draw after a change): at the pictures'
    // density, drawn into size().
    const Texture* texture() const { return texture_.get(); }

protected:
    TextLabel();

private:
    void relayout();
    std::string text_;
    std::string family_;
    std::string fontFile_;
    float fontSize_ = kDefaultSize;
    Color3 textColor_ = Color3::white();
    mutable RefPtr<Texture> texture_;
    mutable bool dirty_ = true;
    mutable int renderedDensity_ = 1;  // of the pictures when texture_ was rendered
};

}  // namespace eng
