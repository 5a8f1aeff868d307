#pragma once
// The push button of layouts and code: normal, pressed and disabled images and one
// callback for the four touch events.
//
// A touch that begins on the button (its bounding box in world space) while it is
// touchable is claimed and swallowed: Began, then Moved for every move (the pressed image
// shows while the finger is over it), then Ended when the finger lifts over it, or
// Cancelled when it lifts elsewhere or the touch is cancelled. Touchable means touch
// enabled, enabled, and visible together with every ancestor.
#include <functional>
#include <string>

#include "engine/input.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

class TextLabel;

enum class TouchEventKind { Began, Moved, Ended, Cancelled };

class Button : public Node {
public:
    using Callback = std::function<void(Button* sender, TouchEventKind kind)>;

    // Missing images are logged; a button without a normal image draws nothing but still
    // works over its content size.
    static Button* create(const std::string& normal, const std::string& pressed = {}, const std::string& disabled = {});

    // The content size follows the normal image.
    bool loadNormalImage(const std::string& file);
    bool loadPressedImage(const std::string& file);
    bool loadDisabledImage(const std::string& file);

    void setTouchCallback(Callback cb) { callback_ = std::move(cb); }
    void setTouchEnabled(bool e) { touchEnabled_ = e; }
    bool touchEnabled() const { return touchEnabled_; }
    // A disabled button shows its disabled image (if any) and takes no touches.
    void setEnabled(bool e) { enabled_ = e; }
    bool enabled() const { return enabled_; }
    // The image shown when neither pressed nor disabled (null when it could not be loaded).
    const Texture* normalTexture() const { return normal_.get(); }
    // True while a claimed touch is over the button.
    bool highlighted() const { return highlighted_; }

    // Optional text centred on the button (a child label).
    void setTitle(const std::string& text, float size = 0.f, Color3 color = Color3::white());
    TextLabel* titleLabel() const { return title_; }

    // The image drawn now: disabled, pressed (while highlighted) or normal, falling back to
    // the normal image where one is missing.
    Texture* shownTexture() const;

    // True when the world point lies in the button's world bounding box.
    bool hitTest(Vec2 world) const;

    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    Button();

private:
    bool touchable() const;
    bool onBegan(const Touch& t);
    void onMoved(const Touch& t);
    void onEnded(const Touch& t);
    void onCancelled(const Touch& t);
    void report(TouchEventKind kind);

    RefPtr<Texture> normal_, pressed_, disabled_;
    Callback callback_;
    TextLabel* title_ = nullptr;  // child
    bool touchEnabled_ = true;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;
};

}  // namespace eng
