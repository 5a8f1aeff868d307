/*
 * Draws one frame of a picture as a mesh, flipped if asked. Setting a picture by frame name or
 * image file ends in setFrame(SpriteFrame*), which also takes over the frame's size, so a
 * different size has to be set afterwards.
 */
#include "engine/sprite.h"

#include "engine/log.h"

namespace eng {

Sprite::Sprite() { setAnchor({0.5f, 0.5f}); }

Sprite* Sprite::create() { return new Sprite(); }

Sprite* Sprite::createWithImage(const std::string& file) {
    auto* s = new Sprite();
    s->setImage(file);
    return s;
}

Sprite* Sprite::createWithFrameName(const std::string& name) {
    auto* s = new Sprite();
    s->setFrame(name);
    return s;
}

Sprite* Sprite::createWithFrame(SpriteFrame* frame) {
    auto* s = new Sprite();
    s->setFrame(frame);
    return s;
}

bool Sprite::setFrame(const std::string& name) {
    SpriteFrame* f = SpriteFrameCache::get().frame(name);
    setFrame(f);
    return f != nullptr;
}

// Null removes the picture but keeps the last size; draw() then paints nothing.
void Sprite::setFrame(SpriteFrame* frame) {
    frame_ = frame;
    if (frame) setSize(frame->size());
}

bool Sprite::setImage(const std::string& file) {
    Texture* t = TextureCache::get().load(file);
    // A plain image is wrapped in a frame of its own, so draw() has just one case to handle.
    setFrame(t ? SpriteFrame::create(t, file) : nullptr);
    return t != nullptr;
}

void Sprite::draw(Renderer& r, const Affine& world, Color4 color) const {
    if (!frame_ || !frame_->texture() || !frame_->texture()->sdl()) return;
    const Rect box(0, 0, size().width, size().height);
    r.drawMesh(frame_->texture()->sdl(), world, box, frame_->uv(), frame_->mesh(), flipX_, flipY_, color, blend_);
}

}  // namespace eng
