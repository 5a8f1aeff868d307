/*
 * A menu of picture items worked by touch. The Menu adds one touch listener, which finds the item
 * under the touch, shows it as selected while the touch stays on it and activates it if the touch
 * ends there. tracking_ and selected_ carry this from began through moved to ended or cancelled.
 */
#include "engine/menu.h"

#include <algorithm>

#include "engine/renderer.h"
#include "engine/scene.h"

namespace eng {

// ---------------------------------------------------------------- item

MenuImageItem::MenuImageItem() { setAnchor({0.5f, 0.5f}); }

MenuImageItem* MenuImageItem::create(const std::string& normal, const std::string& pressed, Callback cb) {
    auto* item = new MenuImageItem();
    item->loadNormalImage(normal);
    if (!pressed.empty()) item->loadPressedImage(pressed);
    item->callback_ = std::move(cb);
    return item;
}

bool MenuImageItem::loadNormalImage(const std::string& file) {
    normal_ = TextureCache::get().load(file);
    // The item takes the picture's size, which is also its touch area. After a failed load the old
    // size stays.
    if (normal_) setSize(normal_->size());
    return bool(normal_);
}

bool MenuImageItem::loadPressedImage(const std::string& file) {
    pressed_ = TextureCache::get().load(file);
    return bool(pressed_);
}

void MenuImageItem::activate() {
    if (!callback_) return;
    RefPtr<MenuImageItem> keep(this);  // the callback may remove the item or its menu
    // A copy is called, so replacing callback_ during the call does not destroy the function that
    // is running.
    Callback cb = callback_;
    cb(this);
}

bool MenuImageItem::hitTest(Vec2 world) const {
    return worldTransform().applyToRect(Rect(0, 0, size().width, size().height)).contains(world);
}

void MenuImageItem::draw(Renderer& r, const Affine& world, Color4 color) const {
    const Texture* t = selected_ && pressed_ ? pressed_.get() : normal_.get();
    if (!t || !t->sdl()) return;
    r.drawRect(t->sdl(), world, Rect(0, 0, size().width, size().height), t->uv(), color);
}

// ---------------------------------------------------------------- menu

Menu::Menu() {
    setSize(visibleSize());
    auto* l = TouchListener::create();
    l->swallow = true;
    l->onBegan = [this](const Touch& t) {
        if (!visibleInTree()) return false;
        MenuImageItem* item = itemAt(t.location);
        if (!item) return false;
        tracking_ = true;
        selected_ = item;
        item->setSelected(true);
        return true;
    };
    // Sliding off an item leaves selected_ null while tracking goes on, so sliding back, or onto
    // another item, selects again.
    l->onMoved = [this](const Touch& t) {
        if (!tracking_) return;
        MenuImageItem* item = itemAt(t.location);
        if (item == selected_) return;
        if (MenuImageItem* old = selectedItem()) old->setSelected(false);
        selected_ = item;
        if (item) item->setSelected(true);
    };
    l->onEnded = [this](const Touch& t) {
        if (!tracking_) return;
        // The touch state is cleared before activate(), whose callback may destroy the menu;
        // nothing after that call touches the menu.
        tracking_ = false;
        MenuImageItem* item = selectedItem();
        selected_ = nullptr;
        if (!item) return;
        item->setSelected(false);
        if (item->hitTest(t.location)) item->activate();
    };
    l->onCancelled = [this](const Touch&) {
        tracking_ = false;
        if (MenuImageItem* old = selectedItem()) old->setSelected(false);
        selected_ = nullptr;
    };
    addTouchListener(l);
}

Menu* Menu::create() { return new Menu(); }

Menu* Menu::create(std::initializer_list<MenuImageItem*> items) {
    auto* m = new Menu();
    for (MenuImageItem* i : items) {
        if (i) m->addItem(i);
    }
    return m;
}

MenuImageItem* Menu::selectedItem() const {
    // An item removed while pressed is no longer ours to touch.
    const auto& c = children();
    // selected_ is compared as a pointer and not followed, so an item that has since been
    // destroyed gives null.
    return std::find(c.begin(), c.end(), selected_) != c.end() ? selected_ : nullptr;
}

MenuImageItem* Menu::itemAt(Vec2 world) const {
    const auto& order = childrenInDrawOrder();
    // Runs from the last drawn to the first, so the topmost item wins where two overlap. The
    // decrement inside the test makes an empty list end at once.
    for (size_t i = order.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuImageItem*>(order[i]);
        if (item && item->visible() && item->enabled() && item->hitTest(world)) return item;
    }
    return nullptr;
}

}  // namespace eng
