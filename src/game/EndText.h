#pragma once
// The lines the end dialogs add under their score: the loss dialog names the goal that kept
// the game from its first star ("5 bomb hits: at most 2"); the win dialog with one star says
// that two stars open the next level, while that level is still closed. Pure functions of
// the goals and the progress, so every wording is a row of a table test.
#include <array>
#include <string>

#include "game/LevelGoals.h"

namespace endtext {

// The first goal (the score, then the cut goals, then the use goals, as the level lists
// them) that met none of its targets; "" when every goal met at least its first.
std::string failedGoal(const goals::LevelGoals& g, int score, const std::array<int, 3>& cutProgress, int cutGoalCount,
                       const std::array<int, 3>& useProgress, int useGoalCount);

// For a won game of `stars` on chapter/level, with `openLevel` the highest open level of the
// chapter and `openChapters` the open chapters after the win was recorded: what two stars
// would open, or "" (two stars or more, the next level already open, or nothing after it).
std::string nextLevelHint(int stars, int chapter, int level, int openLevel, int openChapters);

}  // namespace endtext
