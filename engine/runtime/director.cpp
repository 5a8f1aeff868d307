#include "engine/director.h"

#include <algorithm>

#include <SDL.h>

#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/texture.h"

namespace eng {

Director& Director::get() {
    static Director* d = new Director();  // lives to the end of the process
    return *d;
}

void Director::runScene(Scene* scene) {
    if (!scene) return;
    if (!running_ && !fading_) {
        running_ = scene;
        enterRunning();
        return;
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    next_ = scene;
    fadeLength_ = 0.f;
}

void Director::replaceSceneWithFade(Scene* scene, float seconds) {
    if (!scene) return;
    next_ = scene;
    fadeLength_ = std::max(0.f, seconds);
}

Scene* Director::runningScene() const { return running_.get(); }
bool Director::inTransition() const { return fading_; }

void Director::end() {
    ended_ = true;
    next_.reset();
    input_.cancelAll();
    input_.setScene(nullptr);
    if (running_) {
        running_->onExit();
        running_->cleanupActivity();
        running_.reset();
    }
    if (outgoing_) {
        outgoing_->onExit();
        outgoing_->cleanupActivity();
        outgoing_.reset();
    }
    fading_ = false;
}

void Director::setRenderer(Renderer* r) {
    renderer_ = r;
    TextureCache::get().setRenderer(r);
}

void Director::stopLoop() { loopRunning_ = false; }

void Director::startLoop() {
    if (!loopRunning_) ++loopGeneration_;
    loopRunning_ = true;
}

void Director::setFrameSize(Size pixels) {
    if (pixels.width > 0 && pixels.height > 0) frameSize_ = pixels;
}

int Director::densityFor(Size frame, Size design) {
    return frame.width >= 1.5f * design.width && frame.height >= 1.5f * design.height ? 2 : 1;
}

void Director::setDensityMode(int mode) {
    densityMode_ = std::clamp(mode, 0, 2);
    applyDensity();
}

void Director::applyDensity() {
    // The frame in window units, or the pixels drawn into when a high-density display gives
    // the window more.
    Size frame = frameSize_;
    int w = 0, h = 0;
    if (densityMode_ == 0 && renderer_ && renderer_->sdl() &&
        SDL_GetRendererOutputSize(renderer_->sdl(), &w, &h) == 0) {
        frame = Size(std::max(frame.width, float(w)), std::max(frame.height, float(h)));
    }
    const int wanted = densityMode_ > 0 ? densityMode_ : densityFor(frame, design_);
    TextureCache& cache = TextureCache::get();
    if (wanted != cache.density()) cache.setDensity(wanted);
}

void Director::setDesignResolution(Size design) {
    if (design.width > 0 && design.height > 0) design_ = design;
    setVisibleSize(design_);
}

Vec2 Director::pixelsToDesign(Vec2 px) const {
    return {px.x * design_.width / frameSize_.width, design_.height - px.y * design_.height / frameSize_.height};
}

void Director::enterRunning() {
    running_->setScheduler(&scheduler_);
    input_.setScene(running_.get());
    running_->onEnter();
}

void Director::swapScenes() {
    input_.cancelAll();
    input_.setScene(nullptr);
    if (running_) {
        running_->onExit();
        running_->cleanupActivity();
    }
    running_ = std::move(next_);
    next_.reset();
    // The old scene is gone: what only it showed leaves the cache (the new scene holds its
    // own, and the preloads it asked for are kept).
    TextureCache::get().purgeUnused();
    if (running_) enterRunning();
}

void Director::step(float dt) {
    if (!loopRunning_ || ended_) return;
    // A frame that changed size since the last step may want the other density's pictures;
    // finished background loads complete first, on this thread, so what they register is
    // there for everything the step runs.
    applyDensity();
    TextureCache::get().runCompletions();
    ++frames_;
    totalTime_ += dt;
    lastStep_ = dt;
    scheduler_.step(dt);
    if (statsVisible_) {
        statsTime_ += dt;
        ++statsFrames_;
        if (statsTime_ >= 1.0) {
            log::debugf("stats", "%d frames in %.2f s, %d draw calls, %d quads", statsFrames_, statsTime_,
                        renderer_ ? renderer_->drawCalls() : 0, renderer_ ? renderer_->quadsDrawn() : 0);
            statsTime_ = 0.0;
            statsFrames_ = 0;
        }
    }

    if (fading_) {
        fadeTime_ += dt;
        if (!swapped_ && fadeTime_ >= fadeLength_ * 0.5f) {
            // Middle of the fade: the old scene goes (and is destroyed) and the new one enters.
            outgoing_.reset();
            swapScenes();
            swapped_ = true;
        }
        if (fadeTime_ >= fadeLength_) {
            fading_ = false;
            input_.setEnabled(true);
        }
    }
    if (next_ && !fading_) {
        if (fadeLength_ > 0.f && running_) {
            fading_ = true;
            swapped_ = false;
            fadeTime_ = 0.f;
            input_.cancelAll();
            input_.setEnabled(false);
        } else {
            swapScenes();
        }
    }
}

void Director::render(Renderer& r) {
    Size out = frameSize_;
    int w = 0, h = 0;
    if (r.sdl() && SDL_GetRendererOutputSize(r.sdl(), &w, &h) == 0 && w > 0 && h > 0) out = Size(float(w), float(h));
    r.beginFrame(design_, out);
    if (running_) running_->visit(r);
    if (fading_) {
        // Black cover rising to opaque at the middle, then falling off.
        float half = std::max(1e-6f, fadeLength_ * 0.5f);
        float k = fadeTime_ < half ? fadeTime_ / half : std::max(0.f, (fadeLength_ - fadeTime_) / half);
        uint8_t a = uint8_t(std::clamp(k, 0.f, 1.f) * 255.f);
        r.drawRect(nullptr, Affine::identity(), Rect(0, 0, design_.width, design_.height), Rect(0, 0, 1, 1),
                   {0, 0, 0, a});
    }
    r.endFrame();
}

void Director::reset() {
    end();
    scheduler_.clear();
    ended_ = false;
    loopRunning_ = true;
    frameInterval_ = 1.f / 60.f;
    design_ = {800, 480};
    setVisibleSize(design_);
    frameSize_ = {800, 480};
    densityMode_ = 1;  // the next step switches back, if need be
    statsVisible_ = false;
    statsTime_ = 0.0;
    statsFrames_ = 0;
    frames_ = 0;
    totalTime_ = 0.0;
    lastStep_ = 0.f;
    input_.setEnabled(true);
    input_.setObserver({});
}

}  // namespace eng
