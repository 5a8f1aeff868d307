// The 30-second clock: its label and warning music, the big fruit of chapter 2 level 1, the
// lessons of the first game, and the end of a game with its stars.
#include <string>

#include "engine/action.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/text_label.h"
#include "game/EndText.h"
#include "game/GameScene.h"
#include "host/JniUtil.h"
#include "state/GameManager.h"
#include "ui/Sound.h"
#include "ui/UIUtils.h"

namespace {
constexpr const char* kLogChannel = "game";
}  // namespace

void GameScene::setGameTime(float delta) {
    GameManager* gm = GameManager::getInstance();
    remainingTime = rules::addTime(remainingTime, delta);
    const rules::ClockFace face = rules::clockFace(remainingTime);
    if (face.runOut) {
        if (timeLabel) timeLabel->setText(face.text);
        if (!timeBonusPending) overGame();
        return;
    }
    if (face.warning) {
        if (timeLabel) {
            timeLabel->setText(face.text);
            timeLabel->setTint(eng::Color3::red());
        }
        if (!countdownWarning) {
            countdownWarning = true;
            sound::playMusic("daojishi.mp3");
        }
    } else {
        if (timeLabel) {
            timeLabel->setTint(eng::Color3::white());
            timeLabel->setText(face.text);
        }
        if (countdownWarning) {
            countdownWarning = false;
            sound::playMusic("bgmusic" + std::to_string(gm->getLevelId()) + ".mp3");
        }
    }

    const rules::FirstGames first{gm->getIsFirstLevel_1(), gm->getIsFirstLevel_2()};
    if (rules::bigFruitDue(moments, bigFruitShown, remainingTime)) {
        bigFruitShown = true;
        setThrowMode(rules::ThrowMode::Stopped);
        bigFruit = FruitSprite::createBigLZSprite();
        if (bigFruit) playLayer->addChild(bigFruit);
        // On the scene, not the play layer: the big fruit leaves after ten seconds whether
        // or not the game has stopped meanwhile.
        run(eng::act::sequence({eng::act::delay(rules::kBigFruitSeconds), eng::act::call([this] {
                                    if (bigFruit) bigFruit->removeFromParent(true);
                                    bigFruit = nullptr;
                                    setThrowMode(rules::ThrowMode::Normal);
                                })}));
    }

    if (rules::lessonDue(moments, first, tutorial1Shown, remainingTime, rules::kXgsyLessonAt)) {
        stopActions();
        tutorial1Shown = true;
        newerHelp();
    }
    if (rules::lessonDue(moments, first, tutorial2Shown, remainingTime, rules::kShalouLessonAt)) {
        stopActions();
        tutorial2Shown = true;
        if (teachLayer && shalouTeachLayer) {
            teachLayer->setVisible(true);
            shalouTeachLayer->setVisible(true);
        } else {
            resumeActions();  // no lesson to wait for
        }
    }
}

namespace {
// The line an end dialog adds under its score (a text node of the dialog layout).
void setDialogLine(eng::Node* dialog, const char* name, const std::string& text) {
    if (auto* line = dynamic_cast<eng::TextLabel*>(dialog ? dialog->childByName(name) : nullptr)) line->setText(text);
}
}  // namespace

void GameScene::overGame() {
    GameManager* gm = GameManager::getInstance();
    // What the end of a game saves (the score factor, the stars and what they open, the
    // first-game flags) reaches the disk in one replacement of the file, written while the
    // end dialog comes up instead of holding up its frame.
    eng::Store::Batch saved(eng::Store::get());
    sound::playEffect("gameover.mp3");
    if (JniUtil::getGGAD() > 0) JniUtil::showAd(8);
    gm->setDoubleTemp(1);
    stopActions();

    const int stars =
        rules::starsFor(levelGoals(), score, cutGoalProgress, cutGoalCount, useGoalProgress, useGoalCount);
    eng::log::debugf(kLogChannel, "game over: chapter %d level %d score %d stars %d", bigLevelId, levelId, score,
                     stars);
    if (stars <= 0) {
        showAction(overLayer);
        if (auto* label = dynamic_cast<eng::AtlasLabel*>(overLayer ? overLayer->childByName("GO_Score_TA") : nullptr)) {
            label->setText(std::to_string(score));
        }
        setDialogLine(
            overLayer, "GO_Goal",
            endtext::failedGoal(levelGoals(), score, cutGoalProgress, cutGoalCount, useGoalProgress, useGoalCount));
    } else {
        gm->setStarAndUnLock(stars);
        showAction(winLayer);
        if (auto* label = dynamic_cast<eng::AtlasLabel*>(winLayer ? winLayer->childByName("GW_Score") : nullptr)) {
            label->setText(std::to_string(score));
        }
        const eng::Store& store = eng::Store::get();
        setDialogLine(
            winLayer, "GW_Hint",
            endtext::nextLevelHint(stars, bigLevelId, levelId, store.intValue(GameManager::openLevelKey(bigLevelId), 1),
                                   store.intValue(GameManager::kOpenBigLevelKey, 1)));
        if (stars >= 2) {
            run(eng::act::sequence({eng::act::delay(0.1f), eng::act::call([this, stars] { starAnimation(stars); })}));
        }
    }
    if (moments.firstGame == rules::FirstGameFlag::Level1) gm->setIsFirstLevel_1(false);
    if (moments.firstGame == rules::FirstGameFlag::Level2) gm->setIsFirstLevel_2(false);
    saved.commitInBackground();
}

void GameScene::starAnimation(int stars) {
    using namespace eng;
    if (!winLayer) return;
    Node* second = winLayer->childByName("Star_2");
    Node* third = winLayer->childByName("Star_3");
    if (second) {
        second->setScale(0.f);
        second->setVisible(true);
        second->run(act::scaleTo(1.f, 1.f));
    }
    if (stars == 2) {
        sound::playEffect("star1.mp3");
        return;
    }
    sound::playEffect("star2.mp3");
    if (third) {
        third->setScale(0.f);
        third->setVisible(true);
        third->run(act::sequence(
            {act::delay(1.f), act::call([] { sound::playEffect("star3.mp3"); }), act::scaleTo(0.6f, 1.f)}));
    }
}
