#include "ui/Toast.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "state/GameManager.h"

namespace {
constexpr const char* kBoard = "res/img/Shop/Dialog_Broad.png";
constexpr const char* kMessage = "bg.jpg";
constexpr const char* kButton = "bt.png";
}  // namespace

Toast* Toast::create() { return eng::Create::initialised<Toast>(); }
std::vector<std::string> Toast::images() { return {kBoard, kMessage, kButton}; }

bool Toast::init() {
    using namespace eng;
    const Size vis = Director::get().visibleSize();
    const float w = vis.width, h = vis.height;
    // Twice the screen around it, so it still covers everything while the dialog is scaled
    // down.
    ColorLayer* dim = ColorLayer::create({0, 0, 0, 150}, {2 * w, 2 * h});
    dim->setPosition(-w / 2, -h / 2);
    addChild(dim);
    Sprite* board = Sprite::createWithImage(kBoard);
    board->setPosition(w / 2, h / 2);
    addChild(board);
    Sprite* message = Sprite::createWithImage(kMessage);
    message->setPosition(400.f, 240.f);
    addChild(message);
    Button* button = Button::create(kButton, kButton);
    button->setPosition(400.f, 110.f);
    button->setTouchCallback([this](Button* b, TouchEventKind k) { menuCloseCallBack(b, k); });
    addChild(button);

    // It pops in around the middle of the screen.
    setAnchor({0.5f, 0.5f});
    setPosition(w / 2, h / 2);
    setScale(0.5f);
    run(act::ease(act::scaleTo(1.f, 1.f), ease::elasticOutWith(0.35f)));

    // Nothing beneath the dialog can be touched while it is open; its button, drawn above
    // the listener's node, is asked first.
    auto* guard = TouchListener::create();
    guard->swallow = true;
    guard->onBegan = [](const Touch&) { return true; };
    addTouchListener(guard);
    return true;
}

void Toast::menuCloseCallBack(eng::Button*, eng::TouchEventKind) {
    using namespace eng;
    run(act::sequence({act::scaleTo(0.3f, 0.01f), act::call([this] { dealClose(); })}));
}

void Toast::dealClose() {
    GameManager::getInstance()->dealButton = kClosedCode;
    // The clean-up stops the other closings still under way, so this runs once.
    eng::RefPtr<Toast> keep(this);
    removeFromParent(true);
}
