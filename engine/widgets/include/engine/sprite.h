#pragma once
// A textured quad: the whole of an image file or a named frame of a sprite sheet. Its
// content size is the frame's size; a sprite without a frame draws nothing.
#include <string>

#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/sprite_frames.h"

namespace eng {

class Sprite : public Node {
public:
    // An empty sprite (no frame yet).
    static Sprite* create();
    // From an image file; a missing image gives a sprite without a frame (logged).
    static Sprite* createWithImage(const std::string& file);
    // From a frame of the frame cache; a missing name gives a sprite without a frame (logged).
    static Sprite* createWithFrameName(const std::string& name);
    static Sprite* createWithFrame(SpriteFrame* frame);

    // Initialisation hook of the sprite kinds built on this one; true when usable.
    virtual bool init() { return true; }

    // Re-initialise with another frame; the content size follows it. A missing name leaves
    // the sprite without a frame, drawing nothing, and returns false.
    bool setFrame(const std::string& name);
    void setFrame(SpriteFrame* frame);
    // Re-initialise with a whole image file (false, and no frame, when it cannot be loaded).
    bool setImage(const std::string& file);
    SpriteFrame* frame() const { return frame_.get(); }
    Texture* texture() const { return frame_ ? frame_->texture() : nullptr; }

    void setBlend(Blend b) { blend_ = b; }
    Blend blend() const { return blend_; }
    // Mirrors the image inside the content box (no change to the transform or the size).
    void setFlipX(bool f) { flipX_ = f; }
    void setFlipY(bool f) { flipY_ = f; }
    bool flipX() const { return flipX_; }
    bool flipY() const { return flipY_; }

    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    Sprite();

private:
    RefPtr<SpriteFrame> frame_;
    Blend blend_ = Blend::Normal;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace eng
