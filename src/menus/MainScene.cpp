/*
 * Builds the title menu, plays its entrance and exit, and acts on its buttons. initUI() finds the
 * layout's nodes, adds the buttons the host's answers call for and records each home position;
 * enterGameAction() then parks the nodes out of sight and brings them back to those homes. Button
 * taps, those inside the exit and award dialogs included, arrive in dealButtonClick() and are told
 * apart by tag. Leaving for the chapter screen starts exitGameAction() and replaces the scene
 * after a delay that lets its moves finish.
 */
#include "menus/MainScene.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "host/JniUtil.h"
#include "menus/BigLevelScene.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "ui/AboutLayer.h"
#include "ui/ButtonFeel.h"
#include "ui/FreeGift.h"
#include "ui/ImageLists.h"
#include "ui/Sound.h"
#include "ui/UIUtils.h"

namespace {
constexpr std::string_view kLogChannel = "menu";
// Everything that slides off screen goes this far past the edge.
constexpr float kOffscreen = 100.f;

constexpr const char* kLayout = "res/MainScene.csb";
constexpr const char* kSoundOnImage = "SoundOn.png";
constexpr const char* kSoundOffImage = "SoundOff.png";
constexpr const char* kMoreImage = "res/img/menu/more.png";
constexpr const char* kMorePressedImage = "res/img/menu/more1.png";
constexpr const char* kAboutImage = "res/img/menu/about.png";

// Accepts null, since the layout may lack the sound switch.
void setNormalImageOf(eng::Button* button, bool soundOn) {
    if (button) button->loadNormalImage(soundOn ? kSoundOnImage : kSoundOffImage);
}
}  // namespace

eng::Scene* MainScene::createScene() { return createSceneWith<MainScene>(); }
MainScene* MainScene::create() { return createLayer<MainScene>(); }

std::vector<std::string> MainScene::images() {
    std::vector<std::string> files = eng::layoutImages(kLayout);
    // Both sound pictures are listed whatever the present setting, because a tap on the switch
    // swaps them while the menu is open.
    files.insert(files.end(), {kSoundOnImage, kSoundOffImage, kMoreImage, kMorePressedImage, kAboutImage});
    return files;
}

std::vector<std::string> MainScene::preloadedImages() {
    return ui::joinImages({images(), FreeGift::images(), AboutLayer::images(), BigLevelScene::images()});
}

bool MainScene::init() {
    if (!BaseLayer::init()) return false;
    GameScene::isInGame = false;
    JniUtil::isIngame(false);
    app::reseedFromClock();
    // Needed before enterGameAction(), which works out the places beyond the right and top edges
    // from it.
    size_ = size();
    // Has to run before enterGameAction(): home positions read after the nodes were parked would
    // be the off-screen ones, and the entrance would end there.
    initUI();
    enterGameAction();
    eng::TextureCache::get().preload(preloadedImages());

    // The back key does nothing on the title screen; the listener keeps it from reaching
    // anything else.
    auto* keys = eng::KeyListener::create();
    keys->onReleased = [](eng::Key) {};
    addKeyListener(keys);

    JniUtil::showAd(9);
    return true;
}

eng::Button* MainScene::findButton(eng::Node* root, const char* name, int tag) {
    return ui::bindButton(
        root, name, tag, [this](eng::Button* b, eng::TouchEventKind k) { dealButtonClick(b, k); }, kLogChannel);
}

// Takes its column from musicHome_, so that must be set before the call. The button comes back
// without a parent: the caller either adds it to a node or releases it.
eng::Button* MainScene::makeCodeButton(const char* normal, const char* pressed, int tag, float y) {
    eng::Button* button = eng::Button::create(normal, pressed);
    button->setTag(tag);
    button->setPosition({musicHome_.x, y});
    button->setTouchCallback([this](eng::Button* b, eng::TouchEventKind k) { dealButtonClick(b, k); });
    return button;
}

void MainScene::initUI() {
    layout_ = eng::loadLayout(kLayout);
    if (!layout_) layout_ = eng::Node::create();  // logged by the loader; the menu stays usable
    addChild(layout_);

    musicBtn = findButton(layout_, "MusicBtn", kMusic);
    setNormalImageOf(musicBtn, GameManager::getInstance()->getIsHaveMusic());
    exitBtn = findButton(layout_, "ExitBtn", kExit);
    startBtn = findButton(layout_, "StartBtn", kStart);
    // The code-made buttons stand in the sound switch's column. They go into the layout's
    // root (at the menu's origin, so places are the same) rather than on top of the menu, so
    // that the layout's dialog backings cover them and an open dialog keeps them from taps.
    musicHome_ = musicBtn ? musicBtn->position() : eng::Vec2{};

    if (JniUtil::isTesselGameCenter() == 1) {
        aboutBtn = makeCodeButton(kAboutImage, kAboutImage, kAbout, 200);
        layout_->addChild(aboutBtn);
    }
    // Kept in a member because the entrance and exit moves test it later. They rely on kind 2
    // always producing both the more and the about button here.
    sdkKind_ = JniUtil::getSdkKind();
    if (sdkKind_ == 0 || sdkKind_ == 2) {
        moreBtn = makeCodeButton(kMoreImage, kMorePressedImage, kMore, 400);
        moreHome_ = moreBtn->position();
        // Kind 2 shows the button without asking the host; kind 0 shows it only when hasMore()
        // agrees.
        if (sdkKind_ == 2 || JniUtil::hasMore()) {
            layout_->addChild(moreBtn);
        } else {
            moreBtn->release();  // never shown: nobody adopted it
            // Cleared so that nothing later follows a pointer to the released button.
            moreBtn = nullptr;
        }
        aboutBtn = makeCodeButton(kAboutImage, kAboutImage, kAbout, 200);
        layout_->addChild(aboutBtn);
        aboutHome_ = aboutBtn->position();
    }

    gameLogo = UIUtils::seekNodeByName(layout_, "GameLogo");
    xxImage = UIUtils::seekNodeByName(layout_, "XXImage");
    exitLayer = UIUtils::seekNodeByName(UIUtils::seekNodeByName(layout_, "ExitBg"), "ExitLayer");
    // Both dialogs have a Close_btn, so each search starts at its own dialog's node; a search from
    // the layout's root could not tell the two apart.
    findButton(exitLayer, "Exit_btn", kQuit);
    findButton(exitLayer, "Close_btn", kCloseExit);
    loginLayer = UIUtils::seekNodeByName(layout_, "LoginLayer");
    findButton(loginLayer, "IsOk_btn", kAcceptAward);
    // Bound to its tag but hidden, which leaves IsOk_btn as the visible one of the two buttons
    // bound in this dialog.
    if (eng::Button* close = findButton(loginLayer, "Close_btn", kCloseAward)) close->setVisible(false);

    if (musicBtn) musicHome_ = musicBtn->position();
    // Homes are taken while the nodes still stand where the layout put them. A missing node leaves
    // its home at the default, and the moves that would use it are skipped by the same null check.
    if (startBtn) startHome_ = startBtn->position();
    if (exitBtn) exitHome_ = exitBtn->position();
    if (gameLogo) logoHome_ = gameLogo->position();
    if (xxImage) xxHome_ = xxImage->position();

    if (JniUtil::getGGAD() == 4) JniUtil::overAndLevelGame(0);
}

void MainScene::enterGameAction() {
    using namespace eng;
    // Everything is put in its starting place first, before any move begins. The start button
    // stays where it is and is shrunk to nothing instead.
    if (musicBtn) musicBtn->setPositionX(-kOffscreen);
    if (exitBtn) exitBtn->setPositionX(size_.width + kOffscreen);
    if (gameLogo) gameLogo->setPositionY(size_.height + kOffscreen);
    if (xxImage) xxImage->setPositionY(-kOffscreen);
    if (startBtn) startBtn->setScale(0);

    // The moves overlap by their delays: the picture arrives at 0.5 s and the logo at 2.0 s, exit
    // and sound switch travel from 1.2 s to 1.8 s, and the start button grows from 1.8 s to 2.8 s.
    if (xxImage) xxImage->run(act::moveTo(0.5f, xxHome_));
    if (gameLogo)
        gameLogo->run(
            act::sequence({act::delay(0), act::ease(act::moveTo(2.0f, logoHome_), ease::elasticInOutWith(0.3f))}));
    if (exitBtn) exitBtn->run(act::sequence({act::delay(1.2f), act::moveTo(0.6f, exitHome_)}));
    if (musicBtn) musicBtn->run(act::sequence({act::delay(1.2f), act::moveTo(0.6f, musicHome_)}));
    if (startBtn)
        startBtn->run(
            act::sequence({act::delay(1.8f), act::ease(act::scaleTo(1.0f, 1.0f), ease::elasticOutWith(0.3f))}));
    if (sdkKind_ == 2) {
        // No null check is needed, as initUI() always makes both buttons for kind 2. With kind 0
        // they take no part in the moves and stand in their places from the start.
        for (auto [button, home] : {std::pair{moreBtn, moreHome_}, std::pair{aboutBtn, aboutHome_}}) {
            button->setPositionX(-kOffscreen);
            button->run(act::sequence({act::delay(1.2f), act::moveTo(0.6f, home)}));
        }
    }
}

// Every move lasts 0.4 s, and a caller that replaces the scene has to wait at least that long.
// Targets keep the home coordinate of the other axis, so each node leaves in a straight line; the
// start button just disappears.
void MainScene::exitGameAction() {
    using namespace eng;
    if (gameLogo) gameLogo->run(act::moveTo(0.4f, {logoHome_.x, size_.height + kOffscreen}));
    if (exitBtn) exitBtn->run(act::moveTo(0.4f, {size_.width + kOffscreen, exitHome_.y}));
    if (musicBtn) musicBtn->run(act::moveTo(0.4f, {-kOffscreen, musicHome_.y}));
    if (startBtn) startBtn->setVisible(false);
    if (xxImage) xxImage->run(act::moveTo(0.4f, {xxHome_.x, -kOffscreen}));
    if (sdkKind_ == 2) {
        moreBtn->run(act::moveTo(0.4f, {-kOffscreen, moreHome_.y}));
        aboutBtn->run(act::moveTo(0.4f, {-kOffscreen, aboutHome_.y}));
    }
}

void MainScene::exitGame() {
    // Above 1, Exit opens the free-gift dialog inside the menu; at 1 or below the host is asked to
    // end the game.
    if (JniUtil::getGGAD() > 1) {
        if (FreeGift* gift = FreeGift::create()) {
            gift->createUi(1);
            addChild(gift, 9);
        }
    } else {
        JniUtil::exitGame();
    }
}

void MainScene::dealButtonClick(eng::Button* button, eng::TouchEventKind kind) {
    if (!ui::buttonFeel(button, kind, kClickSound)) return;
    using namespace eng;
    GameManager* gm = GameManager::getInstance();
    switch (button->tag()) {
        case kStart:
            // A first-time player gets the award dialog and stays on the menu; the way on is then
            // kAcceptAward. When the host's number is 2 the dialog is skipped and start leads
            // straight to the chapters.
            if (gm->getIsFirstGame() && JniUtil::getUmNumber() != 2) {
                UIUtils::runShowAction(loginLayer);
                return;
            }
            exitGameAction();
            // Waits out the 0.4 s of the exit moves before the scene is replaced.
            run(act::sequence(
                {act::delay(0.4f), act::call([] { Director::get().replaceScene(BigLevelScene::createScene()); })}));
            break;
        case kExit:
            exitGame();
            break;
        case kMusic:
            // The stored setting, the switch's picture and the music itself change together, so
            // that the picture keeps telling the state.
            if (gm->getIsHaveMusic()) {
                gm->setIsHaveMusic(false);
                setNormalImageOf(musicBtn, false);
                sound::stopMusic();
            } else {
                gm->setIsHaveMusic(true);
                setNormalImageOf(musicBtn, true);
                sound::playMusic(kMenuMusic);
            }
            break;
        case kQuit:
            // Reached from the exit dialog's Exit_btn, and ends the director directly instead of
            // going through exitGame().
            Director::get().end();
            break;
        case kCloseExit:
            UIUtils::runShowCloseAction(exitLayer);
            break;
        case kAcceptAward:
            UIUtils::runShowCloseAction(loginLayer);
            gm->getFirstGameAward();
            // The exit moves start 0.1 s after the tap, while the dialog is closing, and end at
            // 0.5 s; the scene is replaced at 0.6 s. The sequence runs on the menu itself, whose
            // nodes the first call moves.
            run(act::sequence({act::delay(0.1f), act::call([this] { exitGameAction(); }), act::delay(0.5f),
                               act::call([] { Director::get().replaceScene(BigLevelScene::createScene()); })}));
            break;
        case kCloseAward:
            UIUtils::runShowCloseAction(loginLayer);
            break;
        case kMore:
            JniUtil::viewMore();
            break;
        case kAbout:
            // Asked again at each tap: an answer of 1 opens the game's own about layer, any other
            // passes the request to the host.
            if (JniUtil::isTesselGameCenter() == 1) {
                if (AboutLayer* about = AboutLayer::create()) {
                    gm->aboutLayer = about;
                    // Above everything the menu holds, the exit's free-gift dialog included.
                    addChild(about, 10);
                }
            } else {
                JniUtil::yszc();
            }
            break;
        default:
            break;
    }
}
