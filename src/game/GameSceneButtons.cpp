// Every button of the game scene reports here: the HUD, the four dialogs, the help pages,
// the item lessons and the free-gift button. The press feel is the same for all; the
// action on release depends on the tag.
#include "engine/action.h"
#include "engine/director.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "host/JniUtil.h"
#include "menus/LevelScene.h"
#include "menus/MainScene.h"
#include "state/GameManager.h"
#include "ui/ButtonFeel.h"
#include "ui/FreeGift.h"
#include "ui/Sound.h"
#include "ui/UIUtils.h"

namespace {
constexpr float kLeaveFadeSeconds = 1.f;
constexpr const char* kMenuMusic = "mainmenu.mp3";
// The click on touch down; the dialogs' opening sound is another file ("btnclick.mp3").
constexpr const char* kTouchSound = "btnClick.mp3";
constexpr const char* kOpenSound = "btnclick.mp3";
}  // namespace

void GameScene::showAction(eng::Node* dialog) {
    UIUtils::runShowAction(dialog);
    sound::playEffect(kOpenSound);
    // The screens this dialog leads to decode while it is up: the level grid from the pause
    // and end dialogs, the main menu from the pause dialog.
    if (dialog && (dialog == pauseLayer || dialog == overLayer || dialog == winLayer)) {
        eng::TextureCache::get().preload(LevelScene::images(bigLevelId));
    }
    if (dialog && dialog == pauseLayer) eng::TextureCache::get().preload(MainScene::images());
}

void GameScene::goToLevelSelection() {
    sound::playMusic(kMenuMusic);
    eng::Director::get().replaceSceneWithFade(LevelScene::createScene(), kLeaveFadeSeconds);
}

void GameScene::goToMainMenu() {
    sound::playMusic(kMenuMusic);
    eng::Director::get().replaceSceneWithFade(MainScene::createScene(), kLeaveFadeSeconds);
}

void GameScene::dealButtonClick(eng::Button* sender, eng::TouchEventKind kind) {
    using namespace eng;
    if (!sender || !ui::buttonFeel(sender, kind, kTouchSound)) return;
    GameManager* gm = GameManager::getInstance();
    auto afterATenth = [this](std::function<void()> then) {
        run(act::sequence({act::delay(0.1f), act::call(std::move(then))}));
    };
    const int tag = sender->tag();
    // The HUD and the free-gift button act on a running game only: while the game is stopped
    // (before its start, in a lesson, at its end) a tap must neither spend an item nor open
    // a second dialog.
    const bool hud = (tag >= kBackTag && tag <= kItem2Tag) || tag == kFreeGiftTag;
    if (hud && isPaused) return;
    switch (tag) {
        case kBackTag:
            JniUtil::pauseGame();
            pauseGame();
            break;
        case kEquip1Tag:
            if (gm->getIsHaveEquip1()) useEquip_1();
            break;
        case kEquip2Tag:
            if (gm->getIsHaveEquip2()) useEquip_2();
            break;
        case kItem1Tag:
            if (shalouNum >= 1) useSHALOU();
            break;
        case kItem2Tag:
            // Not during a rush nor while the big fruit stops the throws.
            if (rules::canStartRush(throwMode) && xgsyNum >= 1) useXGSY();
            break;
        case kContinueTag:
            UIUtils::runShowCloseAction(pauseLayer);
            resumeGame();
            break;
        case kMainTag:
            goToMainMenu();
            break;
        case kExitTag:
            goToLevelSelection();
            break;
        case kStartTag:
            UIUtils::runShowCloseAction(taskLayer);
            startGame();
            break;
        case kDoubleTag:
            if (JniUtil::getGGAD() > 0) JniUtil::showAd(0);
            break;
        case kHelpNextTag:
            // Page 1 has two next buttons: a press on the other one during the slide would
            // move the pages past the last page shown, leaving a shield with nothing to tap.
            if (helpSliding) break;
            helpSliding = true;
            sender->setTouchEnabled(false);
            for (Node* page : helpPages) {
                if (page) page->run(act::moveBy(0.5f, {-800.f, 0.f}));
            }
            run(act::sequence({act::delay(0.5f), act::call([this] { helpSliding = false; })}));
            break;
        case kHelpGoalsTag:
            UIUtils::runShowCloseAction(levelId == 1 ? helpPages[3] : helpPages[4]);
            afterATenth([this] { showAction(taskLayer); });
            break;
        case kHelpGoalsAfterTipsTag:
            UIUtils::runShowCloseAction(helpPages[4]);
            afterATenth([this] { showAction(taskLayer); });
            break;
        case kHelpPlayTag:
            UIUtils::runShowCloseAction(helpPages[4]);
            startGame();
            break;
        case kReviveTag:
            fuhuoNum = gm->getFuhuoNum();
            if (fuhuoNum >= 1) {
                UIUtils::runShowCloseAction(overLayer);
                fuhuo();
            }
            break;
        case kOverCloseTag:
            UIUtils::runShowCloseAction(overLayer);
            afterATenth([this] { goToLevelSelection(); });
            break;
        case kWinTag:
            UIUtils::runShowCloseAction(winLayer);
            afterATenth([this] { goToLevelSelection(); });
            break;
        case kLessonShalouTag:
            resumeActions();
            useSHALOU();
            if (teachLayer) teachLayer->setVisible(false);
            break;
        case kLessonXgsyTag:
            resumeActions();
            useXGSY();
            if (xgsyTeachLayer) xgsyTeachLayer->setVisible(false);
            if (teachLayer) teachLayer->setVisible(false);
            break;
        case kFreeGiftTag:
            isPaused = true;
            stopActions();
            if (FreeGift* gift = FreeGift::create()) {
                gift->createUi(0);
                addChild(gift, 100);
            }
            break;
        default:
            break;
    }
}
