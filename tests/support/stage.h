#pragma once
// A headless stage for tests: a fresh director with a headless driver and a running scene.
// Time passes only through explicit steps.
#include <memory>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/texture.h"

namespace testing_support {

class Stage {
public:
    Stage() {
        eng::Director::get().reset();
        // Steps must not depend on the machine's speed: finished loads all complete in the
        // next step (the budget's own test sets one).
        eng::TextureCache::get().setCompletionBudget(0);
        driver = std::make_unique<eng::HeadlessDriver>();
        scene = eng::Scene::create();
        eng::Director::get().runScene(scene);
    }
    ~Stage() {
        eng::Director::get().reset();
        driver.reset();
    }
    void step(float dt = 1.f / 60.f) { driver->step(dt); }
    void steps(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) step(dt);
    }

    std::unique_ptr<eng::HeadlessDriver> driver;
    eng::Scene* scene = nullptr;  // owned by the director
};

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        previous_ = eng::log::setSink([this](std::string_view tag, std::string_view line) {
            lines.emplace_back(std::string(tag) + ": " + std::string(line));
        });
        eng::log::setQuiet(true);
    }
    ~LogCapture() {
        eng::log::setSink(previous_);
        eng::log::setQuiet(false);
    }
    bool contains(const std::string& text) const {
        for (auto& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;

private:
    eng::log::Sink previous_;
};

}  // namespace testing_support
