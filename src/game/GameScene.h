#pragma once
// The play scene of one level: the goal dialog, 30 seconds of slicing, the win or loss
// dialog. One class, its code split by concern:
//
//   GameScene.cpp           creation, the scene tree, the goal panel, score and counters, back key
//   GameSceneLoop.cpp       the frame loop and its four timers, start, pause and resume, the poll
//   GameSceneSlicing.cpp    the touch handlers: blade, hit test, halves, stains, points; combos
//   GameSceneClock.cpp      the clock, the warning music, the big fruit, the end of a game, stars
//   GameSceneItems.cpp      hourglass, xgsy rush, revive, the two blades
//   GameSceneBomb.cpp       the bomb sequence
//   GameSceneTutorial.cpp   help pages and item lessons
//   GameSceneButtons.cpp    every button of the scene and its dialogs
//   GameSceneEffects.cpp    glows, sliding prompts, in-use marks and counters of the HUD buttons
//
// The rules themselves are plain values and functions beside it, which its methods apply to
// its fields and nodes: the throw schedule and the frame's timers (ThrowSchedule.h), the
// round's score, clock, goals, combos and bonuses (Round.h), the level goals and the star
// rule (LevelGoals.h), the scripted moments of single levels (LevelMoments.h) and the
// chapter's row (state/Chapters.h). Node fields are plain non-owning pointers: the scene tree
// holds the nodes. flyingObjects is the one container that holds a reference to what it lists.
#include <array>
#include <string>
#include <vector>

#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/image_view.h"
#include "engine/input.h"
#include "engine/motion_streak.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "game/FruitSprite.h"
#include "game/LevelGoals.h"
#include "game/LevelMoments.h"
#include "game/Round.h"
#include "game/ThrowSchedule.h"
#include "menus/BaseLayer.h"
#include "state/GameManager.h"

class GameScene : public BaseLayer {
public:
    // A game scene has been created and no menu scene since; the store reaches its
    // registered scene only while this holds.
    static bool isInGame;
    // The host asked the game to pause; the scene's poll consumes it.
    static bool mustPauseGame;

    static eng::Scene* createScene();
    static GameScene* create();
    // The pictures a game of the chapter may load: its layouts', the chapter's background and
    // goal pictures, the goal icons, the blades, the free-gift button and the help pages,
    // lessons and message dialog of its levels; of one level of it, or of any (level 0).
    static std::vector<std::string> images(int chapter, int level = 0);
    // What a game preloads as it is shown: its own pictures (the flash, help pages and lessons
    // come later) and the free-gift dialog's when its button shows. The screens after it are
    // preloaded when a dialog that leads there opens (showAction).
    std::vector<std::string> preloadedImages() const;

    // ---- creation (GameScene.cpp)
    bool init() override;
    void initData();
    void loadLevelInfo();
    void initUI();
    // Adds delta (negative for a penalty) to the score, never below 0, and shows it.
    void setScoreNum(int delta);
    // Reloads the hourglass and xgsy counts from the store (only while isInGame).
    void refushTextAlas();
    // The back key pauses a running game.
    void onKeyReleased(eng::Key key);

    // ---- frame loop (GameSceneLoop.cpp)
    void update(float dt) override;
    void createFruit();
    // Starts the game, or in chapter 1 level 4 first shows the message dialog.
    void startGame();
    void startGame1();
    void pauseGame();
    // Stops the game without showing anything: the clock, spawning and slicing stop and
    // every current child of the play layer freezes.
    void stopActions();
    // Lets the game run again, and hides the free-gift button once the host allows no
    // more free gifts.
    void resumeActions();
    void resumeGame();
    // Every 0.05 s: the host's pause request and the pending codes of the store.
    void pollHostEvents(float elapsed);

    // ---- slicing and combos (GameSceneSlicing.cpp)
    bool onTouchBegan(const eng::Touch& touch);
    void onTouchMoved(const eng::Touch& touch);
    void onTouchEnded(const eng::Touch& touch);
    void countCutNum();

    // ---- clock and end (GameSceneClock.cpp)
    void setGameTime(float delta);
    void overGame();
    void starAnimation(int stars);

    // ---- items (GameSceneItems.cpp)
    void useSHALOU();
    void useXGSY();
    void fuhuo();
    void useEquip_1();
    void useEquip_2();

    // ---- bomb (GameSceneBomb.cpp)
    void cutBomb();

    // Points that float up from where they were won or lost ("+3", "-10" drawn with a minus sign) and fade: a
    // node of the play layer that changes nothing else (GameSceneEffects.cpp).
    void floatPoints(eng::Vec2 at, int points);
    static constexpr const char* kFloatingPointsName = "FloatingPoints";
    // The floating points still crowding the place of the next one, and their ages; aged
    // by the frame step, which stops while the play layer does.
    struct ShownPoints {
        eng::RefPtr<eng::AtlasLabel> label;
        float age = 0.f;
    };
    std::vector<ShownPoints> shownPoints;
    void ageFloatingPoints(float dt);

    // ---- tutorial (GameSceneTutorial.cpp)
    void enterGame();
    void newerHelp();

    // ---- buttons (GameSceneButtons.cpp)
    void dealButtonClick(eng::Button* sender, eng::TouchEventKind kind);
    void showAction(eng::Node* dialog);

    // ---- effects (GameSceneEffects.cpp)
    void initEffect();

    enum Tag {
        kBackTag = 2001,
        kEquip1Tag = 2002,
        kEquip2Tag = 2003,
        kItem1Tag = 2004,
        kItem2Tag = 2005,
        kContinueTag = 2007,
        kMainTag = 2008,
        kExitTag = 2009,
        kStartTag = 2010,
        kDoubleTag = 2011,
        kHelpNextTag = 2012,
        kHelpGoalsTag = 2013,
        kHelpGoalsAfterTipsTag = 2014,
        kHelpPlayTag = 2015,
        kReviveTag = 2016,
        kOverCloseTag = 2017,
        kWinTag = 2018,
        kLessonShalouTag = 2019,
        kLessonXgsyTag = 2020,
        kFreeGiftTag = 2021,
    };
    // Pending codes of the store's dealButton.
    static constexpr int kDoublingGranted = GameManager::kDoublingGranted;
    static constexpr int kMessageClosed = GameManager::kMessageClosed;
    static constexpr float kGameSeconds = rules::kGameSeconds;
    static constexpr float kPollInterval = 0.05f;
    static constexpr const char* kPollKey = "pollHostEvents";
    static const char* const kGameLayout;
    static const char* const kDialogLayout;
    static const char* const kFlashLayout;
    static const char* const kHelpLayout;
    static const char* const kTeachLayout;
    static const char* const kFreeGiftImage;
    static const char* const kDoublingImage;

    // ---- state (every node field is non-owning; null where the layout lacks the node)
    GameManager* gameManager = nullptr;
    bool isPaused = true;
    eng::Node* pauseLayer = nullptr;
    eng::Node* winLayer = nullptr;
    eng::Node* overLayer = nullptr;
    eng::Node* taskLayer = nullptr;
    eng::Node* teachLayer = nullptr;
    eng::Node* xgsyTeachLayer = nullptr;
    eng::Node* shalouTeachLayer = nullptr;
    eng::Node* helpLayer = nullptr;
    std::array<eng::Node*, 5> helpPages{};
    eng::Size visibleSize;
    eng::Button* backButton = nullptr;
    eng::Button* equip1Button = nullptr;
    eng::Button* equip2Button = nullptr;
    eng::Button* item1Button = nullptr;
    eng::Button* item2Button = nullptr;
    eng::Node* rightHead = nullptr;
    eng::Node* leftHead = nullptr;
    eng::Button* freeGiftButton = nullptr;
    std::array<eng::Node*, 2> equipEffects{};
    std::array<eng::Node*, 2> equipTips{};
    std::array<eng::Node*, 2> equipHaveMarks{};
    std::array<eng::Node*, 2> itemEffects{};
    eng::AtlasLabel* shalouLabel = nullptr;
    eng::AtlasLabel* xgsyLabel = nullptr;
    eng::Layer* playLayer = nullptr;
    eng::AtlasLabel* scoreLabel = nullptr;
    eng::AtlasLabel* timeLabel = nullptr;
    int bigLevelId = 0;
    int levelId = 0;
    int fuhuoNum = 0;
    int shalouNum = 0;
    int xgsyNum = 0;
    int score = 0;
    // The clock and the four timers hold whole ticks of 1/7200 s (ThrowSchedule.h).
    float remainingTime = 0.f;
    float clockTimer = 0.f;
    int haveEquipId = 0;
    float fruitTimer = 0.f;
    float bombTimer = 0.f;
    float fruitInterval = 0.f;
    float bombIntervalBase = 0.f;
    // Which of the schedule's modes the two intervals above hold; checks read this.
    rules::ThrowMode throwMode = rules::ThrowMode::Normal;
    std::vector<eng::RefPtr<FruitSprite>> flyingObjects;
    eng::MotionStreak* blade = nullptr;
    float comboTimer = 0.f;
    int comboCount = 0;
    int goalCount = 0;
    int cutGoalCount = 0;
    int useGoalCount = 0;
    std::array<eng::ImageView*, 3> taskImages{};
    std::array<eng::AtlasLabel*, 3> cutGoalLabels{};
    std::array<eng::AtlasLabel*, 3> useGoalLabels{};
    // The level goals, as loadLevelInfo reads them (-1: no goal, no target), and this game's
    // progress towards them.
    std::array<int, 3> scoreTargets{-1, -1, -1};
    bool hasScoreGoal = false;
    std::array<int, 3> cutGoalKinds{-1, -1, -1};
    std::array<std::array<int, 3>, 3> cutGoalTargets{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};
    std::array<int, 3> cutGoalProgress{};
    std::array<int, 3> useGoalKinds{-1, -1, -1};
    std::array<std::array<int, 3>, 3> useGoalTargets{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};
    std::array<int, 3> useGoalProgress{};
    bool bigFruitShown = false;
    FruitSprite* bigFruit = nullptr;
    int bigFruitHits = 0;
    bool tutorial1Shown = false;
    bool tutorial2Shown = false;
    bool helpSliding = false;  // the help pages are moving to the next one
    bool timeBonusPending = false;
    bool countdownWarning = false;

    // Hourglasses on their way to the clock; timeBonusPending holds until the last arrives.
    rules::TimeBonuses timeBonuses;
    // The scripted moments of this level.
    rules::LevelMoments moments;

    // The goal fields above as one value, for the star rule.
    goals::LevelGoals levelGoals() const;
    // The two intervals and the mode of `mode`, in this chapter.
    void setThrowMode(rules::ThrowMode mode);

protected:
    friend struct eng::Create;
    GameScene() = default;
    // Unregisters from the store, so a host callback after the scene is gone finds nothing.
    ~GameScene() override;

private:
    eng::Button* hudButton(eng::Node* root, const char* name, int tag);
    eng::Button* dialogButton(eng::Node* dialog, const char* name, int tag);
    eng::MotionStreak* makeBlade(int equipId);
    // One step of every cut goal of `kind`; one use of every use goal of `item`.
    void advanceCutGoals(int kind);
    void countUse(int item);
    void showProgress(eng::AtlasLabel* label, int progress);
    void goToLevelSelection();
    void goToMainMenu();
    void applyGoalPanel();
    // Equipment n (1 or 2) in use: the blade, the marks, one counted use.
    void useEquip(int n);

    eng::Node* gameLayout_ = nullptr;
    eng::Node* dialogLayout_ = nullptr;
};
