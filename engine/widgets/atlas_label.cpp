/*
 * Draws text as a row of fixed-size cells cut from an atlas image. Creation checks the glyph size
 * against the image, and drawing relies on that check when it divides by the glyph size.
 */
#include "engine/atlas_label.h"

#include "engine/log.h"
#include "engine/renderer.h"

namespace eng {

AtlasLabel* AtlasLabel::create(const std::string& text, const std::string& atlasFile, int glyphWidth, int glyphHeight,
                               char first) {
    auto* l = new AtlasLabel();
    l->setAnchor({0.5f, 0.5f});
    l->atlasFile_ = atlasFile;
    l->glyphW_ = std::max(0, glyphWidth);
    l->glyphH_ = std::max(0, glyphHeight);
    l->first_ = first;
    l->texture_ = TextureCache::get().load(atlasFile);
    if (l->texture_ && (l->glyphW_ == 0 || l->glyphH_ == 0 || l->texture_->size().width < float(l->glyphW_) ||
                        l->texture_->size().height < float(l->glyphH_))) {
        log::debugf("atlas", "%s: glyph size %dx%d does not fit the image", atlasFile.c_str(), glyphWidth, glyphHeight);
        // Without a texture, draw returns early, so a zero glyph size never reaches its divisions.
        l->texture_.reset();
    }
    l->setText(text);
    return l;
}

void AtlasLabel::setText(const std::string& text) {
    text_ = text;
    // Each byte takes one cell, so a multi-byte UTF-8 character counts several times. With 20x30
    // glyphs, "12:30" gives 100x30.
    setSize(Size(float(glyphW_) * float(text_.size()), float(glyphH_)));
}

void AtlasLabel::draw(Renderer& r, const Affine& world, Color4 color) const {
    if (!texture_ || !texture_->sdl()) return;
    // Glyph sizes are in design units; the atlas may have more pixels to each (its density).
    const int d = texture_->density();
    const int cols = texture_->width() / (glyphW_ * d);
    const int rows = texture_->height() / (glyphH_ * d);
    for (size_t i = 0; i < text_.size(); ++i) {
        int index = int(static_cast<unsigned char>(text_[i])) - int(static_cast<unsigned char>(first_));
        // A skipped byte still advances i, which leaves its cell blank.
        if (index < 0 || index >= cols * rows) continue;
        // With first '0' and 4 columns, '7' has index 7 and lands in column 3, row 1.
        int col = index % cols, row = index / cols;
        const Rect uv = texture_->uvOf(
            Rect(float(col * glyphW_ * d), float(row * glyphH_ * d), float(glyphW_ * d), float(glyphH_ * d)));
        r.drawRect(texture_->sdl(), world, Rect(float(i) * float(glyphW_), 0, float(glyphW_), float(glyphH_)), uv,
                   color);
    }
}

}  // namespace eng
