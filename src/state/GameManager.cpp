#include "state/GameManager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/store.h"
#include "game/GameScene.h"
#include "state/Chapters.h"

namespace {
constexpr const char* kLogChannel = "GameManager";
eng::Store& store() { return eng::Store::get(); }
}  // namespace

GameManager* GameManager::instance = nullptr;

GameManager* GameManager::getInstance() {
    if (!instance) {
        instance = new GameManager();
        instance->init();
    }
    return instance;
}

void GameManager::resetForTests() {
    GameManager* gm = getInstance();
    gm->gameScene = nullptr;
    gm->aboutLayer = nullptr;
    gm->levelId = gm->bigLevelId = 0;
    gm->isHaveMusic = gm->isHaveEquip1 = gm->isHaveEquip2 = false;
    gm->isFirstGame = gm->isFirstLevel_1 = gm->isFirstLevel_2 = false;
    gm->haveEquipId = gm->shalouNum = gm->xgsyNum = gm->fuhuoNum = 0;
    gm->doubleTemp = gm->dealButton = 0;
    gm->init();
}

bool GameManager::init() {
    eng::Store& s = store();
    isHaveMusic = s.boolValue("isHaveMusic", true);
    isHaveEquip1 = s.boolValue("isHaveEquip1", false);
    isHaveEquip2 = s.boolValue("isHaveEquip2", false);
    haveEquipId = s.intValue("haveEquipId", 0);
    shalouNum = s.intValue("shalouNum", 1);
    xgsyNum = s.intValue("xgsyNum", 1);
    isFirstGame = s.boolValue("isFirstGame", true);
    isFirstLevel_1 = s.boolValue("isFirstLevel_1", true);
    isFirstLevel_2 = s.boolValue("isFirstLevel_2", true);
    fuhuoNum = s.intValue("fuhuoNum", 0);
    // Counts are never negative; a damaged file's negative count is read as none, so that
    // the next grant is not swallowed by it.
    for (auto [count, key] : {std::pair{&shalouNum, "shalouNum"}, {&xgsyNum, "xgsyNum"}, {&fuhuoNum, "fuhuoNum"}}) {
        if (*count < 0) {
            eng::log::debugf(kLogChannel, "stored %s %d is negative; read as 0", key, *count);
            *count = 0;
        }
    }
    doubleTemp = 1;
    dealButton = 0;
    return true;
}

// ---------------------------------------------------------------- setters (write through)

void GameManager::setIsHaveMusic(bool v) {
    isHaveMusic = v;
    store().setBool("isHaveMusic", v);
}

void GameManager::setIsHaveEquip1(bool v) {
    isHaveEquip1 = v;
    store().setBool("isHaveEquip1", v);
}

void GameManager::setIsHaveEquip2(bool v) {
    isHaveEquip2 = v;
    store().setBool("isHaveEquip2", v);
}

void GameManager::setIsFirstGame(bool v) {
    isFirstGame = v;
    store().setBool("isFirstGame", v);
}

void GameManager::setIsFirstLevel_1(bool v) {
    isFirstLevel_1 = v;
    store().setBool("isFirstLevel_1", v);
}

void GameManager::setIsFirstLevel_2(bool v) {
    isFirstLevel_2 = v;
    store().setBool("isFirstLevel_2", v);
}

void GameManager::setHaveEquipId(int v) {
    haveEquipId = v;
    store().setInt("haveEquipId", v);
}

void GameManager::setDoubleTemp(int v) {
    doubleTemp = v;
    store().setInt("doubleTemp", v);
}

void GameManager::setShalouNum(int v) {
    shalouNum = std::max(0, v);
    store().setInt("shalouNum", shalouNum);
}

void GameManager::setXgsyNum(int v) {
    xgsyNum = std::max(0, v);
    store().setInt("xgsyNum", xgsyNum);
}

void GameManager::setFuhuoNum(int v) {
    fuhuoNum = std::max(0, v);
    store().setInt("fuhuoNum", fuhuoNum);
}

// ---------------------------------------------------------------- grants

namespace {
// Sums saturate, so a huge grant from the host cannot wrap a count negative.
int addCount(int count, int delta) {
    long long sum = (long long)count + delta;
    return int(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

// A grant of several keys is one batch of the store: a crash keeps all of it or none.
void GameManager::award(const ItemCounts& counts) {
    {
        eng::Store::Batch batch(store());
        for (Item item : {Item::Fuhuo, Item::Shalou, Item::Xgsy}) {
            setItemNum(item, addCount(getItemNum(item), counts[size_t(item)]));
        }
    }
    if (GameScene::isInGame && gameScene) gameScene->refushTextAlas();
}

void GameManager::award(Item item, int count) {
    ItemCounts counts{};
    counts[size_t(item)] = count;
    award(counts);
}

int GameManager::getItemNum(Item item) const {
    switch (item) {
        case Item::Shalou:
            return shalouNum;
        case Item::Xgsy:
            return xgsyNum;
        case Item::Fuhuo:
            break;
    }
    return fuhuoNum;
}

void GameManager::setItemNum(Item item, int v) {
    switch (item) {
        case Item::Shalou:
            return setShalouNum(v);
        case Item::Xgsy:
            return setXgsyNum(v);
        case Item::Fuhuo:
            break;
    }
    setFuhuoNum(v);
}

void GameManager::getSuperBigGift() {
    eng::Store::Batch batch(store());
    award(5, 5, 5);
    setIsHaveEquip1(true);
    setIsHaveEquip2(true);
}

void GameManager::getFirstGameAward() {
    // The flag and the gifts together: never the flag without the gifts.
    eng::Store::Batch batch(store());
    setIsFirstGame(false);
    award(1, 1, 1);
}

void GameManager::getFreePayResultById(int id) {
    switch (id) {
        case 1:
            award(1, 1, 1);
            break;
        case 2:
            award(1, 0, 0);
            break;
        case 3:
            setIsHaveEquip1(true);
            break;
        case 4:
            setIsHaveEquip2(true);
            break;
        case 5:
            award(0, 1, 0);
            break;
        case 6:
            award(0, 0, 1);
            break;
        case 7:
            openAllLevel();
            break;
        case 8:
            award(2, 2, 2);
            break;
        case 9:
            getSuperBigGift();
            break;
        default:
            break;  // 0 and unknown numbers grant nothing
    }
}

void GameManager::getTesselGameCenterAward() {
    getFreePayResultById(1);
    if (aboutLayer) {
        eng::Node* dialog = aboutLayer.node();
        aboutLayer = nullptr;
        dialog->removeFromParent(true);
    }
}

void GameManager::pauseGame() {
    if (!GameScene::isInGame || !gameScene) return;
    gameScene->isPaused = true;
    gameScene->stopActions();
}

void GameManager::resumeGame() {
    if (!GameScene::isInGame || !gameScene) return;
    gameScene->isPaused = false;
    gameScene->resumeActions();
}

// ---------------------------------------------------------------- progress

std::string GameManager::openLevelKey(int chapter) {
    static const std::string base = "openLevelId_";
    if (!chapters::isChapter(chapter)) return {};
    return base.substr(size_t(chapter));
}

std::string GameManager::starKey(int chapter, int level) {
    return "Star_" + std::to_string(chapter) + "_" + std::to_string(level);
}

void GameManager::setStarAndUnLock(int stars) {
    const int c = bigLevelId, l = levelId;
    // Outside the grid of chapters and levels the keys would be nonsense ("openLevelId_",
    // "Star_0_0"): nothing is recorded rather than writing keys no screen reads.
    if (!chapters::isLevel(c, l)) {
        eng::log::debugf(kLogChannel, "setStarAndUnLock(%d) for chapter %d level %d: no such level, nothing recorded",
                         stars, c, l);
        return;
    }
    stars = std::min(stars, 3);
    eng::Store& s = store();
    eng::Store::Batch batch(s);
    const std::string openKey = openLevelKey(c);
    const int open = s.intValue(openKey, 1);
    const std::string star = starKey(c, l);
    if (stars > s.intValue(star, 0)) s.setInt(star, stars);
    if (stars < 2) return;
    if (l < open) return;
    if (l < chapters::kLevelsPerChapter) {
        s.setInt(openKey, l + 1);
        return;
    }
    // A stored count outside the chapters there are (a damaged or edited file) is read as the
    // nearest sound one, so that the unlock below never writes a key of no chapter or lowers
    // chapter 1.
    const int opened = std::clamp(s.intValue(kOpenBigLevelKey, 1), 1, chapters::kChapterCount);
    if (opened == chapters::kChapterCount) return;
    if (c < opened) return;
    s.setInt(kOpenBigLevelKey, opened + 1);
    // Progress only grows: levels already open in the next chapter stay open.
    const std::string nextKey = openLevelKey(opened + 1);
    if (!s.has(nextKey) || s.intValue(nextKey, 1) < 1) s.setInt(nextKey, 1);
}

void GameManager::openAllLevel() {
    eng::Store& s = store();
    eng::Store::Batch batch(s);
    s.setInt(kOpenBigLevelKey, chapters::kChapterCount);
    for (int c = 1; c <= chapters::kChapterCount; ++c) s.setInt(openLevelKey(c), chapters::kLevelsPerChapter);
}
