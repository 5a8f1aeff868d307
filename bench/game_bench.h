#pragma once
// Pieces the game-scene benchmarks share: a game staged headless on the built content, the
// way past the goal dialog, a finger that slices, and the xgsy rush kept going. The finger
// and the rush work through the director, so they drive a window just as well.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/sprite_frames.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "ui/UIUtils.h"

namespace bench {

constexpr float kFrame = 1.f / 60.f;

// What the benchmarks compare as "before" and "after": the HUD and the juice drop drawn
// from their own files or from the sheets they are packed into, particle definitions read
// at every slice or once, and frames with tight meshes drawn as their quads or through
// their meshes, with every triangle sent or those hidden by later opaque draws dropped (by
// the renderer given).
inline void useWay(bool after, eng::Renderer* renderer = nullptr) {
    eng::TextureCache::get().setPackedPicturesEnabled(after);
    eng::ParticleConfig::setCacheEnabled(after);
    if (renderer) {
        renderer->setMeshes(after);
        renderer->setOcclusion(after);
    }
}

// The game scene on screen, or null.
inline GameScene* runningGame() {
    eng::Scene* s = eng::Director::get().runningScene();
    return s && !s->children().empty() ? dynamic_cast<GameScene*>(s->children().front()) : nullptr;
}

// The goal dialog closed and the game started, as its start button does.
inline void startPlaying(GameScene* game) {
    UIUtils::runShowCloseAction(game->taskLayer);
    game->startGame();
}

// A finger kept down that moves, once a frame, onto the first whole fruit in view.
class Finger {
public:
    void beforeFrame(const GameScene* game) {
        eng::InputDispatcher& input = eng::Director::get().input();
        for (const auto& o : game->flyingObjects) {
            const eng::Vec2 p = o->position();
            if (o->getIsCut() || !o->parent() || o->getType() == FruitSprite::kBombType) continue;
            if (p.x < 30 || p.x > 770 || p.y < 30 || p.y > 450) continue;
            if (!down_) input.touchBegan(0, p);
            down_ = true;
            input.touchMoved(0, p);
            return;
        }
    }
    void lift() { down_ = false; }

private:
    bool down_ = false;
};

// The xgsy rush, used again the moment the last one ends (as a player with items may), so
// that from the first use to the end of the game a pair of fruits comes every 0.1 s.
class Rush {
public:
    void beforeFrame(GameScene* game) {
        const bool on = game->fruitInterval < 0.9f;
        if (!on && !game->isPaused) game->useXGSY();
        if (started_) seconds_ += kFrame;
        started_ = true;
    }
    // Seconds since the first rush began.
    float seconds() const { return seconds_; }

private:
    bool started_ = false;
    float seconds_ = 0.f;
};

// The game's files, a store of its own, the sheets registered, the generator seeded, and a
// headless driver.
class HeadlessGame {
public:
    HeadlessGame() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        eng::log::setQuiet(true);
        eng::log::setSink([](std::string_view, std::string_view) {});
        eng::Director::get().reset();
        driver_ = std::make_unique<eng::HeadlessDriver>();
        eng::FileSystem& files = eng::FileSystem::get();
        files.reset();
        files.setAssetRoot(FRUIT_ASSET_ROOT);
        files.setSearchPaths(std::vector<std::string>(std::begin(app::kSearchFolders), std::end(app::kSearchFolders)));
        files.addSearchPath("res");
        app::usePackedPictures();
        storeDir_ = std::filesystem::temp_directory_path() / ("fruit-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(storeDir_);
        eng::Store::get().setDirectory(storeDir_.string());
        GameManager::resetForTests();
        for (const LoadScene::Sheet& sheet : LoadScene::kSheets) {
            eng::SpriteFrameCache::get().addFramesFromFile(sheet.frames);
        }
        app::setFixedSeed(5u);
    }
    ~HeadlessGame() {
        eng::Director::get().reset();
        driver_.reset();
        std::error_code ec;
        std::filesystem::remove_all(storeDir_, ec);
    }

    // A started game of a level, past its goal dialog.
    GameScene* start(int chapter, int level) {
        GameManager::getInstance()->setBigLevelId(chapter);
        GameManager::getInstance()->setLevelId(level);
        eng::Director::get().runScene(GameScene::createScene());
        driver_->advance(0.2f, kFrame);
        GameScene* game = runningGame();
        startPlaying(game);
        driver_->advance(0.2f, kFrame);
        finger_ = Finger();
        return game;
    }

    // One frame: the finger moves onto the first fruit in view, then the step.
    void frame(const GameScene* game) {
        finger_.beforeFrame(game);
        driver_->step(kFrame);
    }

    eng::HeadlessDriver& driver() { return *driver_; }

private:
    std::unique_ptr<eng::HeadlessDriver> driver_;
    std::filesystem::path storeDir_;
    Finger finger_;
};

}  // namespace bench
