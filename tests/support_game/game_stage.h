#pragma once
// A headless stage set up as the game sets itself up at launch: the built asset root with
// the game's search folders, a fresh store in a temporary folder, a fresh GameManager,
// audio calls recorded. Time passes only through explicit steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "desktop/TempFolder.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/sprite_frames.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "state/GameManager.h"
#include "support/stage.h"
#include "support_game/game_files.h"

namespace testing_support {

class GameStage : public Stage {
public:
    // `prepare` runs on the fresh store before the GameManager reads it.
    template <class Prepare>
    explicit GameStage(Prepare prepare) {
        setUpFiles();
        prepare(eng::Store::get());
        GameManager::resetForTests();
        LoadScene::playAfterLoading(0, 0);  // a launch without --play: the menu follows loading
        eng::Audio::get().setRecording(true);
        eng::Audio::get().clearRecords();
    }
    GameStage() : GameStage([](eng::Store&) {}) {}
    ~GameStage() {
        eng::Audio::get().stopMusic();
        eng::Audio::get().setRecording(false);
        eng::Audio::get().clearRecords();
        eng::TextureCache::get().finishAll();
        eng::SpriteFrameCache::get().clear();
        eng::TextureCache::get().clear();
        // A game that ended hands its last write to the store's writer: it lands before the
        // folder goes, or it would leave the folder behind with the progress in it.
        eng::Store::get().waitForWrites();
    }

    // The node the running scene holds first (the screen's layer).
    eng::Node* screen() const {
        eng::Scene* s = eng::Director::get().runningScene();
        return s && !s->children().empty() ? s->children().front() : nullptr;
    }
    template <class T>
    T* screenAs() const {
        return dynamic_cast<T*>(screen());
    }

    // A tap at a design point: down this frame, up on the next.
    void tap(eng::Vec2 at) {
        driver->touchDown(at);
        step();
        driver->touchUp(at);
        step();
    }
    // A tap on the centre of a node.
    void tapNode(const eng::Node* node) { tap(centre(node)); }
    static eng::Vec2 centre(const eng::Node* node) {
        eng::Size s = node->size();
        return node->toWorld({s.width / 2, s.height / 2});
    }

    // Names of the effects / music asked for since the last clear, in order.
    static std::vector<std::string> played(eng::Audio::Kind kind) {
        std::vector<std::string> out;
        for (auto& r : eng::Audio::get().records()) {
            if (r.kind == kind) out.push_back(r.name);
        }
        return out;
    }

    std::string storeDir() const { return storeFolder_->path(); }

private:
    void setUpFiles() {
        useGameFiles();
        // A new folder of its own (mkdtemp), never one found under a name used before: process
        // ids come round again in a long run, and a folder another process left would hand
        // this test that process's progress (no help pages, no first-game award).
        storeFolder_ = std::make_unique<app::TempFolder>("fruit-test-store");
        if (!storeFolder_->ok()) ADD_FAILURE() << storeFolder_->error();
        eng::Store::get().setDirectory(storeFolder_->path());
    }
    std::unique_ptr<app::TempFolder> storeFolder_;  // removed after the destructor's body
};

}  // namespace testing_support
