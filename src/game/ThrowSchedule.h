#pragma once
// When a game throws: the throw mode (normal play, the xgsy rush, or stopped while the big
// fruit is on screen), the two intervals each mode gives, and one frame of the four
// accumulators of a running game (the combo check, fruit, bombs, the clock).
//
// The scene keeps fruitInterval and bombIntervalBase with their own values (10000 while
// stopped, 0.1 in a rush) and the mode beside them; checks read the mode.
//
// Game time is counted in whole ticks of 1/7200 s. Summed as floats, sixty frames of 1/60 s
// come to just under one second, so a one-second step would wait for the 61st frame and the
// clock would skip a second and end one late; in ticks a frame of 1/24, 1/30, 1/50, 1/60,
// 1/75, 1/90, 1/100, 1/120, 1/144 or 1/240 s is a whole number, and sixty frames of 1/60 s
// are exactly one second. The timers stay seconds in float fields, always whole ticks.
#include <cstdint>

namespace rules {

constexpr int64_t kTicksPerSecond = 7200;
// The nearest whole tick (seconds beyond a few years are held there).
int64_t toTicks(float seconds);
float toSeconds(int64_t ticks);

enum class ThrowMode {
    Normal,   // the chapter's interval, a bomb every four seconds
    Rush,     // the xgsy item: fruit every tenth of a second, no bombs
    Stopped,  // the big fruit: nothing is thrown
};

struct ThrowIntervals {
    float fruitInterval;
    float bombIntervalBase;  // a bomb every 4 x this
    bool operator==(const ThrowIntervals&) const = default;
};

// An interval nothing reaches in a game.
constexpr float kNoThrows = 10000.f;
constexpr float kRushFruitInterval = 0.1f;
constexpr float kRushSeconds = 5.5f;

// The intervals of `mode` in a chapter whose normal fruit interval is `chapterInterval`.
ThrowIntervals intervalsFor(ThrowMode mode, float chapterInterval);

// A rush starts only from normal play: not during another, nor while the big fruit stops
// the throws.
constexpr bool canStartRush(ThrowMode mode) { return mode == ThrowMode::Normal; }

// The four accumulators of a running game, in seconds gathered since each last fired.
struct FrameTimers {
    float comboTimer = 0.f;
    float fruitTimer = 0.f;
    float bombTimer = 0.f;
    float clockTimer = 0.f;
};

// What fires in one frame, in the order the scene acts on it.
struct FrameFires {
    bool comboCheck = false;
    bool fruitThrow = false;  // two fruits
    bool bombThrow = false;
    float clockStep = 0.f;  // seconds gathered by the clock when it steps, else 0
};

// One frame of dt seconds: every timer gathers dt, in ticks, and fires at most once,
// restarting from zero (a long frame does not catch up). Combo and clock steps come once a
// second; a bomb only once its timer is past 4 x bombIntervalBase.
FrameFires stepFrame(FrameTimers& timers, float dt, const ThrowIntervals& intervals);

}  // namespace rules
