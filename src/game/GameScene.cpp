// Creation of the game scene: the scene tree, the goal panel, the score and the item
// counters, and the back key.
#include "game/GameScene.h"

#include <algorithm>
#include <string>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "host/JniUtil.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "ui/ButtonFeel.h"
#include "ui/FreeGift.h"
#include "ui/ImageLists.h"
#include "ui/Sound.h"
#include "ui/Toast.h"
#include "ui/UIUtils.h"

// Set by init() and not cleared by the destructor; while it is false, refushTextAlas() does
// nothing.
bool GameScene::isInGame = false;
bool GameScene::mustPauseGame = false;

namespace {
constexpr const char* kLogChannel = "game";
}  // namespace

const char* const GameScene::kGameLayout = "res/GameLayer.csb";
const char* const GameScene::kDialogLayout = "res/GameDialogLayer.csb";
const char* const GameScene::kFlashLayout = "res/WirthLayer.csb";
const char* const GameScene::kHelpLayout = "res/NewHelpLayer.csb";
const char* const GameScene::kTeachLayout = "res/TeachLayer.csb";
const char* const GameScene::kFreeGiftImage = "freeGift/mfdj.png";
const char* const GameScene::kDoublingImage = "freeGift/GamePrompt_Dialog_Btn_DoubScore.png";

eng::Scene* GameScene::createScene() { return createSceneWith<GameScene>(); }
GameScene* GameScene::create() { return createLayer<GameScene>(); }

// onlyLevel 0 takes in every level of the chapter, any other value just that one: images(2, 3)
// lists "2/GamePrompt_3.png" and no other goal picture. It is static and needs no scene, so the
// list can be built before a game exists.
std::vector<std::string> GameScene::images(int chapter, int onlyLevel) {
    std::vector<std::string> files;
    auto add = [&files](const std::vector<std::string>& more) { files.insert(files.end(), more.begin(), more.end()); };
    for (const char* layout : {kGameLayout, kDialogLayout, kFlashLayout}) add(eng::layoutImages(layout));
    // The help pages, lessons and message dialog of the chapter's scripted moments.
    bool help = false, lessons = false, message = false;
    auto levels = [onlyLevel](int level) { return onlyLevel == 0 || level == onlyLevel; };
    // The flags are gathered over all chosen levels first, so each extra layout is listed once,
    // however many levels need it.
    for (int level = 1; level <= chapters::kLevelsPerChapter; ++level) {
        if (!levels(level)) continue;
        const rules::LevelMoments m = rules::momentsOf(chapter, level);
        help = help || m.firstHelpPage > 0;
        lessons = lessons || m.itemLessons;
        message = message || m.messageBeforeStart;
    }
    if (help) add(eng::layoutImages(kHelpLayout));
    if (lessons) add(eng::layoutImages(kTeachLayout));
    if (message) add(Toast::images());
    const std::string c = std::to_string(chapter);
    files.push_back("res/img/Background/Bg_Game_" + c + ".jpg");
    for (int level = 1; level <= chapters::kLevelsPerChapter; ++level) {
        if (levels(level)) files.push_back(c + "/GamePrompt_" + std::to_string(level) + ".png");
    }
    // These are the numbers applyGoalPanel() can turn into "task_<number>.png". A goal kind that
    // is missing here still shows its icon, but the icon is not preloaded.
    for (int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 50, 100, 111}) {
        files.push_back("task_" + std::to_string(number) + ".png");
    }
    // The same range 0 to 2 that initData() enforces on haveEquipId, and the same names
    // makeBlade() builds; the three places must change together.
    for (int equip = 0; equip <= 2; ++equip) files.push_back("blade_" + std::to_string(equip) + ".png");
    files.insert(files.end(), {kFreeGiftImage, kDoublingImage});
    for (const char* juice : FruitSprite::particleNames) {
        eng::ParticleConfig config;
        // A burst whose settings cannot be loaded, or that names no texture, is left out, so the
        // list gets no empty file name.
        if (eng::ParticleConfig::loadCached(juice, config) && !config.texture.empty()) files.push_back(config.texture);
    }
    return files;
}

// Depends on the ids from initData() and the button from initUI(), so it is only meaningful after
// both. The button is null when adverts are off and hidden when no free gifts are left; either way
// the gift dialog's pictures are skipped.
std::vector<std::string> GameScene::preloadedImages() const {
    const bool freeGift = freeGiftButton && freeGiftButton->visible();
    return ui::joinImages({images(bigLevelId, levelId), freeGift ? FreeGift::images() : std::vector<std::string>{}});
}

GameScene::~GameScene() {
    // The store is not created for this: a scene that registered made it already.
    GameManager* gm = GameManager::instance;
    // Only this scene's own registration is cleared. If the next scene registered before this one
    // was destroyed, its entry must survive.
    if (gm && gm->getgGameScene() == this) gm->setgGameScene(nullptr);
}

// The order of the steps matters: initData() sets the ids and zeroes the goal counts,
// loadLevelInfo() uses the level id to fill the goals, and initUI() counts those goals and builds
// the panel from them. The scene registers itself with the store before any of this, and the
// destructor undoes that.
bool GameScene::init() {
    if (!BaseLayer::init()) return false;
    isInGame = true;
    JniUtil::isIngame(true);
    app::reseedFromClock();
    flyingObjects.clear();
    visibleSize = eng::Director::get().visibleSize();
    gameManager = GameManager::getInstance();
    gameManager->setgGameScene(this);
    if (gameManager->getIsHaveMusic()) {
        sound::playEffect("startandexit.mp3");
        sound::playMusic("bgmusic" + std::to_string(gameManager->getLevelId()) + ".mp3");
    }
    initData();
    loadLevelInfo();
    initUI();
    initEffect();
    enterGame();
    eng::TextureCache::get().preload(preloadedImages());

    // Needs the equipment number that initData() has checked. Added after the layouts and the play
    // layer, so the streak is drawn over them.
    blade = makeBlade(haveEquipId);
    addChild(blade);

    auto* keys = eng::KeyListener::create();
    keys->onReleased = [this](eng::Key key) { onKeyReleased(key); };
    addKeyListener(keys);

    auto* touches = eng::TouchListener::create();
    // The play layer covers the HUD layout, so a swallowed touch would not get through to the
    // buttons beneath it.
    touches->swallow = false;
    touches->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
    touches->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
    touches->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
    playLayer->addTouchListener(touches);

    scheduleEvery(kPollKey, kPollInterval, [this](float elapsed) { pollHostEvents(elapsed); });
    JniUtil::showAd(9);
    return true;
}

void GameScene::initData() {
    bigLevelId = gameManager->getBigLevelId();
    levelId = gameManager->getLevelId();
    score = 0;
    // A damaged store can hold anything; the game works on counts it can spend and on an
    // equipment it knows.
    haveEquipId = gameManager->getHaveEquipId();
    if (haveEquipId < 0 || haveEquipId > 2) {
        eng::log::debugf(kLogChannel, "stored equipment %d is unknown; playing without equipment", haveEquipId);
        haveEquipId = 0;
    }
    // A negative stored count becomes 0 here, in the scene's copy only; the store keeps its value.
    shalouNum = std::max(0, gameManager->getShalouNum());
    xgsyNum = std::max(0, gameManager->getXgsyNum());
    fuhuoNum = std::max(0, gameManager->getFuhuoNum());
    bombTimer = fruitTimer = clockTimer = comboTimer = 0.f;
    comboCount = 0;
    remainingTime = kGameSeconds;
    // The scene starts paused, so the Back key does nothing until the game has been started.
    isPaused = true;
    // initUI() counts upwards from these values, so they must be zero before it runs.
    goalCount = cutGoalCount = useGoalCount = 0;
    // Stand-by values only: initUI() calls setThrowMode(), which replaces both intervals with the
    // chapter's.
    fruitInterval = 1.0f;
    bombIntervalBase = 1.0f;
    bigFruitShown = false;
    bigFruit = nullptr;
    bigFruitHits = 0;
    tutorial1Shown = tutorial2Shown = false;
    hasScoreGoal = false;
    timeBonusPending = false;
    timeBonuses = {};
    throwMode = rules::ThrowMode::Normal;
    moments = rules::momentsOf(bigLevelId, levelId);
    countdownWarning = false;
    // A code left by a scene that is gone (a doubling granted after its player left) is not
    // this game's: it would start the game behind the help pages.
    if (gameManager->dealButton != 0) {
        eng::log::debugf(kLogChannel, "pending code %d of an earlier game dropped", gameManager->dealButton);
        gameManager->dealButton = 0;
    }
}

// One file holds the goals of a whole chapter, and levelId picks the level from it: chapter 2
// reads "2.json". The parsed value is spread over the scene's fields, which levelGoals() later
// puts together again. Unused goal slots hold -1, which initUI() relies on when it counts.
void GameScene::loadLevelInfo() {
    const std::string file = std::to_string(bigLevelId) + ".json";
    // A missing file reads as empty text, which gives no goals.
    const std::string text = eng::FileSystem::get().readText(file);
    const goals::LevelGoals g = goals::parseLevelGoals(text, levelId);
    scoreTargets = g.scoreTargets;
    hasScoreGoal = g.hasScoreGoal;
    cutGoalKinds = g.cutGoalKinds;
    cutGoalTargets = g.cutGoalTargets;
    useGoalKinds = g.useGoalKinds;
    useGoalTargets = g.useGoalTargets;
    cutGoalProgress = {0, 0, 0};
    useGoalProgress = {0, 0, 0};
}

// All buttons share one callback, dealButtonClick(), and the tag tells them apart. Give a new
// button its own tag unless it should act like another, as GW_Confirm and GW_Close do with
// kWinTag.
eng::Button* GameScene::hudButton(eng::Node* root, const char* name, int tag) {
    return ui::bindButton(
        root, name, tag, [this](eng::Button* b, eng::TouchEventKind k) { dealButtonClick(b, k); }, kLogChannel);
}

// A dialog that the layout lacks gives null instead of a search below a null root, so initUI() can
// bind its buttons without checking each dialog.
eng::Button* GameScene::dialogButton(eng::Node* dialog, const char* name, int tag) {
    return dialog ? hudButton(dialog, name, tag) : nullptr;
}

// Children are added from back to front: background, HUD layout, play layer, free-gift button,
// dialogs. Moving an addChild changes what covers what.
void GameScene::initUI() {
    using eng::Node;
    eng::Sprite* background =
        eng::Sprite::createWithImage("res/img/Background/Bg_Game_" + std::to_string(bigLevelId) + ".jpg");
    background->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    addChild(background);

    gameLayout_ = eng::loadLayout(kGameLayout);
    // An empty node stands in for a layout that failed to load, so the searches below still have a
    // root. They find nothing, the fields stay null, and later code must check them.
    if (!gameLayout_) gameLayout_ = Node::create();  // logged by the loader
    addChild(gameLayout_);

    playLayer = eng::Layer::create();
    // FruitSprite's throw coordinates assume this size: the big fruit stops at (400, 240), the
    // centre, and arcs start or end outside 0 to 480.
    playLayer->setSize({800.f, 480.f});
    addChild(playLayer);

    for (int i = 0; i < 3; ++i) {
        const std::string name = "Task_" + std::to_string(i + 1);
        taskImages[i] = dynamic_cast<eng::ImageView*>(UIUtils::seekNodeByName(gameLayout_, name));
        if (taskImages[i]) taskImages[i]->setAutoSize(true);
    }
    // A kind of -1 marks an empty slot. The panel reads slots 0 to count - 1, so used slots must
    // come before empty ones: kinds {3, 5, -1} give a count of 2 and show slots 0 and 1.
    for (int i = 0; i < 3; ++i) {
        if (cutGoalKinds[i] != -1) ++cutGoalCount, ++goalCount;
        if (useGoalKinds[i] != -1) ++useGoalCount, ++goalCount;
    }
    // Needs both the pictures found above and the counts just made.
    applyGoalPanel();

    scoreLabel = dynamic_cast<eng::AtlasLabel*>(UIUtils::seekNodeByName(gameLayout_, "Score"));
    // Adding 0 leaves the score alone and only writes it to the label.
    setScoreNum(0);
    timeLabel = dynamic_cast<eng::AtlasLabel*>(UIUtils::seekNodeByName(gameLayout_, "Time"));
    setGameTime(0);

    backButton = hudButton(gameLayout_, "BackBtn", kBackTag);
    equip1Button = hudButton(gameLayout_, "Equip_1", kEquip1Tag);
    equip2Button = hudButton(gameLayout_, "Equip_2", kEquip2Tag);
    item1Button = hudButton(gameLayout_, "Item_1", kItem1Tag);
    item2Button = hudButton(gameLayout_, "Item_2", kItem2Tag);

    const bool adverts = JniUtil::getGGAD() > 0;
    if (adverts) {
        using namespace eng;
        freeGiftButton = Button::create(kFreeGiftImage, kFreeGiftImage);
        // Lines up with the first equipment button, or stands at x = 46 when the layout has none.
        freeGiftButton->setPosition(equip1Button ? equip1Button->positionX() : 46.f, 330.f);
        freeGiftButton->setTag(kFreeGiftTag);
        freeGiftButton->setTouchCallback([this](Button* b, TouchEventKind k) { dealButtonClick(b, k); });
        addChild(freeGiftButton);
        // The turns of 10, -20 and 10 degrees add up to zero, so the button is upright again after
        // each round of 0.7 seconds and does not drift.
        freeGiftButton->run(act::repeatForever(
            act::sequence({act::ease(act::rotateBy(0.05f, 10.f), ease::backInOut),
                           act::ease(act::rotateBy(0.1f, -20.f), ease::backInOut),
                           act::ease(act::rotateBy(0.05f, 10.f), ease::backInOut), act::delay(0.5f)})));
        // Hidden rather than not created: the pointer stays valid, and preloadedImages() looks at
        // the visibility.
        if (JniUtil::getAdFreeTimeLimit() <= 0) {
            eng::log::debug(kLogChannel, "qudiao freegift");
            freeGiftButton->setVisible(false);
        }
    }

    // A chapter without a banner has a null name here.
    if (const char* name = chapters::chapter(bigLevelId).bannerNode) {
        if (Node* banner = UIUtils::seekNodeByName(gameLayout_, name)) banner->setVisible(true);
    }
    setThrowMode(rules::ThrowMode::Normal);  // the chapter's own interval

    rightHead = UIUtils::seekNodeByName(gameLayout_, "Right_head");
    leftHead = UIUtils::seekNodeByName(gameLayout_, "Left_head");

    dialogLayout_ = eng::loadLayout(kDialogLayout);
    if (!dialogLayout_) dialogLayout_ = Node::create();
    pauseLayer = UIUtils::seekNodeByName(dialogLayout_, "PauseLayer");
    winLayer = UIUtils::seekNodeByName(dialogLayout_, "WinLayer");
    overLayer = UIUtils::seekNodeByName(dialogLayout_, "OverLayer");
    taskLayer = UIUtils::seekNodeByName(dialogLayout_, "TaskLayer");
    // The whole dialog layout starts hidden, which hides all four dialogs at once whatever their
    // own visibility.
    dialogLayout_->setVisible(false);
    addChild(dialogLayout_);
    dialogButton(pauseLayer, "ContinueBtn", kContinueTag);
    dialogButton(pauseLayer, "MainBtn", kMainTag);
    dialogButton(pauseLayer, "ExitBtn", kExitTag);
    dialogButton(taskLayer, "Start_btn", kStartTag);
    eng::Button* doubling = dialogButton(taskLayer, "Double_btn", kDoubleTag);
    dialogButton(overLayer, "GO_Return_Btn", kReviveTag);
    dialogButton(overLayer, "GO_Close_Btn", kOverCloseTag);
    dialogButton(winLayer, "GW_Confirm", kWinTag);
    dialogButton(winLayer, "GW_Close", kWinTag);
    if (doubling && JniUtil::getGGAD() > 0) {
        doubling->loadNormalImage(kDoublingImage);
        doubling->loadPressedImage(kDoublingImage);
    }
    if (auto* prompt = dynamic_cast<eng::ImageView*>(UIUtils::seekNodeByName(taskLayer, "TaskImage"))) {
        // The same path pattern that images() lists, so the picture is among the preloaded ones:
        // chapter 1, level 4 gives "1/GamePrompt_4.png".
        prompt->loadImage(std::to_string(bigLevelId) + "/GamePrompt_" + std::to_string(levelId) + ".png");
    }
}

void GameScene::applyGoalPanel() {
    // Which picture shows which goal, by the number of cut and use goals. Cells: 'c' k is cut
    // goal k, 'u' k use goal k, 0 nothing.
    struct Cell {
        char sort;
        int index;
    };
    struct Row {
        int cuts, uses;
        Cell cells[3];
    };
    // The nine rows are all the ways to have one to three goals, so a level without a row has
    // either no goals or more than three. One goal takes the first picture, two take the second
    // and third, and three take all.
    static const Row kRows[] = {
        {1, 0, {{'c', 0}, {0, 0}, {0, 0}}},     {0, 1, {{'u', 0}, {0, 0}, {0, 0}}},
        {1, 1, {{0, 0}, {'c', 0}, {'u', 0}}},   {2, 0, {{0, 0}, {'c', 0}, {'c', 1}}},
        {0, 2, {{0, 0}, {'u', 0}, {'u', 1}}},   {1, 2, {{'c', 0}, {'u', 0}, {'u', 1}}},
        {2, 1, {{'u', 0}, {'c', 0}, {'c', 1}}}, {3, 0, {{'c', 0}, {'c', 1}, {'c', 2}}},
        {0, 3, {{'u', 0}, {'u', 1}, {'u', 2}}},
    };
    const Row* row = nullptr;
    for (const Row& r : kRows) {
        if (r.cuts == cutGoalCount && r.uses == useGoalCount) row = &r;
    }
    // The goal labels stay null in this case. Goals are still counted, because showProgress()
    // accepts a null label.
    if (!row) {
        // No goals, or more than the panel's three places: nothing to show.
        if (goalCount > 3)
            eng::log::debugf(kLogChannel, "level has %d goals; the panel shows at most three", goalCount);
        return;
    }
    for (int place = 0; place < 3; ++place) {
        const Cell& cell = row->cells[place];
        eng::ImageView* picture = taskImages[place];
        if (!cell.sort || !picture) continue;
        const bool cut = cell.sort == 'c';
        const int number = cut ? cutGoalKinds[cell.index] : useGoalKinds[cell.index];
        picture->loadImage("task_" + std::to_string(number) + ".png");
        // The label is stored under the goal's index, not the picture's place. With two cut goals
        // and one use goal, the first picture's label becomes useGoalLabels[0] and the second's
        // cutGoalLabels[0].
        auto* num = dynamic_cast<eng::AtlasLabel*>(picture->childByName("Num"));
        (cut ? cutGoalLabels : useGoalLabels)[cell.index] = num;
        picture->setVisible(true);
    }
}

void GameScene::setScoreNum(int delta) {
    score = rules::addScore(score, delta);
    if (scoreLabel) scoreLabel->setText(std::to_string(score));
}

void GameScene::refushTextAlas() {
    if (!isInGame) return;
    GameManager* gm = GameManager::getInstance();
    xgsyNum = std::max(0, gm->getXgsyNum());
    shalouNum = std::max(0, gm->getShalouNum());
    if (shalouLabel) shalouLabel->setText(std::to_string(shalouNum));
    if (xgsyLabel) xgsyLabel->setText(std::to_string(xgsyNum));
}

void GameScene::onKeyReleased(eng::Key key) {
    if (key == eng::Key::Back && !isPaused) pauseGame();
}

void GameScene::showProgress(eng::AtlasLabel* label, int progress) {
    if (label) label->setText(std::to_string(progress));
}

// The result is a bit mask in which bit i stands for goal i, so only labels whose number changed
// are rewritten: a mask of 5 refreshes goals 0 and 2.
void GameScene::advanceCutGoals(int kind) {
    const unsigned advanced = rules::advanceGoals(cutGoalKinds, cutGoalCount, kind, cutGoalProgress);
    for (int i = 0; i < 3; ++i) {
        if (advanced & (1u << i)) showProgress(cutGoalLabels[i], cutGoalProgress[i]);
    }
}

// Works like advanceCutGoals(), but on the use goals, with the item's number as the kind.
void GameScene::countUse(int item) {
    const unsigned advanced = rules::advanceGoals(useGoalKinds, useGoalCount, item, useGoalProgress);
    for (int j = 0; j < 3; ++j) {
        if (advanced & (1u << j)) showProgress(useGoalLabels[j], useGoalProgress[j]);
    }
}

goals::LevelGoals GameScene::levelGoals() const {
    // The values are matched to the members of LevelGoals by position. Cut and use fields have the
    // same types, so swapping them would compile and mix up the goals.
    return {scoreTargets, hasScoreGoal, cutGoalKinds, cutGoalTargets, useGoalKinds, useGoalTargets};
}

// Sets the mode and both intervals together; writing one of the three fields alone would make
// throwMode disagree with the intervals in force. Reads bigLevelId, so initData() must have run.
void GameScene::setThrowMode(rules::ThrowMode mode) {
    throwMode = mode;
    const rules::ThrowIntervals iv = rules::intervalsFor(mode, chapters::chapter(bigLevelId).fruitInterval);
    fruitInterval = iv.fruitInterval;
    bombIntervalBase = iv.bombIntervalBase;
}

// Expects 0 to 2, the numbers that have a picture in images(). The streak is returned without a
// parent; the caller adds it to the scene, as init() does.
eng::MotionStreak* GameScene::makeBlade(int equipId) {
    return eng::MotionStreak::create(0.5f, 10.f, 10.f, eng::Color3::white(),
                                     "blade_" + std::to_string(equipId) + ".png");
}
