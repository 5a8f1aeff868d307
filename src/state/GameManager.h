#pragma once
// The player's lasting state: sound switch, item counts, equipment, first-time flags,
// stars and open levels, each written through to the engine's store as it changes, plus
// the chosen chapter and level and two pointers that let host callbacks reach the running
// game scene and the open about dialog.
//
// Stored keys (defaults when missing): "isHaveMusic" true, "isHaveEquip1" false,
// "isHaveEquip2" false, "haveEquipId" 0, "shalouNum" 1, "xgsyNum" 1, "isFirstGame" true,
// "isFirstLevel_1" true, "isFirstLevel_2" true, "fuhuoNum" 0; "doubleTemp" is written
// but never read back. Progress: "openBigLevelId" (1), the open-level key of each chapter
// (1) and "Star_<chapter>_<level>" (0).
//
// Every grant of several keys (award, getSuperBigGift, getFirstGameAward, openAllLevel,
// setStarAndUnLock) reaches the store's file in one replacement, so a crash keeps all of
// it or none.
//
// Everything runs on the game-loop thread.
#include <array>
#include <concepts>
#include <cstddef>
#include <string>

namespace eng {
class Node;
}
class AboutLayer;
class GameScene;

// A non-owning pointer to a dialog that is a node. It is set where the dialog's class is
// complete and converts to the node it is there, so code that only closes the dialog
// (the store) needs no more than a declaration of that class.
template <class T>
class NodeHandle {
public:
    NodeHandle() = default;
    NodeHandle(std::nullptr_t) {}  // NOLINT: assignable from nullptr like a pointer
    template <class U>
    requires std::convertible_to<U*, T*> NodeHandle(U* p)
        : typed_(p), node_(p) {}  // NOLINT: assignable from the dialog
    // A dialog known only as a node (get() is null then).
    explicit NodeHandle(eng::Node* node) : node_(node) {}
    T* get() const { return typed_; }
    T* operator->() const { return typed_; }
    eng::Node* node() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const T* p) const { return typed_ == p; }
    bool operator==(std::nullptr_t) const { return node_ == nullptr; }

private:
    T* typed_ = nullptr;
    eng::Node* node_ = nullptr;
};

// The consumable items: the hourglass (ten more seconds), the xgsy rush and the revive.
enum class Item { Shalou, Xgsy, Fuhuo };
constexpr int kItemKinds = 3;
// A count of each item, by Item.
using ItemCounts = std::array<int, kItemKinds>;

class GameManager {
public:
    static GameManager* getInstance();
    // Tests only: rebuilds the singleton in place, as a new launch would (every field back
    // to its creation value, then init() over whatever the engine's store now holds).
    static void resetForTests();

    bool init();

    virtual int getLevelId() const { return levelId; }
    virtual void setLevelId(int id) { levelId = id; }
    virtual int getBigLevelId() const { return bigLevelId; }
    virtual void setBigLevelId(int id) { bigLevelId = id; }

    bool getIsHaveMusic() const { return isHaveMusic; }
    bool getIsHaveEquip1() const { return isHaveEquip1; }
    bool getIsHaveEquip2() const { return isHaveEquip2; }
    bool getIsFirstGame() const { return isFirstGame; }
    bool getIsFirstLevel_1() const { return isFirstLevel_1; }
    bool getIsFirstLevel_2() const { return isFirstLevel_2; }
    int getHaveEquipId() const { return haveEquipId; }
    int getShalouNum() const { return shalouNum; }
    int getXgsyNum() const { return xgsyNum; }
    int getFuhuoNum() const { return fuhuoNum; }
    int getDoubleTemp() const { return doubleTemp; }

    void setIsHaveMusic(bool v);
    void setIsHaveEquip1(bool v);
    void setIsHaveEquip2(bool v);
    void setIsFirstGame(bool v);
    void setIsFirstLevel_1(bool v);
    void setIsFirstLevel_2(bool v);
    void setHaveEquipId(int v);
    void setDoubleTemp(int v);
    // A negative count is stored as 0.
    void setShalouNum(int v);
    void setXgsyNum(int v);
    void setFuhuoNum(int v);

    void setgGameScene(GameScene* scene) { gameScene = scene; }
    GameScene* getgGameScene() const { return gameScene; }

    // The count of an item, and its clamping setter.
    int getItemNum(Item item) const;
    void setItemNum(Item item, int v);
    // Adds to the revive, hourglass and xgsy counts (in that order, each through its
    // clamping setter) and refreshes the game scene's counters while a game is on screen.
    void award(const ItemCounts& counts);
    void award(Item item, int count);
    // The same by position: hourglasses, xgsy items, revives.
    void award(int shalou, int xgsy, int fuhuo) { award(ItemCounts{shalou, xgsy, fuhuo}); }
    void getSuperBigGift();
    void getFirstGameAward();
    // The free reward with number id (0 to 9; others give nothing).
    void getFreePayResultById(int id);
    // One of each item, then closes the open about dialog.
    void getTesselGameCenterAward();
    // Pause and resume the registered game scene; nothing outside a game.
    void pauseGame();
    void resumeGame();

    // Records the stars of the level just won (bigLevelId, levelId) and opens the next
    // level, or after level 8 the next chapter.
    void setStarAndUnLock(int stars);
    // Opens every chapter and every level.
    void openAllLevel();

    // The progress keys, as every reader and writer must spell them.
    static constexpr const char* kOpenBigLevelKey = "openBigLevelId";
    // "openLevelId_" without its first `chapter` characters: "penLevelId_", "enLevelId_",
    // "nLevelId_" for chapters 1 to 3; "" for any other chapter.
    static std::string openLevelKey(int chapter);
    // "Star_" + chapter + "_" + level.
    static std::string starKey(int chapter, int level);

    GameScene* gameScene = nullptr;     // not owned; registered by the game scene
    NodeHandle<AboutLayer> aboutLayer;  // not owned; the open about dialog
    int levelId = 0;
    int bigLevelId = 0;
    bool isHaveMusic = false;
    int haveEquipId = 0;
    int shalouNum = 0;
    int xgsyNum = 0;
    bool isHaveEquip1 = false;
    bool isHaveEquip2 = false;
    bool isFirstGame = false;
    bool isFirstLevel_1 = false;
    bool isFirstLevel_2 = false;
    int fuhuoNum = 0;
    int doubleTemp = 0;
    int dealButton = 0;
    // The pending codes of dealButton: the host granted the score doubling; the message
    // dialog was closed.
    static constexpr int kDoublingGranted = 101;
    static constexpr int kMessageClosed = 99;

    static GameManager* instance;

protected:
    // Never destroyed; the four level accessors stay the only virtual operations.
    GameManager() = default;
    ~GameManager() = default;
};
