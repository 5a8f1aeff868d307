#pragma once
// The scripted moments of single levels: the help pages before the first games of 1-1 and
// 1-2, the item lessons of the first game of 1-1, the message before 1-4 starts and the big
// fruit of 2-1. Which level has which is a row of momentsOf; when a moment comes is the
// functions below, on the clock and the store's first-game flags.

namespace rules {

// Which of the store's first-game flags a level's help pages follow and its end clears.
enum class FirstGameFlag { None, Level1, Level2 };

struct LevelMoments {
    FirstGameFlag firstGame = FirstGameFlag::None;
    int firstHelpPage = 0;            // the help page shown first (1 to 5), 0: no help pages
    bool itemLessons = false;         // the xgsy lesson at 25 s left, the hourglass lesson at 5 s
    bool messageBeforeStart = false;  // the message dialog opens before the clock runs
    bool bigFruit = false;            // the big fruit at 10 s left, for 10 s, with no throws
    bool operator==(const LevelMoments&) const = default;
};

LevelMoments momentsOf(int chapter, int level);

constexpr float kBigFruitAt = 10.f;  // seconds left
constexpr float kBigFruitSeconds = 10.f;
constexpr float kXgsyLessonAt = 25.f;
constexpr float kShalouLessonAt = 5.f;

// The store's two flags: the first game of 1-1, of 1-2 is still to end.
struct FirstGames {
    bool level1 = true;
    bool level2 = true;
};

// Help pages before the game (else the goal dialog).
bool showsHelpPages(const LevelMoments& m, const FirstGames& first);

// At a clock step that leaves `remaining` seconds: does the big fruit come in now?
bool bigFruitDue(const LevelMoments& m, bool alreadyShown, float remaining);
// ... does the lesson due at `at` seconds left open now? (lessons follow the level 1 flag)
bool lessonDue(const LevelMoments& m, const FirstGames& first, bool alreadyShown, float remaining, float at);

}  // namespace rules
