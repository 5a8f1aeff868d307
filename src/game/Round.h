#pragma once
// The rules of one round, as plain values: the score and its floor, the points of a fruit,
// what the clock shows, the goals a slice or a use advances, the combo picture, the hourglass
// bonuses under way and the star rule (LevelGoals.h). The scene applies them to its fields
// and nodes.
#include <array>
#include <string>

#include "game/LevelGoals.h"

namespace rules {

constexpr float kGameSeconds = 30.f;
// Below this many seconds the clock is red and the warning music plays.
constexpr float kWarningSeconds = 10.f;

// The score after adding delta: never below 0, and no sum wraps it.
int addScore(int score, int delta);

// Points a bomb that goes off costs.
constexpr int kBombPoints = -10;

// Points of a sliced fruit of `kind` (0 to 13) with the store's score factor and the
// equipment in use (1: the score blade, x1.2 truncated).
int fruitPoints(int kind, int scoreFactor, int equipId);

// What the clock shows for `remaining` seconds.
struct ClockFace {
    bool runOut;       // 0 or less: only the text changes, and the game ends unless a bonus is on its way
    bool warning;      // under ten seconds (and not run out): red, with the warning music
    std::string text;  // "00:" and the whole seconds; no minutes (75 s read "00:75")
    bool operator==(const ClockFace&) const = default;
};
ClockFace clockFace(float remaining);

// The time left after a clock change of delta seconds, in whole ticks (ThrowSchedule.h).
float addTime(float remaining, float delta);

// Adds one to every goal among the first `count` whose kind (or item) is `kind`. Returns the
// goals advanced, one bit per index, for the scene to show.
unsigned advanceGoals(const std::array<int, 3>& kinds, int count, int kind, std::array<int, 3>& progress);

// Move events over the big fruit per step of its goal, and the points of a step.
constexpr int kBigFruitMovesPerStep = 12;
constexpr int kBigFruitStepPoints = 10;
// With `hits` move events on the big fruit so far, does the goal at `progress` step?
constexpr bool bigFruitStepDue(int hits, int progress) { return hits >= kBigFruitMovesPerStep * (progress + 1); }

// The combo picture for `count` fruits in the swipe: -1 below five (no combo), else the index
// of "KeepCut_Count_<5 x (index + 1)>.png", 9 from fifty on.
int comboFrameIndex(int count);

// Hourglasses on their way to the clock. While any is, running out does not end the game;
// the flag clears when the last one has arrived.
struct TimeBonuses {
    int underWay = 0;
    bool pending() const { return underWay > 0; }
    void start() { ++underWay; }
    // One has arrived; returns whether one is still on its way.
    bool arrive() {
        underWay = underWay > 1 ? underWay - 1 : 0;
        return pending();
    }
};

// The star rule of a finished game: goals::starsFor.
using goals::starsFor;

}  // namespace rules
