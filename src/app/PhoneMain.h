#pragma once
// The phone's entry point. SDL's activity (the host class TestJni extends it) loads SDL's
// library and this one and calls SDL_main on a thread of its own; that thread runs the
// game loop from start to end, so it is the loop thread of the host bridge too.
#include <functional>

#include "engine/driver.h"

struct JNIEnv_;

namespace app {

struct PhoneLoop {
    // Runs on the loop thread before every frame, after the callbacks held back from other
    // threads were applied (tests end the loop from here).
    std::function<void()> beforeFrame;
    // Replaces the window's clock (tests step it); empty members keep SDL's.
    eng::WindowDriver::Clock clock;
};

// The native start hook with the thread's JNI environment, then the window (full screen,
// the back key kept for the game, the screen kept awake), the launch, and frames until the
// game ends or the activity goes away. SDL's background and foreground events reach the
// application's hooks through the window driver. Returns 0, or 1 when no window could be
// made.
int runOnPhone(JNIEnv_* env, const PhoneLoop& loop = {});

}  // namespace app
