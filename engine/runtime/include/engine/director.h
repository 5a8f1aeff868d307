#pragma once
// The director runs one scene at a time and the frame loop around it.
//
// Scene switches asked for during a step take effect at the end of that step, so a call
// action may replace the scene that runs it. A fade switch covers the old scene with black
// for the first half of its length, swaps the scenes at the middle (the old scene is
// destroyed then) and uncovers the new one; input is ignored while it runs.
//
// Exact fit: the design area is stretched over the whole frame, each axis on its own.
#include <functional>
#include <string>

#include "engine/input.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/scheduler.h"

namespace eng {

class Node;
class Renderer;
class Scene;

class Director {
public:
    static Director& get();

    // Runs the first scene, or replaces the running one at the end of this step.
    void runScene(Scene* scene);
    void replaceScene(Scene* scene);
    void replaceSceneWithFade(Scene* scene, float seconds);
    Scene* runningScene() const;
    bool inTransition() const;
    // Ends the running scene; the driver's loop stops.
    void end();
    bool ended() const { return ended_; }

    // Frame loop: stopped in the background. The first step after a restart does not
    // include the time spent stopped (drivers reset their clock on restart).
    void stopLoop();
    void startLoop();
    bool loopRunning() const { return loopRunning_; }
    // Bumped by every startLoop(); drivers compare it to notice a restart.
    unsigned loopGeneration() const { return loopGeneration_; }

    void setFrameInterval(float seconds) { frameInterval_ = seconds; }
    float frameInterval() const { return frameInterval_; }

    void setFrameSize(Size pixels);
    Size frameSize() const { return frameSize_; }
    void setDesignResolution(Size design);
    Size designSize() const { return design_; }
    Size visibleSize() const { return design_; }
    Vec2 visibleOrigin() const { return {}; }
    // Window pixels (origin top left) to design units (origin bottom left), exact fit.
    Vec2 pixelsToDesign(Vec2 pixels) const;

    // Pixel density of the pictures (TextureCache::setDensity): a mode of 1 or 2 holds that
    // density; 0 (auto) follows the frame (or the renderer's output, where a high-density
    // display gives it more pixels), density 2 while it is at least 1.5 times the design size
    // in both directions (densityFor), switched at the start of the next step when the frame
    // or the design size changes. 1 until a mode is set, so tests and headless
    // runs draw at density 1.
    void setDensityMode(int mode);
    int densityMode() const { return densityMode_; }
    static int densityFor(Size frame, Size design);

    // Frame statistics: while on, one log line (tag "stats") a second of game time with the
    // frames stepped, the draw calls and the quads of the last frame drawn.
    void setStatsVisible(bool v) { statsVisible_ = v; }
    bool statsVisible() const { return statsVisible_; }

    // One frame: advances the scheduler (skipped while the loop is stopped) and applies a
    // pending scene switch.
    void step(float dt);
    // Draws the running scene (and a transition) into the renderer.
    void render(Renderer& r);
    uint64_t frames() const { return frames_; }
    double totalTime() const { return totalTime_; }
    // The time of the last step that ran (frames() counts those), as it was given.
    float lastStepTime() const { return lastStep_; }

    Scheduler& scheduler() { return scheduler_; }
    InputDispatcher& input() { return input_; }

    // The renderer the drivers draw with (non-owning; null without a driver). The texture
    // cache is handed it too: textures are created for it.
    void setRenderer(Renderer* r);
    Renderer* renderer() const { return renderer_; }

    // Ends everything and returns to the state of a fresh process (tests, driver shutdown).
    void reset();

private:
    Director() = default;
    // Hands the running scene the scheduler and the input before it enters.
    void enterRunning();
    void swapScenes();
    // Switches the pictures to the density the mode and the frame ask for.
    void applyDensity();

    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    RefPtr<Scene> outgoing_;  // the old scene while a fade covers it
    float fadeLength_ = 0.f;
    float fadeTime_ = 0.f;
    bool fading_ = false;
    bool swapped_ = false;
    bool ended_ = false;
    bool loopRunning_ = true;
    unsigned loopGeneration_ = 0;
    float frameInterval_ = 1.f / 60.f;
    Size frameSize_{800, 480};
    Size design_{800, 480};
    int densityMode_ = 1;
    bool statsVisible_ = false;
    double statsTime_ = 0.0;
    int statsFrames_ = 0;
    uint64_t frames_ = 0;
    double totalTime_ = 0.0;
    float lastStep_ = 0.f;
    Scheduler scheduler_;
    InputDispatcher input_;
    Renderer* renderer_ = nullptr;
};

}  // namespace eng
