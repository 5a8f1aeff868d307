#pragma once
// Code-made image buttons and the menu node that dispatches touches to them.
//
// A menu claims (and swallows) a touch that begins on one of its visible, enabled items
// while the menu itself is visible in the tree; the item under the finger shows its
// pressed image, and lifting the finger over it calls its callback. Lifting elsewhere,
// or a cancelled touch, calls nothing.
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/input.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

class MenuImageItem : public Node {
public:
    using Callback = std::function<void(MenuImageItem* sender)>;
    // A missing pressed image (or an empty name) shows the normal one while pressed.
    static MenuImageItem* create(const std::string& normal, const std::string& pressed, Callback cb = {});

    bool loadNormalImage(const std::string& file);
    bool loadPressedImage(const std::string& file);
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e) { enabled_ = e; }
    bool enabled() const { return enabled_; }
    bool selected() const { return selected_; }
    void setSelected(bool s) { selected_ = s; }
    // Runs the callback (the menu calls it on release inside).
    void activate();
    bool hitTest(Vec2 world) const;

    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    MenuImageItem();

private:
    RefPtr<Texture> normal_, pressed_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class Menu : public Node {
public:
    // A menu at the origin; its items are positioned in its space.
    static Menu* create();
    static Menu* create(std::initializer_list<MenuImageItem*> items);
    void addItem(MenuImageItem* item) { addChild(item); }
    // The item a touch is on (topmost drawn first), if any.
    MenuImageItem* itemAt(Vec2 world) const;
    // The item being pressed, while it is still one of the menu's children.
    MenuImageItem* selectedItem() const;

protected:
    Menu();

private:
    MenuImageItem* selected_ = nullptr;  // non-owning; checked against the children before use
    bool tracking_ = false;
};

}  // namespace eng
