#include "game/GameScene.h"

#include "host/JniUtil.h"
#include "state/GameManager.h"

bool GameScene::isInGame = false;
bool GameScene::mustPauseGame = false;

GameScene::~GameScene() {
    // The store is not created for this: a scene that registered made it already.
    GameManager* gm = GameManager::instance;
    if (gm && gm->getgGameScene() == this) gm->setgGameScene(nullptr);
}

void GameScene::stopActions() {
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

void GameScene::refushTextAlas() {
    if (!isInGame) return;
    GameManager* gm = GameManager::getInstance();
    xgsyNum = gm->getXgsyNum();
    shalouNum = gm->getShalouNum();
    // The counters (shalouLabel, xgsyLabel) come with the HUD of the game-scene work.
}
