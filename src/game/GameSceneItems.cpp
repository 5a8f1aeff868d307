// The items and the equipment: the hourglass (ten more seconds), the xgsy rush, the revive
// and the two blades. Each use takes the count from the store, lowers it and writes it back
// at once, so the store is always current.
#include <string>

#include "engine/action.h"
#include "engine/text_label.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "ui/Sound.h"

namespace {
constexpr float kHeadPeekSeconds = 5.f;
}  // namespace

void GameScene::useSHALOU() {
    using namespace eng;
    GameManager* gm = GameManager::getInstance();
    timeBonuses.start();
    timeBonusPending = true;
    shalouNum = std::max(0, gm->getShalouNum() - 1);
    gm->setShalouNum(shalouNum);
    if (shalouLabel) shalouLabel->setText(std::to_string(shalouNum));

    TextLabel* label = TextLabel::createDefault("10");
    label->setTint(Color3::red());
    label->setPosition(400.f, 240.f);
    label->setScale(0.f);
    playLayer->addChild(label);
    label->run(act::sequence(
        {act::scaleTo(0.3f, 5.f), act::delay(0.5f), act::moveTo(0.5f, {770.f, 450.f}), act::call([this, label] {
             setGameTime(10.f);
             // Several can be under way: the clock may run out only once
             // the last of them has arrived.
             if (!timeBonuses.arrive()) timeBonusPending = false;
             label->removeFromParent(true);
         })}));
}

void GameScene::useXGSY() {
    using namespace eng;
    GameManager* gm = GameManager::getInstance();
    xgsyNum = std::max(0, gm->getXgsyNum() - 1);
    gm->setXgsyNum(xgsyNum);
    if (xgsyLabel) xgsyLabel->setText(std::to_string(xgsyNum));
    sound::playEffect("xgsy.mp3");
    countUse(goals::kXgsyItem);

    auto peek = [](Node* head, Vec2 by, Vec2 rest) {
        if (!head) return;
        head->setVisible(true);
        head->run(act::sequence({act::moveBy(0.5f, by), act::delay(kHeadPeekSeconds), act::call([head, rest] {
                                     head->setVisible(false);
                                     head->setPosition(rest);
                                 })}));
    };
    peek(leftHead, {100.f, 100.f}, {-45.f, -110.f});
    peek(rightHead, {-100.f, 100.f}, {845.f, -110.f});

    setThrowMode(rules::ThrowMode::Rush);
    run(act::sequence(
        {act::delay(rules::kRushSeconds), act::call([this] { setThrowMode(rules::ThrowMode::Normal); })}));
}

void GameScene::fuhuo() {
    GameManager* gm = GameManager::getInstance();
    fuhuoNum = std::max(0, gm->getFuhuoNum() - 1);
    gm->setFuhuoNum(fuhuoNum);
    bigFruitHits = 0;
    setGameTime(30.f);
    resumeGame();
}

void GameScene::useEquip_1() { useEquip(1); }
void GameScene::useEquip_2() { useEquip(2); }

void GameScene::useEquip(int n) {
    GameManager* gm = GameManager::getInstance();
    gm->setHaveEquipId(n);
    haveEquipId = n;
    if (blade) blade->removeFromParent(true);
    blade = makeBlade(n);
    addChild(blade);  // over everything added before it
    if (eng::Node* mine = equipHaveMarks[n - 1]) mine->setVisible(true);
    const bool ownsOther = n == 1 ? gm->getIsHaveEquip2() : gm->getIsHaveEquip1();
    if (eng::Node* other = equipHaveMarks[2 - n]; other && ownsOther) other->setVisible(false);
    countUse(n == 1 ? goals::kEquip1Item : goals::kEquip2Item);
}
