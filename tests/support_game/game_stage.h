#pragma once
// A headless stage set up as the game sets itself up at launch: the built asset root with
// the game's search folders, a fresh store in a temporary folder, a fresh GameManager,
// audio calls recorded. Time passes only through explicit steps.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApplication.h"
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
        std::error_code ec;
        std::filesystem::remove_all(storeDir_, ec);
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

    std::string storeDir() const { return storeDir_.string(); }

private:
    void setUpFiles() {
        useGameFiles();
        static int counter = 0;
        storeDir_ = std::filesystem::temp_directory_path() /
                    ("fruit-test-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(storeDir_);
        eng::Store::get().setDirectory(storeDir_.string());
    }
    std::filesystem::path storeDir_;
};

}  // namespace testing_support
