// The clock of a game: the frame step throws fruits and bombs and runs the once-a-second
// combo check and clock step; start, pause and resume; the poll that turns the host's
// requests and the message dialog's close into pauses and starts.
#include <cmath>

#include "engine/log.h"
#include "game/GameScene.h"
#include "host/JniUtil.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "ui/Toast.h"
#include "ui/UIUtils.h"

namespace {
constexpr const char* kLogChannel = "game";
}  // namespace

void GameScene::update(float dt) {
    // Returning before the timers are stepped freezes them, so time spent stopped brings no throws
    // and costs no seconds on the clock.
    if (isPaused) return;
    ageFloatingPoints(dt);
    // stepFrame works on this copy, so the four timers must be written back below or the next
    // frame would start from the old values.
    rules::FrameTimers timers{comboTimer, fruitTimer, bombTimer, clockTimer};
    const rules::FrameFires fires = rules::stepFrame(timers, dt, {fruitInterval, bombIntervalBase});
    comboTimer = timers.comboTimer;
    fruitTimer = timers.fruitTimer;
    bombTimer = timers.bombTimer;
    clockTimer = timers.clockTimer;
    if (fires.comboCheck) countCutNum();
    if (fires.fruitThrow) {
        createFruit();
        createFruit();
    }
    if (fires.bombThrow) {
        if (FruitSprite* bomb = FruitSprite::createBomSprite()) {
            playLayer->addChild(bomb);
            // The object goes into the list as well as the play layer, because cutBomb clears the
            // screen by walking this list.
            flyingObjects.emplace_back(bomb);
        }
    }
    // Comes last because it can end the game: overGame then pauses the children of the play layer,
    // including those thrown in this frame.
    if (fires.clockStep > 0.f) setGameTime(-fires.clockStep);
}

void GameScene::createFruit() {
    // Scales the draw to a whole kind: 0.5 gives floor(7.0) = 7, and a draw just below 1 gives 13.
    const int kind = int(std::floor(14.0 * app::uniform01()));
    if (FruitSprite* fruit = FruitSprite::createFruitSprite(kind)) {
        playLayer->addChild(fruit);
        flyingObjects.emplace_back(fruit);
    }
}

void GameScene::startGame() {
    // With a message due, the game stays stopped here; pollHostEvents starts it once the message
    // reports that it has closed.
    if (moments.messageBeforeStart) {
        if (Toast* message = Toast::create()) addChild(message);
        return;
    }
    startGame1();
}

void GameScene::startGame1() {
    eng::log::debugf(kLogChannel, "game started: chapter %d level %d score factor %d", bigLevelId, levelId,
                     GameManager::getInstance()->getDoubleTemp());
    isPaused = false;
    scheduleFrameUpdate();  // once on, it stays on; asking again changes nothing
}

void GameScene::stopActions() {
    // Set before the null check, so the frame step stops even without a play layer. Only that
    // layer's children are paused; actions run on the scene itself, such as the end of a rush, are
    // not paused here.
    isPaused = true;
    if (!playLayer) return;
    for (eng::Node* child : playLayer->children()) child->pauseActivity();
}

void GameScene::resumeActions() {
    isPaused = false;
    if (playLayer) {
        for (eng::Node* child : playLayer->children()) child->resumeActivity();
    }
    if (freeGiftButton && JniUtil::getAdFreeTimeLimit() <= 0) freeGiftButton->setVisible(false);
}

void GameScene::pauseGame() {
    stopActions();
    showAction(pauseLayer);
}

void GameScene::resumeGame() {
    UIUtils::runShowCloseAction(pauseLayer);
    resumeActions();
}

void GameScene::pollHostEvents(float) {
    if (mustPauseGame) {
        if (!isPaused) {
            eng::log::debug(kLogChannel, "paused at the host's request");
            stopActions();
            showAction(pauseLayer);
        }
        // Cleared even when the game was already stopped, so an old request cannot pause it after
        // it resumes.
        mustPauseGame = false;
    }
    GameManager* gm = GameManager::getInstance();
    // The value stays set through this block; the last check clears it, so the next poll does not
    // start the game again.
    if (gm->dealButton == kDoublingGranted) {
        UIUtils::runShowCloseAction(taskLayer);
        gm->setDoubleTemp(2);
        startGame();
    }
    if (gm->dealButton == kMessageClosed) {
        gm->dealButton = 0;
        // Calls startGame1 directly, since startGame would open the message again while
        // messageBeforeStart is set.
        startGame1();
    }
    if (gm->dealButton == kDoublingGranted) {
        gm->dealButton = 0;
        gm->resumeGame();
    }
}
