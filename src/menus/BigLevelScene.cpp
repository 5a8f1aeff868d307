/*
 * Builds the chapter screen and carries out its taps. init() loads the layout, hides the locks of
 * the opened chapters and starts the entrance, whose moves end at the positions initUI() recorded.
 * Taps on the back button and the chapter buttons meet in dealButtonClick(), which tells them
 * apart by tag. A chosen chapter reaches the level grid through GameManager, while the number of
 * open chapters comes from the store and is checked on each chapter tap.
 */
#include "menus/BigLevelScene.h"

#include <algorithm>
#include <string>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "host/JniUtil.h"
#include "menus/LevelScene.h"
#include "menus/MainScene.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "ui/ButtonFeel.h"
#include "ui/ImageLists.h"
#include "ui/Sound.h"
#include "ui/UIUtils.h"

namespace {
constexpr std::string_view kLogChannel = "chapters";
constexpr float kOffscreen = 100.f;
constexpr const char* kLayout = "res/BigLevelLayer.csb";
}  // namespace

eng::Scene* BigLevelScene::createScene() { return createSceneWith<BigLevelScene>(); }
BigLevelScene* BigLevelScene::create() { return createLayer<BigLevelScene>(); }
std::vector<std::string> BigLevelScene::images() { return eng::layoutImages(kLayout); }

std::vector<std::string> BigLevelScene::preloadedImages() {
    std::vector<std::string> files = ui::joinImages({images(), MainScene::images()});
    // Clamped so that a damaged value cannot ask for the grid of a chapter that does not exist: a
    // stored 0 counts as 1, a stored 7 as 3. With 2 stored, the grids of chapters 1 and 2 are
    // added.
    const int open =
        std::clamp(eng::Store::get().intValue(GameManager::kOpenBigLevelKey, 1), 1, chapters::kChapterCount);
    for (int chapter = 1; chapter <= open; ++chapter) {
        const std::vector<std::string> grid = LevelScene::images(chapter);
        files.insert(files.end(), grid.begin(), grid.end());
    }
    return files;
}

bool BigLevelScene::init() {
    if (!BaseLayer::init()) return false;
    GameScene::isInGame = false;
    JniUtil::isIngame(false);
    sound::playEffect("startandexit.mp3");
    size_ = eng::Director::get().visibleSize();
    chosen_ = 0;
    // These three run in this order: initUI() finds the buttons and records where they belong,
    // setLockStatus() looks for locks inside them, and enterGameAction() then moves them away from
    // their places.
    initUI();
    setLockStatus();
    enterGameAction();
    eng::TextureCache::get().preload(preloadedImages());

    auto* keys = eng::KeyListener::create();
    keys->onReleased = [](eng::Key key) {
        // The key leaves at once, without the exit moves the back button plays.
        if (key == eng::Key::Back) eng::Director::get().replaceScene(MainScene::createScene());
    };
    addKeyListener(keys);

    if (JniUtil::getGGAD() > 0) JniUtil::overAndLevelGame(0);
    return true;
}

void BigLevelScene::initUI() {
    layout_ = eng::loadLayout(kLayout);
    if (!layout_) layout_ = eng::Node::create();  // logged by the loader
    addChild(layout_);

    auto find = [this](const std::string& name, int tag) {
        return ui::bindButton(
            layout_, name, tag, [this](eng::Button* b, eng::TouchEventKind k) { dealButtonClick(b, k); }, kLogChannel);
    };
    backBtn = find("BackBtn", kBack);
    // LevelBtn_1 gets tag 101 and LevelBtn_3 tag 103, so a tag minus kBack is the chapter number.
    for (int i = 0; i < 3; ++i) levelBtn[i] = find("LevelBtn_" + std::to_string(i + 1), kChapter1 + i);

    if (backBtn) backHome_ = backBtn->position();
    for (int i = 0; i < 3; ++i) {
        if (levelBtn[i]) levelHome_[i] = levelBtn[i]->position();
    }
}

void BigLevelScene::setLockStatus() {
    openBigLevel_ = eng::Store::get().intValue(GameManager::kOpenBigLevelKey, 1);
    // Chapter 1 is open to everyone; a damaged value below it must not lock the whole game.
    if (openBigLevel_ < 1) {
        eng::log::debugf(kLogChannel, "openBigLevelId %d is out of range; chapter 1 stays open", openBigLevel_);
        openBigLevel_ = 1;
    }
    // With openBigLevel_ at 2, the locks of chapters 1 and 2 are hidden. A stored number above 3
    // needs no clamp here: it just hides all three.
    for (int i = 0; i < 3; ++i) {
        lock[i] = UIUtils::seekNodeByName(levelBtn[i], "Lock");
        // Locks of chapters beyond the open one keep what the layout gives them.
        if (lock[i] && i + 1 <= openBigLevel_) lock[i]->setVisible(false);
    }
}

void BigLevelScene::enterGameAction() {
    using namespace eng;
    if (levelBtn[0]) levelBtn[0]->setPositionX(-kOffscreen);
    if (levelBtn[1]) levelBtn[1]->setPositionY(-kOffscreen);
    if (levelBtn[2]) levelBtn[2]->setPositionX(size_.width + kOffscreen);
    for (int i = 0; i < 3; ++i) {
        if (levelBtn[i]) levelBtn[i]->run(act::ease(act::moveTo(1.0f, levelHome_[i]), ease::bounceOut));
    }
}

void BigLevelScene::exitGameAction() {
    using namespace eng;
    if (backBtn) backBtn->setVisible(false);
    if (levelBtn[0]) levelBtn[0]->run(act::moveTo(0.2f, {-kOffscreen, levelHome_[0].y}));
    // Each target keeps the button's home on the other axis, so it leaves in a straight line.
    if (levelBtn[1]) levelBtn[1]->run(act::moveTo(0.2f, {levelHome_[1].x, -kOffscreen}));
    if (levelBtn[2]) levelBtn[2]->run(act::moveTo(0.2f, {size_.width + kOffscreen, levelHome_[2].y}));
}

void BigLevelScene::dealButtonClick(eng::Button* button, eng::TouchEventKind kind) {
    if (!ui::buttonFeel(button, kind, kClickSound)) return;
    using namespace eng;
    const int tag = button->tag();
    if (tag == kBack) {
        exitGameAction();
        // The delay equals the 0.2 s of the exit moves, so the scene changes when the buttons are
        // out.
        run(act::sequence(
            {act::delay(0.2f), act::call([] { Director::get().replaceScene(MainScene::createScene()); })}));
        return;
    }
    if (tag < kChapter1 || tag > kChapter3) return;
    chosen_ = tag - kBack;
    if (chosen_ <= openBigLevel_) {
        // Must come before createScene(): LevelScene::init() reads the chapter from GameManager
        // while the grid is being built.
        GameManager::getInstance()->setBigLevelId(chosen_);
        Director::get().replaceScene(LevelScene::createScene());
    } else {
        if (JniUtil::getSdkKind() == 0) JniUtil::toastShow(0);
        // Back to 0, no chapter chosen, since the tap led nowhere.
        chosen_ = 0;
    }
}
