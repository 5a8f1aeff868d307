/*
 * Builds the level grid of the chapter held in GameManager and starts the level that is tapped.
 * init() takes the chapter and the screen size first, because the background, the title, the
 * stored progress and the preload list all depend on them. loadLevelData() turns the stored open
 * level and star counts into what each button shows, and dealLevelClick() checks taps against that
 * same open level. Both ways back build a new chapter screen.
 */
#include "menus/LevelScene.h"

#include <algorithm>
#include <string>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "host/JniUtil.h"
#include "menus/BigLevelScene.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "ui/ButtonFeel.h"
#include "ui/ImageLists.h"
#include "ui/Sound.h"
#include "ui/UIUtils.h"

namespace {
constexpr const char* kLogChannel = "levels";
constexpr const char* kLayout = "res/LevelLayer.csb";
// images() and the drawing code both take their file names from these two helpers, so what is
// preloaded is what is shown. Chapter 2 gives LevelBg_2.jpg and title_2.png.
std::string backgroundOf(int chapter) { return "res/img/Background/LevelBg_" + std::to_string(chapter) + ".jpg"; }
std::string titleOf(int chapter) { return "title_" + std::to_string(chapter) + ".png"; }
}  // namespace

eng::Scene* LevelScene::createScene() { return createSceneWith<LevelScene>(); }
LevelScene* LevelScene::create() { return createLayer<LevelScene>(); }

std::vector<std::string> LevelScene::images(int chapter) {
    std::vector<std::string> files = eng::layoutImages(kLayout);
    files.push_back(backgroundOf(chapter));
    files.push_back(titleOf(chapter));
    return files;
}

std::vector<std::string> LevelScene::preloadedImages(int chapter) {
    // Covers the grid itself and the screens one step away in either direction: the chapter screen
    // behind it and the game ahead.
    return ui::joinImages({images(chapter), BigLevelScene::images(), GameScene::images(chapter)});
}

bool LevelScene::init() {
    if (!BaseLayer::init()) return false;
    GameScene::isInGame = false;
    JniUtil::isIngame(false);
    sound::playEffect("startandexit.mp3");
    size_ = eng::Director::get().visibleSize();
    // Whoever opens the grid must have set the chapter before creating the scene; it is not read
    // again afterwards.
    chapter_ = GameManager::getInstance()->getBigLevelId();
    initUI();
    // The chapter's games are the next screens: their pictures decode while the grid shows.
    eng::TextureCache::get().preload(preloadedImages(chapter_));

    auto* keys = eng::KeyListener::create();
    keys->onReleased = [](eng::Key key) {
        if (key == eng::Key::Back) eng::Director::get().replaceScene(BigLevelScene::createScene());
    };
    addKeyListener(keys);

    if (JniUtil::getGGAD() == 4) JniUtil::overAndLevelGame(0);
    JniUtil::showAd(9);
    return true;
}

void LevelScene::initUI() {
    eng::Sprite* background = eng::Sprite::createWithImage(backgroundOf(chapter_));
    background->setPosition(size_.width / 2, size_.height / 2);
    addChild(background);

    layout_ = eng::loadLayout(kLayout);
    // With an empty node in its place the name lookups below find nothing, and the background and
    // the back key remain.
    if (!layout_) layout_ = eng::Node::create();  // logged by the loader
    addChild(layout_);
    levelPanel = UIUtils::seekNodeByName(layout_, "LevelPanel");
    // The cast gives null for a node of another type as well as for a missing one, and
    // setTitleImage() then leaves the title alone.
    levelTitle = dynamic_cast<eng::ImageView*>(UIUtils::seekNodeByName(layout_, "LevelTitle"));
    setTitleImage(chapter_);
    loadLevelData(chapter_);

    backBtn = ui::bindButton(
        layout_, "BackBtn", kBackTag, [this](eng::Button* b, eng::TouchEventKind k) { dealButtonClick(b, k); },
        kLogChannel);
}

void LevelScene::setTitleImage(int chapter) {
    if (levelTitle) levelTitle->loadImage(titleOf(chapter));
}

void LevelScene::loadLevelData(int chapter) {
    eng::Store& store = eng::Store::get();
    // Level 1 is open to everyone: a damaged value below it must not lock the chapter.
    open_ = std::max(1, store.intValue(GameManager::openLevelKey(chapter), 1));
    for (int i = 1; i <= chapters::kLevelsPerChapter; ++i) {
        auto* button =
            dynamic_cast<eng::Button*>(levelPanel ? levelPanel->childByName("Level_" + std::to_string(i)) : nullptr);
        // Slots count from 0 and levels from 1: Level_1 is in slot 0, Level_8 in slot 7. A missing
        // button leaves null in its slot and the others are still set up.
        levelButtons[i - 1] = button;
        if (!button) {
            eng::log::debugf(kLogChannel, "layout has no level button %d", i);
            continue;
        }
        // Only differences from the layout's own look are applied. With open_ at 3, levels 4 to 8
        // swap their number for the lock, and levels 1 to 3 keep what the layout gives them apart
        // from their stars.
        if (i > open_) {
            if (eng::Node* num = button->childByName("Num_Image")) num->setVisible(false);
            if (eng::Node* lock = button->childByName("Lock")) lock->setVisible(true);
        } else {
            // A damaged count shows no more than the three stars there are.
            const int stars = std::clamp(store.intValue(GameManager::starKey(chapter, i), 0), 0, 3);
            // A count of 2 shows Star_1 and Star_2 and leaves Star_3 as the layout has it.
            for (int s = 1; s <= stars; ++s) {
                if (eng::Node* star = button->childByName("Star_" + std::to_string(s))) star->setVisible(true);
            }
        }
        // The tag is the level number dealLevelClick() reads back. Locked buttons get the callback
        // too; it is the handler that turns their taps away.
        button->setTag(i);
        button->setTouchCallback([this](eng::Button* b, eng::TouchEventKind k) { dealLevelClick(b, k); });
    }
}

void LevelScene::dealLevelClick(eng::Button* button, eng::TouchEventKind kind) {
    // The level buttons have no click sound.
    if (!ui::buttonFeel(button, kind, nullptr)) return;
    const int level = button->tag();
    // The upper bound matters when the stored open level is above 8, as open_ is limited only from
    // below.
    if (level > open_ || level < 1 || level > chapters::kLevelsPerChapter) return;
    // Set before the game scene is created, so that the choice is already in place while that
    // scene is built.
    GameManager::getInstance()->setLevelId(level);
    eng::Director::get().replaceScene(GameScene::createScene());
}

void LevelScene::dealButtonClick(eng::Button* button, eng::TouchEventKind kind) {
    if (!ui::buttonFeel(button, kind, kClickSound)) return;
    if (button->tag() != kBackTag) return;
    exitGameAction();
    // There is no exit move to wait for, so the delay is zero; the change of scene still runs as
    // an action of the grid instead of inside the touch callback.
    run(eng::act::sequence({eng::act::delay(0.f),
                            eng::act::call([] { eng::Director::get().replaceScene(BigLevelScene::createScene()); })}));
}
