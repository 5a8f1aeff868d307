// Slicing: the blade trail follows the finger, every move event is tested against the
// bounding box of each flying object and of the big fruit; a hit splits and scores a fruit,
// sets off a bomb, and advances the goals. Combos are counted per touch and shown by the
// once-a-second check.
#include <cmath>
#include <string>

#include "engine/action.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "ui/Sound.h"

namespace {
// The combo pictures by level: five fruits and more, ten and more, ... fifty and more.
const char* const kComboFrameNames[10] = {"KeepCut_Count_5.png",  "KeepCut_Count_10.png", "KeepCut_Count_15.png",
                                          "KeepCut_Count_20.png", "KeepCut_Count_25.png", "KeepCut_Count_30.png",
                                          "KeepCut_Count_35.png", "KeepCut_Count_40.png", "KeepCut_Count_45.png",
                                          "KeepCut_Count_50.png"};
// One of n, drawn from the game's rand(): 1 to n.
int oneOf(int n) { return int(std::floor(n * app::uniform01())) + 1; }
}  // namespace

bool GameScene::onTouchBegan(const eng::Touch&) {
    comboCount = 0;
    return true;  // claimed but not swallowed: the HUD buttons beneath still get it
}

void GameScene::onTouchEnded(const eng::Touch&) {
    comboCount = 0;
    comboTimer = 0.f;
}

void GameScene::onTouchMoved(const eng::Touch& touch) {
    if (isPaused) return;
    const eng::Vec2 p = touch.location;
    // The trail is never reset: a new touch continues from where the last one ended.
    if (blade) blade->setPosition(p);

    if (bigFruit && bigFruit->boundingBox().contains(p)) {
        for (int i = 0; i < cutGoalCount && i < 3; ++i) {
            if (cutGoalKinds[i] != goals::kBigFruitKind) continue;
            ++bigFruitHits;
            if (!rules::bigFruitStepDue(bigFruitHits, cutGoalProgress[i])) continue;
            sound::playEffect("impact_4.mp3");
            ++cutGoalProgress[i];
            showProgress(cutGoalLabels[i], cutGoalProgress[i]);
            setScoreNum(rules::kBigFruitStepPoints);
            floatPoints(bigFruit->position(), rules::kBigFruitStepPoints);
            eng::ParticleSystem* juice = eng::ParticleSystem::create(bigFruit->getParticleName());
            juice->setPosition(bigFruit->position());
            juice->setAutoRemoveOnFinish(true);
            playLayer->addChild(juice, -100);
        }
    }

    const GameManager* gm = GameManager::getInstance();
    // By index: the bomb sequence empties the list, and the event ends there.
    for (size_t n = 0; n < flyingObjects.size(); ++n) {
        FruitSprite* object = flyingObjects[n].get();
        if (!object || !object->boundingBox().contains(p) || object->getIsCut()) continue;
        if (object->positionY() < 0.f) {
            // Still below the bottom edge: spoiled, not sliced, whatever it is.
            object->setIsCut(true);
            advanceCutGoals(goals::kBelowEdgeKind);
            continue;
        }
        const int type = object->getType();
        advanceCutGoals(type);
        object->setIsCut(true);
        if (type == FruitSprite::kBombType) {
            if (haveEquipId == 2) continue;  // the second blade makes bombs harmless
            sound::playEffect("zdbomb.mp3");
            floatPoints(object->position(), rules::kBombPoints);
            cutBomb();
            return;
        }
        ++comboCount;
        // The pick is drawn only when the sound plays, as a seeded game expects.
        if (gm->getIsHaveMusic()) sound::playEffect("impact_" + std::to_string(oneOf(4)) + ".mp3");
        object->cut(playLayer);
        object->removeFromParent(true);
        const int points = rules::fruitPoints(type, gm->getDoubleTemp(), haveEquipId);
        setScoreNum(points);
        floatPoints(object->position(), points);
        const std::string stain = object->getMarkName() + std::to_string(oneOf(2)) + ".png";
        eng::Sprite* mark = eng::Sprite::createWithFrameName(stain);
        mark->setPosition(p);
        mark->run(eng::act::sequence({eng::act::delay(3.f), eng::act::call([mark] { mark->removeFromParent(true); })}));
        playLayer->addChild(mark, -101);
    }
}

void GameScene::countCutNum() {
    const int index = rules::comboFrameIndex(comboCount);
    if (index < 0) return;  // the count goes on towards the next check
    const char* frame = kComboFrameNames[index];
    if (GameManager::getInstance()->getIsHaveMusic()) sound::playEffect("combo" + std::to_string(oneOf(3)) + ".mp3");
    advanceCutGoals(goals::kComboKind);
    eng::Sprite* picture = eng::Sprite::createWithFrameName(frame);
    picture->setPosition(400.f, 240.f);
    playLayer->addChild(picture, 100);
    picture->setScale(0.f);
    picture->run(eng::act::sequence({eng::act::scaleTo(0.1f, 1.2f), eng::act::delay(1.f),
                                     eng::act::call([picture] { picture->removeFromParent(true); })}));
    comboCount = 0;
}
