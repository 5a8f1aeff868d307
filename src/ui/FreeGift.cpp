#include "ui/FreeGift.h"

#include <limits>
#include <string>

#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/text_label.h"
#include "host/JniUtil.h"
#include "state/GameManager.h"
#include "ui/OnScreen.h"

namespace {
constexpr const char* kLogChannel = "FreeGift";
constexpr eng::Color4 kDim{0, 0, 0, 100};
constexpr eng::Vec2 kOfferClosePlace{580, 320};

void addSprite(eng::Node* parent, const char* file, eng::Vec2 at, int z = 0, int tag = -1) {
    eng::Sprite* s = eng::Sprite::createWithImage(file);
    s->setPosition(at);
    parent->addChild(s, z, tag);
}

// Each button stands in its own menu at the origin, above the dialog's pictures.
eng::MenuImageItem* addButton(eng::Node* parent, const char* normal, const char* pressed, eng::Vec2 at,
                              eng::MenuImageItem::Callback cb) {
    DialogButton* item = DialogButton::create(normal, pressed, std::move(cb));
    item->setPosition(at);
    eng::Menu* menu = eng::Menu::create({item});
    menu->setPosition(0.f, 0.f);
    parent->addChild(menu, 1);
    return item;
}
}  // namespace

// ---------------------------------------------------------------- press feel

DialogButton* DialogButton::create(const std::string& normal, const std::string& pressed, Callback cb) {
    auto* b = new DialogButton();
    b->loadNormalImage(normal);
    if (!pressed.empty()) b->loadPressedImage(pressed);
    b->setCallback(std::move(cb));
    return b;
}

void DialogButton::draw(eng::Renderer& r, const eng::Affine& world, eng::Color4 color) const {
    if (!selected()) {
        MenuImageItem::draw(r, world, color);
        return;
    }
    // Shrink about the centre at draw time only, so the touch area stays where it was.
    float cx = size().width / 2, cy = size().height / 2;
    eng::Affine pressed{kPressedScale, 0.f, 0.f, kPressedScale, cx * (1 - kPressedScale), cy * (1 - kPressedScale)};
    MenuImageItem::draw(r, world * pressed, color);
}

// ---------------------------------------------------------------- dialog

std::vector<std::string> FreeGift::images() {
    return {"freeGift/bg.png",       "freeGift/close.png", "freeGift/qd1.png",  "freeGift/qd2.png",
            "freeGift/taketime.png", "freeGift/1.png",     "freeGift/2.png",    "freeGift/tdxx.png",
            "freeGift/btn1.png",     "freeGift/btn2.png",  "freeGift/tcyx.png", "freeGift/tcyx2.png",
            "freeGift/3.png",        "freeGift/4.png"};
}

FreeGift* FreeGift::create() { return eng::Create::initialised<FreeGift>(); }

bool FreeGift::init() {
    // The coloured layer's own initialisation: clear, the size of the screen.
    reset({0, 0, 0, 0});
    return true;
}

void FreeGift::createUi(int kind) {
    const eng::Size vis = eng::Director::get().visibleSize();
    const float w = vis.width, h = vis.height;
    const eng::Vec2 centre{w / 2, h / 2};
    reset(kDim);
    this->kind = kind;

    auto onClose = [this](eng::MenuImageItem* item) { menuCloseCallBack(item); };
    auto onFree = [this](eng::MenuImageItem* item) { freeButtonCallBack(item); };
    auto onExit = [this](eng::MenuImageItem* item) { exitGameCallBack(item); };

    switch (kind) {
        case 0: {
            buttonState = JniUtil::getAndroidRandom(2);
            jlwp = false;
            addSprite(this, "freeGift/bg.png", centre);
            eng::log::debugf(kLogChannel, "buttonState%d", buttonState);
            // While the host shows only the lower half of the design, (580, 320) is off screen,
            // and the free button does nothing until the host reports an advert: the close
            // button comes into view then, at once and on a resize while the offer is open.
            ui::keepOnScreenWhileOpen(
                this, addButton(this, "freeGift/close.png", "freeGift/close.png", kOfferClosePlace, onClose),
                kOfferClosePlace);
            freeButton = addButton(this, "freeGift/qd1.png", "freeGift/qd2.png", {w / 2, h * 9 / 30}, onFree);
            addSprite(this, "freeGift/taketime.png", {545, 115}, 2);
            eng::TextLabel* count =
                eng::TextLabel::create(std::to_string(JniUtil::getAdFreeTimeLimit()), "Consolas", 22);
            count->setTextColor(eng::Color3::yellow());
            count->setPosition(573, 115);
            addChild(count, 2, kCountLabelTag);
            // A host number outside 0 and 1 offers no prize picture.
            if (buttonState == 0) addSprite(this, "freeGift/1.png", centre, 0, kPrizeTag);
            if (buttonState == 1) addSprite(this, "freeGift/2.png", centre, 0, kPrizeTag);
            break;
        }
        case 1:
            buttonState = 4;
            jlwp = false;
            addSprite(this, "freeGift/tdxx.png", centre);
            eng::log::debugf(kLogChannel, "buttonState%d", buttonState);
            addButton(this, "freeGift/close.png", "freeGift/close.png", {580, 340}, onClose);
            addButton(this, "freeGift/btn1.png", "freeGift/btn2.png", {w * 3 / 10 + 50, 110}, onFree);
            addButton(this, "freeGift/tcyx.png", "freeGift/tcyx2.png", {w * 7 / 10 - 50, 110}, onExit);
            break;
        case 2: {
            int r = JniUtil::getAndroidRandom(2);
            if (r < 0) r = 0;
            // Saturated: every number from 2 up means the same (no prize), and a huge one
            // must not overflow.
            buttonState = r > std::numeric_limits<int>::max() - 5 ? std::numeric_limits<int>::max() : r + 5;
            jlwp = false;
            addSprite(this, "freeGift/bg.png", centre);
            eng::log::debugf(kLogChannel, "buttonState%d", buttonState);
            addButton(this, "freeGift/close.png", "freeGift/close.png", {580, 320}, onClose);
            addButton(this, "freeGift/qd1.png", "freeGift/qd2.png", {w / 2, h * 9 / 30}, onFree)->setTag(kConfirmTag);
            // The prize is granted as the dialog is filled; a host number above 1 grants nothing.
            if (buttonState == 5) {
                addSprite(this, "freeGift/3.png", centre, 0, kPrizeTag);
                GameManager::getInstance()->award(Item::Shalou, 1);
            } else if (buttonState == 6) {
                addSprite(this, "freeGift/4.png", centre, 0, kPrizeTag);
                GameManager::getInstance()->award(Item::Xgsy, 1);
            }
            break;
        }
        default:
            break;
    }

    // Claims every touch that begins anywhere, so nothing beneath the dialog gets one; the
    // dialog's own menus are drawn above it and are asked first.
    auto* guard = eng::TouchListener::create();
    guard->swallow = true;
    guard->onBegan = [](const eng::Touch&) { return true; };
    addTouchListener(guard);
    scheduleEvery(kPollKey, kPollInterval, [this](float dt) { updateUi(dt); });
}

void FreeGift::updateUi(float) {
    if (!jlwp) return;
    jlwp = false;
    // A second report while the grant is pending grants nothing more.
    if (!isScheduled(kAwardKey)) scheduleOnce(kAwardKey, kAwardDelay, [this](float dt) { delayAward(dt); });
}

void FreeGift::delayAward(float) {
    GameManager* gm = GameManager::getInstance();
    switch (buttonState) {
        case 0:
        case 1: {
            const bool hourglass = buttonState == 0;
            buttonState = hourglass ? 2 : 3;
            if (auto* prize = dynamic_cast<eng::Sprite*>(childByTag(kPrizeTag))) {
                prize->setImage(hourglass ? "freeGift/3.png" : "freeGift/4.png");
            }
            if (hourglass) {
                gm->award(Item::Shalou, 1);
            } else {
                gm->award(Item::Xgsy, 1);
                eng::log::debug(kLogChannel, "222");
            }
            if (freeButton) freeButton->setVisible(false);
            // Asked again: a host that counts down shows the lower count.
            if (auto* count = dynamic_cast<eng::TextLabel*>(childByTag(kCountLabelTag))) {
                count->setText(std::to_string(JniUtil::getAdFreeTimeLimit()));
            }
            if (hourglass) eng::log::debug(kLogChannel, "111");
            scheduleOnce(kConfirmKey, kConfirmDelay, [this](float dt) { zyic(dt); });
            break;
        }
        case 4:
            if (FreeGift* granted = FreeGift::create()) {
                granted->createUi(2);
                addChild(granted, kGrantedZOrder);
            }
            break;
        default:
            break;
    }
}

void FreeGift::zyic(float) {
    if (freeButton) freeButton->setVisible(true);
}

void FreeGift::freeButtonCallBack(eng::MenuImageItem*) {
    eng::log::debugf(kLogChannel, "buttonState%d", buttonState);
    if (buttonState == 0 || buttonState == 1 || buttonState == 4) {
        eng::log::debug(kLogChannel, "freegift");
        if (kind == 1) {
            JniUtil::freeGiftKind(kind);
        } else {
            JniUtil::freeGift();
        }
        return;
    }
    close();
}

void FreeGift::menuCloseCallBack(eng::MenuImageItem*) { close(); }

void FreeGift::exitGameCallBack(eng::MenuImageItem*) { JniUtil::exitGame(); }

void FreeGift::close() {
    eng::RefPtr<FreeGift> keep(this);  // removing the dialog (or its parent) would free it here
    // Only a granted dialog takes the exit offer it sits in along. A kind-0 or kind-1 dialog
    // whose host drew a number that lands on 5 or 6 removes itself alone, never the screen
    // it was added to.
    auto* offer = dynamic_cast<FreeGift*>(parent());
    if ((buttonState == 5 || buttonState == 6) && kind == 2 && offer) {
        offer->removeFromParent(true);
    } else {
        removeFromParent(true);
    }
    GameManager::getInstance()->resumeGame();
}
