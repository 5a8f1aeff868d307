// The decorations of the item and equipment buttons: endless glows, prompts that keep
// sliding in, the in-use marks of the equipment and the item counters. They live on the HUD
// buttons, not on the play layer, so they go on while the game is stopped.
#include <string>

#include "engine/action.h"
#include "engine/sprite.h"
#include "game/GameScene.h"
#include "ui/UIUtils.h"

namespace {
const char* const kKnifeGlow[3] = {"bg_knife_1.png", "bg_knife_2.png", "bg_knife_3.png"};
const char* const kShalouGlow[4] = {"bg_shalou_1.png", "bg_shalou_2.png", "bg_shalou_3.png", "bg_shalou_4.png"};
const char* const kXgsyGlow[4] = {"bg_xgsy_2.png", "bg_xgsy_3.png", "bg_xgsy_4.png", "bg_xgsy_1.png"};
constexpr float kGlowFrameSeconds = 0.2f;
constexpr float kPromptSlide = 150.f;

// A glow where the button's "Effect" marks it; returns the marker.
eng::Node* addGlow(eng::Node* button, int frames, const char* const names[]) {
    eng::Node* marker = UIUtils::seekNodeByName(button, "Effect");
    if (!button || !marker) return marker;
    eng::Sprite* glow = eng::Sprite::create();
    glow->setPosition(marker->position());
    glow->run(UIUtils::getEffectAction(frames, names, kGlowFrameSeconds));
    button->addChild(glow);
    return marker;
}
}  // namespace

void GameScene::initEffect() {
    using namespace eng;
    Node* equips[2] = {equip1Button, equip2Button};
    for (int i = 0; i < 2; ++i) equipEffects[i] = addGlow(equips[i], 3, kKnifeGlow);

    for (int i = 0; i < 2; ++i) {
        Node* tip = UIUtils::seekNodeByName(equips[i], "Tips");
        equipTips[i] = tip;
        if (!tip) continue;
        tip->setPositionX(tip->positionX() - kPromptSlide);
        // 7.7 s a cycle: slide in, stay 5 s, vanish, wait 2 s at the left point in view.
        tip->run(act::repeatForever(act::sequence({act::moveBy(0.5f, {kPromptSlide, 0.f}), act::delay(5.f),
                                                   act::fadeOut(0.1f), act::call([tip] {
                                                       tip->setPositionX(tip->positionX() - kPromptSlide);
                                                       tip->setVisible(true);
                                                   }),
                                                   act::fadeIn(0.1f), act::delay(2.f)})));
    }

    for (int i = 0; i < 2; ++i) {
        equipHaveMarks[i] = UIUtils::seekNodeByName(equips[i], "Have");
        if (equipHaveMarks[i]) equipHaveMarks[i]->setVisible(false);
    }

    itemEffects[0] = addGlow(item1Button, 4, kShalouGlow);
    itemEffects[1] = addGlow(item2Button, 4, kXgsyGlow);

    shalouLabel = dynamic_cast<AtlasLabel*>(UIUtils::seekNodeByName(item1Button, "Num"));
    xgsyLabel = dynamic_cast<AtlasLabel*>(UIUtils::seekNodeByName(item2Button, "Num"));
    if (shalouLabel) shalouLabel->setText(std::to_string(shalouNum));
    if (xgsyLabel) xgsyLabel->setText(std::to_string(xgsyNum));

    if (haveEquipId == 1 && equipHaveMarks[0]) equipHaveMarks[0]->setVisible(true);
    if (haveEquipId == 2 && equipHaveMarks[1]) equipHaveMarks[1]->setVisible(true);
}
