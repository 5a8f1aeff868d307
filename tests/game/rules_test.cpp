// The game's rules as plain values: the throw schedule and the frame's timers, the round
// (score, points, clock face, goals, combos, bonuses) and the scripted moments of levels.
#include <gtest/gtest.h>

#include "game/LevelMoments.h"
#include "game/Round.h"
#include "game/ThrowSchedule.h"
#include "state/Chapters.h"

using namespace rules;

// The chapter's value becomes the first interval in normal play only: 0.91 gives {0.91, 1}, while
// a rush with the same chapter value throws at 0.1. An interval of 10000 seconds is nearly three
// hours, which in practice means that throw does not come.
TEST(ThrowSchedule, EachModeHasItsIntervalsAndOnlyNormalPlayStartsARush) {
    struct Case {
        ThrowMode mode;
        float chapter;
        ThrowIntervals want;
        // False during a rush as well as when stopped, so a rush cannot be started on top of a
        // running one.
        bool rush;
    };
    const Case cases[] = {
        {ThrowMode::Normal, 1.0f, {1.0f, 1.0f}, true},
        {ThrowMode::Normal, 0.91f, {0.91f, 1.0f}, true},
        {ThrowMode::Rush, 0.91f, {0.1f, 10000.f}, false},
        {ThrowMode::Stopped, 1.0f, {10000.f, 10000.f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intervalsFor(c.mode, c.chapter), c.want) << int(c.mode);
        EXPECT_EQ(canStartRush(c.mode), c.rush) << int(c.mode);
    }
}

// The timers live in t and carry over from one call to the next, so the steps inside each block
// depend on their order. Resetting t between blocks keeps them independent.
TEST(ThrowSchedule, TimersFireOnceAFrameAndRestartFromZero) {
    const ThrowIntervals normal{1.0f, 1.0f};
    // A frame of 1.5 s: one combo check, one throw, one clock step of all of it; no bomb yet.
    FrameTimers t;
    // The frame is longer than the one-second interval. Each timer that is due fires once and
    // drops the extra half second instead of saving it, so a slow frame is not followed by a burst
    // of throws.
    FrameFires f = stepFrame(t, 1.5f, normal);
    EXPECT_TRUE(f.comboCheck);
    EXPECT_TRUE(f.fruitThrow);
    EXPECT_FALSE(f.bombThrow);
    // The clock differs from the throws: it hands over the whole 1.5 seconds, so no played time is
    // lost when its timer returns to zero.
    EXPECT_FLOAT_EQ(f.clockStep, 1.5f);
    EXPECT_EQ(t.comboTimer, 0.f);
    EXPECT_EQ(t.fruitTimer, 0.f);
    EXPECT_EQ(t.clockTimer, 0.f);
    EXPECT_FLOAT_EQ(t.bombTimer, 1.5f);

    // A bomb only once its timer is past four seconds: exactly 4.0 throws none.
    t = {};
    t.bombTimer = 3.5f;
    // 3.5 + 0.5 is exactly 4.0, which is not yet past the limit. The timer keeps that value, and
    // the next call takes it to 4.25 and fires.
    EXPECT_FALSE(stepFrame(t, 0.5f, normal).bombThrow);
    EXPECT_TRUE(stepFrame(t, 0.25f, normal).bombThrow);
    EXPECT_EQ(t.bombTimer, 0.f);

    // Stopped: the clock and the combo check go on, nothing is thrown.
    t = {};
    // Two seconds would be enough for a fruit in normal play, so its absence comes from the
    // stopped intervals. The combo check and the clock do not use those intervals.
    f = stepFrame(t, 2.f, intervalsFor(ThrowMode::Stopped, 1.f));
    EXPECT_FALSE(f.fruitThrow);
    EXPECT_FALSE(f.bombThrow);
    EXPECT_TRUE(f.comboCheck);
    EXPECT_GT(f.clockStep, 0.f);
}

TEST(Round, ScoreHasAFloorAndNoWrap) {
    EXPECT_EQ(addScore(4, -10), 0);
    EXPECT_EQ(addScore(6, -10), 0);
    EXPECT_EQ(addScore(20, -10), 10);
    // The sum is held at the largest int. Adding directly would overflow a signed int, which is
    // undefined behaviour in C++.
    EXPECT_EQ(addScore(INT32_MAX - 1, 28), INT32_MAX);
}

// Points are kind + 1, times the factor, times 1.2 for blade 1 only, cut to a whole number once at
// the end. Truncating earlier would change results: 14 x 1.2 is 16.8, and doubling a truncated 16
// would give 32 instead of 33.
TEST(Round, FruitPointsByKindFactorAndBlade) {
    struct Case {
        int kind, factor, equip, points;
    };
    const Case cases[] = {
        {0, 1, 0, 1},   {13, 1, 0, 14}, {13, 2, 0, 28}, {13, 2, 2, 28}, {4, 1, 1, 6},  // 5 x 1.2
        {13, 2, 1, 33},                                                                // 14 x 1.2 x 2 = 33.6, truncated
        {0, 1, 1, 1},                                                                  // 1.2 truncated
    };
    for (const Case& c : cases) EXPECT_EQ(fruitPoints(c.kind, c.factor, c.equip), c.points) << c.kind << " " << c.equip;
}

// The first flag is set once no time is left, the second only above zero and below ten seconds. At
// 0.4 the text already reads 00:00 though the first flag is still false, so the text cannot tell
// whether time is up. Seconds are rounded down and not carried into minutes, hence 00:75.
TEST(Round, ClockFaceByTimeLeft) {
    struct Case {
        float left;
        ClockFace want;
    };
    const Case cases[] = {
        {30.f, {false, false, "00:30"}}, {10.f, {false, false, "00:10"}}, {9.99f, {false, true, "00:09"}},
        {0.4f, {false, true, "00:00"}},  {0.f, {true, false, "00:00"}},   {-0.5f, {true, false, "00:00"}},
        {75.f, {false, false, "00:75"}},
    };
    for (const Case& c : cases) EXPECT_EQ(clockFace(c.left), c.want) << c.left;
}

// The result is a bit mask of the goals that moved, with bit 0 for the first slot, while the new
// counts are written into progress. Progress is kept between the calls, so each expectation builds
// on the one before.
TEST(Round, GoalsAdvanceByKindWithinTheirCount) {
    std::array<int, 3> progress{};
    // Two combo goals both step; a goal past the count does not.
    EXPECT_EQ(advanceGoals({100, 3, 100}, 3, 100, progress), 0b101u);
    EXPECT_EQ(progress, (std::array<int, 3>{1, 0, 1}));
    // The third slot has the right kind but lies outside a count of 2, so it keeps its 1 and only
    // bit 0 is returned.
    EXPECT_EQ(advanceGoals({100, 3, 100}, 2, 100, progress), 0b001u);
    EXPECT_EQ(progress, (std::array<int, 3>{2, 0, 1}));
    // An event of kind -1 equals the marker in the empty slots; the count of 0 keeps it from
    // advancing them.
    EXPECT_EQ(advanceGoals({-1, -1, -1}, 0, -1, progress), 0u);

    // The big fruit's goal steps every twelfth move event.
    EXPECT_FALSE(bigFruitStepDue(11, 0));
    // The second argument is the number of steps already given, so the next one falls due at 12 x
    // (steps + 1) events: 12 after none, 24 after one.
    EXPECT_TRUE(bigFruitStepDue(12, 0));
    EXPECT_FALSE(bigFruitStepDue(23, 1));
    EXPECT_TRUE(bigFruitStepDue(24, 1));
}

TEST(Round, ComboPictureByCount) {
    // The index is count / 5 - 1 in whole numbers, with -1 for no picture below 5 and a ceiling of
    // 9. So 12 gives 1, 49 gives 8, and 63 would give 11 but stays at 9.
    const std::pair<int, int> cases[] = {{0, -1}, {4, -1}, {5, 0}, {9, 0}, {12, 1}, {49, 8}, {50, 9}, {63, 9}};
    for (auto [count, index] : cases) EXPECT_EQ(comboFrameIndex(count), index) << count;
}

// start() adds one hourglass under way and arrive() takes one off, returning whether others are
// still to come. Two starts therefore need two arrivals before the bonus stops pending.
TEST(Round, TheBonusIsPendingUntilTheLastHourglassArrives) {
    TimeBonuses b;
    EXPECT_FALSE(b.pending());
    b.start();
    b.start();
    EXPECT_TRUE(b.arrive());
    EXPECT_FALSE(b.arrive());
    EXPECT_FALSE(b.arrive());  // an extra arrival leaves nothing owed
    // The count must stop at zero. If the extra arrival left it at -1, the next start would only
    // bring it back to 0.
    EXPECT_EQ(b.underWay, 0);
}

TEST(LevelMoments, OnlyFourLevelsHaveScriptedMoments) {
    for (int c = 1; c <= chapters::kChapterCount; ++c) {
        for (int l = 1; l <= chapters::kLevelsPerChapter; ++l) {
            // Built afresh for each level, so a level without a line below must equal the default.
            // This also catches a moment that leaks into a level that should have none.
            LevelMoments want;
            if (c == 1 && l == 1) want = {FirstGameFlag::Level1, 1, true, false, false};
            if (c == 1 && l == 2) want = {FirstGameFlag::Level2, 5, false, false, false};
            if (c == 1 && l == 4) want.messageBeforeStart = true;
            if (c == 2 && l == 1) want.bigFruit = true;
            EXPECT_EQ(momentsOf(c, l), want) << c << "-" << l;
        }
    }
}

// Level 1-1 looks only at the first flag and level 1-2 only at the second; the other one being set
// changes nothing. Levels 2-1 and 1-3 show no help even with both set.
TEST(LevelMoments, HelpPagesFollowTheLevelsOwnFlag) {
    struct Case {
        int chapter, level;
        bool first1, first2, help;
    };
    const Case cases[] = {
        {1, 1, true, false, true}, {1, 1, false, true, false}, {1, 2, true, false, false},
        {1, 2, false, true, true}, {2, 1, true, true, false},  {1, 3, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showsHelpPages(momentsOf(c.chapter, c.level), {c.first1, c.first2}), c.help)
            << c.chapter << "-" << c.level << " " << c.first1 << c.first2;
    }
}

TEST(LevelMoments, TheClockBringsTheBigFruitAndTheLessonsOnce) {
    const LevelMoments bigFruit = momentsOf(2, 1), lessons = momentsOf(1, 1);
    EXPECT_FALSE(bigFruitDue(bigFruit, false, 10.5f));
    // The limit itself counts: due at 10 seconds left, not at 10.5. The middle argument says it
    // has already happened and blocks a repeat.
    EXPECT_TRUE(bigFruitDue(bigFruit, false, 10.f));
    EXPECT_FALSE(bigFruitDue(bigFruit, true, 9.f));
    EXPECT_FALSE(bigFruitDue(momentsOf(2, 2), false, 9.f));

    // A lesson needs the level's own first-game flag as well as the time. In later only the other
    // flag is set, so level 1-1 gives no lesson.
    const FirstGames first{true, true}, later{false, true};
    EXPECT_FALSE(lessonDue(lessons, first, false, 25.5f, kXgsyLessonAt));
    EXPECT_TRUE(lessonDue(lessons, first, false, 25.f, kXgsyLessonAt));
    EXPECT_FALSE(lessonDue(lessons, first, true, 20.f, kXgsyLessonAt));
    EXPECT_FALSE(lessonDue(lessons, later, false, 20.f, kXgsyLessonAt));
    EXPECT_TRUE(lessonDue(lessons, first, false, 4.f, kShalouLessonAt));
    EXPECT_FALSE(lessonDue(momentsOf(1, 2), first, false, 4.f, kShalouLessonAt));
}

// Adding 1/fps as a float would drift, and a second could fall a frame early or late. Whole ticks
// avoid this: at 60 frames a second one frame is 120 ticks, so a second is 7200, which every rate
// in the list divides evenly. At 144 a frame is 50 ticks.
TEST(ThrowSchedule, AtCommonFrameRatesEverySecondIsAWholeNumberOfFrames) {
    for (int fps : {24, 30, 50, 60, 75, 90, 120, 144, 240}) {
        SCOPED_TRACE(fps);
        const float dt = 1.f / float(fps);
        FrameTimers t;
        float clock = 0.f;
        int steps = 0;
        for (int frame = 1; frame <= 10 * fps; ++frame) {
            const FrameFires f = stepFrame(t, dt, {1.0f, 1.0f});
            EXPECT_EQ(f.clockStep > 0.f, frame % fps == 0) << frame;
            EXPECT_EQ(f.comboCheck, frame % fps == 0) << frame;
            EXPECT_EQ(f.fruitThrow, frame % fps == 0) << frame;
            if (f.clockStep > 0.f) ++steps, clock += f.clockStep;
        }
        EXPECT_EQ(steps, 10);
        // Compared without tolerance, which works because each of the ten steps has to be exactly
        // 1.
        EXPECT_EQ(clock, 10.f);  // exactly: the time taken off the clock is the time played
    }
    // Timers hold whole ticks, and what does not fit is rounded to the nearest.
    EXPECT_EQ(toTicks(1.f / 60.f), 120);
    // 0.91 x 7200 is 6552; rounding to the nearest tick absorbs the small error of 0.91 as a
    // float.
    EXPECT_EQ(toTicks(0.91f), 6552);
    EXPECT_EQ(toSeconds(toTicks(29.f)), 29.f);
    // Very large times meet a common upper limit, so both inputs give the same tick count.
    // Converting a float beyond an integer type's range is undefined in C++, so the limit has to
    // apply before the conversion.
    EXPECT_EQ(toTicks(1e30f), toTicks(1e9f));
}
