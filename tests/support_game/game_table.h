#pragma once
// A game scene on the real layouts and content, for tests: a GameStage with the three sprite
// sheets registered, the random generator seeded, and helpers to open a level, start it,
// place objects where a test wants them and swipe over them. Time passes only through
// explicit steps.
#include <optional>
#include <string>

#include "engine/director.h"
#include "engine/sprite_frames.h"
#include "game/FruitSprite.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "support_game/game_stage.h"
#include "ui/UIUtils.h"

namespace testing_support {

class GameTable : public GameStage {
public:
    template <class Prepare>
    explicit GameTable(Prepare prepare) : GameStage(prepare) {
        for (const char* list : {"effect.plist", "keepcutTips.plist", "fruits.plist"}) {
            eng::SpriteFrameCache::get().addFramesFromFile(list);
        }
        app::setFixedSeed(1234u);
    }
    GameTable() : GameTable([](eng::Store&) {}) {}
    ~GameTable() { app::setFixedSeed(std::nullopt); }

    // Builds the game scene of a level as the level grid opens it, and runs one frame.
    GameScene* open(int chapter, int level) {
        GameManager::getInstance()->setBigLevelId(chapter);
        GameManager::getInstance()->setLevelId(level);
        eng::Director::get().replaceScene(GameScene::createScene());
        step();
        game = screenAs<GameScene>();
        return game;
    }
    // Once the goal dialog is up, it closes and the game starts, as its start button does;
    // returns when the dialog has gone (0.1 s of play later).
    void start() {
        driver->advance(0.15f);
        UIUtils::runShowCloseAction(game->taskLayer);
        game->startGame();
        driver->advance(0.1f);
    }
    // Opens and starts a level where nothing is thrown unless a test throws it.
    GameScene* quiet(int chapter, int level) {
        open(chapter, level);
        start();
        game->setThrowMode(rules::ThrowMode::Stopped);  // fruitInterval and bombIntervalBase 10000
        return game;
    }

    // An object of `type` (0 to 13 a fruit, 14 the bomb) held still at `at`, in the list of
    // flying objects as a thrown one would be.
    FruitSprite* place(int type, eng::Vec2 at) {
        FruitSprite* f =
            type == FruitSprite::kBombType ? FruitSprite::createBomSprite() : FruitSprite::createFruitSprite(type);
        f->stopAllActions();
        f->setRotation(0.f);
        f->setPosition(at);
        game->playLayer->addChild(f);
        game->flyingObjects.emplace_back(f);
        return f;
    }

    // A finger down at `from`, one move event per point, then lifted at the last point.
    void swipe(eng::Vec2 from, std::initializer_list<eng::Vec2> moves, bool lift = true) {
        driver->touchDown(from);
        eng::Vec2 last = from;
        for (eng::Vec2 p : moves) {
            driver->touchMove(p);
            last = p;
        }
        if (lift) driver->touchUp(last);
    }

    GameScene* game = nullptr;  // the running scene's layer (owned by the director)
};

}  // namespace testing_support
