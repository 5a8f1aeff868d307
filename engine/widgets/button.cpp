/*
 * Runs a push button from touch to callback. The constructor routes a touch listener into four
 * handlers, which keep the tracking and highlight flags and pass each event to one reporting
 * method. The highlight flag in turn picks the image to draw.
 */
#include "engine/button.h"

#include "engine/renderer.h"
#include "engine/text_label.h"

namespace eng {

Button::Button() {
    setAnchor({0.5f, 0.5f});
    auto* l = TouchListener::create();
    l->swallow = true;
    l->onBegan = [this](const Touch& t) { return onBegan(t); };
    l->onMoved = [this](const Touch& t) { onMoved(t); };
    l->onEnded = [this](const Touch& t) { onEnded(t); };
    l->onCancelled = [this](const Touch& t) { onCancelled(t); };
    addTouchListener(l);
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    auto* b = new Button();
    if (!normal.empty()) b->loadNormalImage(normal);
    if (!pressed.empty()) b->loadPressedImage(pressed);
    if (!disabled.empty()) b->loadDisabledImage(disabled);
    return b;
}

bool Button::loadNormalImage(const std::string& file) {
    normal_ = TextureCache::get().load(file);
    // A failed load clears the image but leaves the size as it was.
    if (normal_) setSize(normal_->size());
    return bool(normal_);
}

bool Button::loadPressedImage(const std::string& file) {
    pressed_ = TextureCache::get().load(file);
    return bool(pressed_);
}

bool Button::loadDisabledImage(const std::string& file) {
    disabled_ = TextureCache::get().load(file);
    return bool(disabled_);
}

void Button::setTitle(const std::string& text, float size, Color3 color) {
    if (!title_) {
        title_ = TextLabel::create(text, TextLabel::kDefaultFamily, size > 0 ? size : TextLabel::kDefaultSize);
        addChild(title_);
    } else {
        // A size of zero or less keeps the current font size here, whereas a new label gets the
        // default.
        title_->setFont(title_->fontFamily(), size > 0 ? size : title_->fontSize());
        title_->setText(text);
    }
    title_->setTextColor(color);
    // Centred on the size at the time of this call, so the normal image should be loaded first.
    title_->setPosition(this->size().width * 0.5f, this->size().height * 0.5f);
}

bool Button::hitTest(Vec2 world) const {
    return worldTransform().applyToRect(Rect(0, 0, size().width, size().height)).contains(world);
}

bool Button::touchable() const { return touchEnabled_ && enabled_ && visibleInTree(); }

bool Button::onBegan(const Touch& t) {
    if (!touchable() || !hitTest(t.location)) return false;
    tracking_ = true;
    highlighted_ = true;
    report(TouchEventKind::Began);
    return true;
}

void Button::onMoved(const Touch& t) {
    // Only tracking is checked, so a button disabled during a touch still reports that touch
    // through to its end.
    if (!tracking_) return;
    highlighted_ = hitTest(t.location);
    report(TouchEventKind::Moved);
}

void Button::onEnded(const Touch& t) {
    if (!tracking_) return;
    // Both flags are cleared before reporting, so the handler sees the button released. Nothing
    // may use members after report, because the button can be gone by then.
    tracking_ = false;
    highlighted_ = false;
    report(hitTest(t.location) ? TouchEventKind::Ended : TouchEventKind::Cancelled);
}

void Button::onCancelled(const Touch&) {
    if (!tracking_) return;
    tracking_ = false;
    highlighted_ = false;
    report(TouchEventKind::Cancelled);
}

void Button::report(TouchEventKind kind) {
    if (!callback_) return;
    // The handler may remove the button (or replace the scene); keep it alive until it returns.
    RefPtr<Button> keep(this);
    // Calling a copy lets the handler replace the button's callback without destroying the
    // function that is running.
    Callback cb = callback_;
    cb(this, kind);
}

Texture* Button::shownTexture() const {
    // Disabled wins over pressed, even if the highlight is still set.
    if (!enabled_ && disabled_) return disabled_.get();
    if (highlighted_ && pressed_) return pressed_.get();
    return normal_.get();
}

void Button::draw(Renderer& r, const Affine& world, Color4 color) const {
    const Texture* t = shownTexture();
    if (!t || !t->sdl()) return;
    const Rect box(0, 0, size().width, size().height);
    r.drawMesh(t->sdl(), world, box, t->uv(), t->mesh(), false, false, color);
}

}  // namespace eng
