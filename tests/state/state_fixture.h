#pragma once
// A fresh store in a temporary folder and a GameManager built over it, as at a first launch.
// relaunch() reads the folder back as a new process would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store.h"
#include "game/GameScene.h"
#include "state/GameManager.h"

namespace testing_support {

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("fruit-state-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        GameScene::isInGame = false;
        GameScene::mustPauseGame = false;
        relaunch();
    }
    void TearDown() override {
        GameScene::isInGame = false;
        GameManager::resetForTests();
        store().waitForWrites();  // a write still in flight would leave the folder behind
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A new process over the same saved folder.
    void relaunch() {
        eng::Store::get().setDirectory(dir_.string());
        GameManager::resetForTests();
    }
    GameManager* gm() { return GameManager::getInstance(); }
    eng::Store& store() { return eng::Store::get(); }
    // What a new process would read from disk.
    eng::Store onDisk() {
        store().waitForWrites();  // what a background write has acknowledged
        return eng::Store(dir_.string());
    }

    std::filesystem::path dir_;
};

}  // namespace testing_support
