#pragma once
// The goals of one level, as the chapter's level file ("<chapter>.json") gives them, and the
// star rule that turns a game's score and progress into 0 to 3 stars.
//
// Both are pure functions so that the parser can be tried on any text (`fruitgame
// --level-goals FILE LEVEL`) and the rule on any table of cases.
#include <array>
#include <string>
#include <string_view>

namespace goals {

// Cut goal kinds besides the fruit kinds 0 to 13.
constexpr int kBombKind = 14;        // bombs touched: a ceiling
constexpr int kBigFruitKind = 50;    // steps on the big fruit
constexpr int kComboKind = 100;      // combos shown
constexpr int kBelowEdgeKind = 111;  // objects touched below the bottom edge: a ceiling
// Use goal items.
constexpr int kEquip1Item = 1;
constexpr int kEquip2Item = 2;
constexpr int kXgsyItem = 4;

// -1 everywhere means "no goal here" / "no target".
struct LevelGoals {
    std::array<int, 3> scoreTargets{-1, -1, -1};
    bool hasScoreGoal = false;
    std::array<int, 3> cutGoalKinds{-1, -1, -1};
    std::array<std::array<int, 3>, 3> cutGoalTargets{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};
    std::array<int, 3> useGoalKinds{-1, -1, -1};
    std::array<std::array<int, 3>, 3> useGoalTargets{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};

    bool operator==(const LevelGoals&) const = default;
};

// The goals of level `level` (1 for the first element of "leveldata") in a chapter file.
// Text that does not parse, or has no usable entry for the level, gives no goals. Within an
// entry every value that is missing, not a 32-bit integer, or beyond the three places of the
// model counts as absent (-1), and the rest is kept.
LevelGoals parseLevelGoals(std::string_view text, int level);
// The same; when the text gives no entry for the level, `why` says why ("" when it does).
LevelGoals parseLevelGoals(std::string_view text, int level, std::string& why);

// The six "key=value" lines of `fruitgame --level-goals`.
std::string describe(const LevelGoals& g);

// Ceiling kinds are met by staying at or below their target; every other goal by reaching it.
bool isCeiling(int cutKind);

// The stars of a finished game: the score limits them when the level has a score goal, then
// each counted cut and use goal (indexes below the counts) limits them to the highest star
// whose target it met. 0 is a loss.
int starsFor(const LevelGoals& g, int score, const std::array<int, 3>& cutProgress, int cutGoalCount,
             const std::array<int, 3>& useProgress, int useGoalCount);

}  // namespace goals
