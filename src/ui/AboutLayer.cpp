#include "ui/AboutLayer.h"

#include "engine/director.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "host/JniUtil.h"
#include "state/GameManager.h"
#include "ui/FreeGift.h"
#include "ui/OnScreen.h"

namespace {
constexpr const char* kInfoImage = "res/img/menu/about_bg.png";
constexpr const char* kCloseImage = "res/img/menu/close.png";
constexpr const char* kEnterImage = "res/img/menu/btn.png";
constexpr eng::Vec2 kClosePlace{680, 350};

// Clears the store's reference if it is this dialog. The store is not created for it.
void forget(AboutLayer* dialog) {
    GameManager* gm = GameManager::instance;
    if (gm && gm->aboutLayer.node() == dialog) gm->aboutLayer = nullptr;
}
}  // namespace

AboutLayer* AboutLayer::create() { return eng::Create::initialised<AboutLayer>(); }
std::vector<std::string> AboutLayer::images() { return {kInfoImage, kCloseImage, kEnterImage}; }

bool AboutLayer::init() {
    const eng::Size vis = eng::Director::get().visibleSize();
    reset({0, 0, 0, 100});

    eng::Sprite* info = eng::Sprite::createWithImage(kInfoImage);
    info->setPosition(vis.width / 2, vis.height / 2);
    addChild(info, 0);

    // Each button in its own menu at the origin, above the picture.
    auto addButton = [this](const char* file, eng::Vec2 at, eng::MenuImageItem::Callback cb) {
        DialogButton* item = DialogButton::create(file, file, std::move(cb));
        item->setPosition(at);
        eng::Menu* menu = eng::Menu::create({item});
        menu->setPosition(0.f, 0.f);
        addChild(menu, 1);
        return item;
    };
    DialogButton* close =
        addButton(kCloseImage, kClosePlace, [this](eng::MenuImageItem* item) { menuCloseCallBack(item); });
    addButton(kEnterImage, {400, 150}, [this](eng::MenuImageItem* item) { btnCallBack(item); });

    // While the host shows only the lower half of the design, (680, 350) is off screen, and
    // this dialog, which takes every touch, could not be closed: the close button comes down
    // into view then, at once and whenever the visible area changes while it is open.
    ui::keepOnScreenWhileOpen(this, close, kClosePlace);

    // Claims every touch that begins anywhere: nothing beneath the dialog gets one, while
    // its own menus, drawn above it, are asked first.
    auto* guard = eng::TouchListener::create();
    guard->swallow = true;
    guard->onBegan = [](const eng::Touch&) { return true; };
    addTouchListener(guard);
    return true;
}

AboutLayer::~AboutLayer() { forget(this); }

void AboutLayer::btnCallBack(eng::MenuImageItem*) { JniUtil::enterTesselGameCenter(); }

void AboutLayer::menuCloseCallBack(eng::MenuImageItem*) {
    eng::RefPtr<AboutLayer> keep(this);  // removing the dialog would free it here
    removeFromParent(true);
    forget(this);
}
