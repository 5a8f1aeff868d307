// The decorations of the item and equipment buttons: endless glows, prompts that keep
// sliding in, the in-use marks of the equipment and the item counters. They live on the HUD
// buttons, not on the play layer, so they go on while the game is stopped.
#include <string>

#include "engine/action.h"
#include "engine/atlas_label.h"
#include "engine/easing.h"
#include "engine/sprite.h"
#include "game/FloatingPoints.h"
#include "game/GameScene.h"
#include "ui/UIUtils.h"

namespace {
const char* const kKnifeGlow[3] = {"bg_knife_1.png", "bg_knife_2.png", "bg_knife_3.png"};
const char* const kShalouGlow[4] = {"bg_shalou_1.png", "bg_shalou_2.png", "bg_shalou_3.png", "bg_shalou_4.png"};
const char* const kXgsyGlow[4] = {"bg_xgsy_2.png", "bg_xgsy_3.png", "bg_xgsy_4.png", "bg_xgsy_1.png"};
constexpr float kGlowFrameSeconds = 0.2f;
constexpr float kPromptSlide = 150.f;
constexpr const char* kPointsAtlas = "res/img/game/digits_points.png";  // "+", "-" and the digits from '+'
constexpr int kPointsGlyphWidth = 20, kPointsGlyphHeight = 32;
constexpr int kPointsZ = 90;  // above the fruit and halves, under the combo pictures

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

void GameScene::floatPoints(eng::Vec2 at, int points) {
    using namespace eng;
    if (!playLayer) return;
    // White glyphs with a dark outline, packed into the fruit sheet: readable on any
    // background and juice, and drawn in the same call as the fruit beneath them.
    std::string text(1, points < 0 ? '-' : '+');
    text += std::to_string(points < 0 ? -points : points);
    AtlasLabel* label = AtlasLabel::create(text, kPointsAtlas, kPointsGlyphWidth, kPointsGlyphHeight, '+');
    label->setName(kFloatingPointsName);
    if (points < 0) label->setTint({255, 90, 70});

    // Beside or above the points still on show rather than over them.
    std::vector<floatpoints::Shown> shown;
    for (const ShownPoints& s : shownPoints) shown.push_back({s.label->position(), s.label->size(), s.age});
    label->setPosition(floatpoints::place(at, label->size(), shown, playLayer->size().width));
    shownPoints.push_back({label, 0.f});

    playLayer->addChild(label, kPointsZ);
    using floatpoints::kSeconds;
    label->run(act::spawn({act::ease(act::moveBy(kSeconds, {0.f, floatpoints::kRise}), floatpoints::easeOut),
                           act::sequence({act::delay(kSeconds - floatpoints::kFade), act::fadeOut(floatpoints::kFade),
                                          act::call([label] { label->removeFromParent(true); })})}));
}

void GameScene::ageFloatingPoints(float dt) {
    for (ShownPoints& s : shownPoints) s.age += dt;
    // No longer in the way (or no longer on the play layer at all).
    std::erase_if(shownPoints, [this](const ShownPoints& s) {
        return s.age >= floatpoints::kCrowdSeconds || s.label->parent() != playLayer;
    });
}
