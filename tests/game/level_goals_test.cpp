// The level-goal reader on small texts, the damaged ones included, and the star rule.
#include <gtest/gtest.h>

#include <string>

#include "game/LevelGoals.h"

using goals::LevelGoals;
using goals::parseLevelGoals;

namespace {
using Three = std::array<int, 3>;
// The value a slot keeps when the text gives nothing usable for it. Kinds and targets share it, so
// a case can compare a whole array of three against it. Zero could not serve here, because 0 is a
// real target in the rows below.
constexpr Three kNone{-1, -1, -1};

// A level file holding one level object.
std::string file(const std::string& level) { return R"({"leveldata": [)" + level + "]}"; }
}  // namespace

// Each row is one level text, and every row runs through the same comparisons, so a row also
// proves that damage in one value leaves the neighbouring values alone. For example, the score
// ["abc", 2, 3] must read as {-1, 2, 3}: the bad entry becomes -1, while the list still counts as
// a score goal.
TEST(LevelGoals, ReadsWhatTheLevelGivesAndTreatsEveryOddValueAsMissing) {
    // Rows are filled by position, and six neighbouring members share one type, so values written
    // in the wrong order still compile. A value left off the end of a row becomes {0, 0, 0}, not
    // kNone, which is why the rows spell out each kNone.
    struct Case {
        const char* what;
        std::string text;
        // Counted from 1: asking for 2 in a file of two levels reads the second object. Level 0
        // and a level past the end give no goals instead of an error.
        int level;
        // Depends on the list having entries, not on their being readable. An empty list gives
        // false, while three numbers that do not fit an int give true with all three targets at
        // -1.
        bool hasScore;
        Three score;
        // A kind sits at the index of its entry in the file, and unreadable entries are not closed
        // up. The list [7, {kind 3}] gives {-1, 3, -1}, so the targets of the second entry belong
        // in cut1 and cut0 stays empty.
        Three cutKinds;
        Three cut0;  // targets of cut goal 0
        Three cut1;
        // Only the first three entries are kept. Kinds 1, 2, 4 and 9 give {1, 2, 4}, and the
        // targets of the fourth entry must not turn up in another slot.
        Three useKinds;
        Three use0;
    } cases[] = {
        {"score only",
         file(R"({"score": [100, 200, 300]})"),
         1,
         true,
         {100, 200, 300},
         kNone,
         kNone,
         kNone,
         kNone,
         kNone},
        {"one cut goal",
         file(R"({"cuts": [{"cutTypeId": 5, "cutNum": [10, 20, 30]}]})"),
         1,
         false,
         kNone,
         {5, -1, -1},
         {10, 20, 30},
         kNone,
         kNone,
         kNone},
        {"an entry that is no object keeps its place",
         file(R"({"cuts": [7, {"cutTypeId": 3, "cutNum": [1, 2, 3]}]})"),
         1,
         false,
         kNone,
         {-1, 3, -1},
         kNone,
         {1, 2, 3},
         kNone,
         kNone},
        {"an entry without its kind",
         file(R"({"cuts": [{"cutNum": [1, 2, 3]}, {"cutTypeId": 100}]})"),
         1,
         false,
         kNone,
         {-1, 100, -1},
         {1, 2, 3},
         kNone,
         kNone,
         kNone},
        {"an empty uses list is none",
         file(R"({"score": [1, 2, 3], "uses": []})"),
         1,
         true,
         {1, 2, 3},
         kNone,
         kNone,
         kNone,
         kNone,
         kNone},
        {"an empty score is none", file(R"({"score": []})"), 1, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"use goal",
         file(R"({"uses": [{"useId": 4, "useNum": [0, 0, 1]}]})"),
         1,
         false,
         kNone,
         kNone,
         kNone,
         kNone,
         {4, -1, -1},
         {0, 0, 1}},
        {"the second level of the file",
         R"({"leveldata": [{"score": [1, 2, 3]}, {"score": [4, 5, 6]}]})",
         2,
         true,
         {4, 5, 6},
         kNone,
         kNone,
         kNone,
         kNone,
         kNone},
        // Data outside the model.
        {"a string where a number belongs",
         file(R"({"score": ["abc", 2, 3], "cuts": [{"cutTypeId": "5"}]})"),
         1,
         true,
         {-1, 2, 3},
         kNone,
         kNone,
         kNone,
         kNone,
         kNone},
        {"short arrays",
         file(R"({"score": [9], "cuts": [{"cutTypeId": 1, "cutNum": [4, 5]}]})"),
         1,
         true,
         {9, -1, -1},
         {1, -1, -1},
         {4, 5, -1},
         kNone,
         kNone,
         kNone},
        {"a fourth goal is ignored",
         file(R"({"uses": [{"useId": 1}, {"useId": 2}, {"useId": 4}, {"useId": 9, "useNum": [1, 1, 1]}]})"),
         1,
         false,
         kNone,
         kNone,
         kNone,
         kNone,
         {1, 2, 4},
         kNone},
        {"numbers beyond 32 bits and fractions",
         file(R"({"score": [4294967296, -2147483649, 2.5], "cuts": [{"cutTypeId": 2147483647}]})"),
         1,
         true,
         kNone,
         {2147483647, -1, -1},
         kNone,
         kNone,
         kNone,
         kNone},
        {"a level past the end", file(R"({"score": [1, 2, 3]})"), 2, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"level 0", file(R"({"score": [1, 2, 3]})"), 0, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"a level that is no object", file("[1, 2, 3]"), 1, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"no leveldata", R"({"levels": [{"score": [1, 2, 3]}]})", 1, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"not JSON", "{\"leveldata\": [{\"score\": [1, 2", 1, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"empty text", "", 1, false, kNone, kNone, kNone, kNone, kNone, kNone},
        {"a top level that is no object", "[[1]]", 1, false, kNone, kNone, kNone, kNone, kNone, kNone},
    };
    for (const Case& c : cases) {
        // Puts the row's name into each failure message, since the comparisons below are the same
        // lines for every row. They are EXPECT checks, so one bad row does not hide the rows after
        // it.
        SCOPED_TRACE(c.what);
        const LevelGoals g = parseLevelGoals(c.text, c.level);
        EXPECT_EQ(g.hasScoreGoal, c.hasScore);
        EXPECT_EQ(g.scoreTargets, c.score);
        EXPECT_EQ(g.cutGoalKinds, c.cutKinds);
        EXPECT_EQ(g.cutGoalTargets[0], c.cut0);
        EXPECT_EQ(g.cutGoalTargets[1], c.cut1);
        // No row holds more than two cut entries, so the third slot has to stay untouched
        // throughout. A new row with three cut goals would need its own member for these targets.
        EXPECT_EQ(g.cutGoalTargets[2], kNone);
        EXPECT_EQ(g.useGoalKinds, c.useKinds);
        EXPECT_EQ(g.useGoalTargets[0], c.use0);
    }
}

// Two texts with different outcomes. The first never closes its brackets and gives no goals; the
// second is deep but well formed, and its level must still be read. Simply refusing deep input
// would therefore fail the second half.
TEST(LevelGoals, DeepNestingIsRejectedWithoutExhaustingTheStack) {
    // Far deeper than a recursive parse survives on an 8 MiB stack.
    const std::string deep(1'000'000, '[');
    // A failed parse returns a value equal to a default-built LevelGoals, so callers see the same
    // thing as for a level without goals.
    EXPECT_EQ(parseLevelGoals(deep, 1), LevelGoals{});
    // The 200,000 nested lists hang under a key that is no goal and come after the score. The
    // reader has to get through them to the end of the text before the level counts as valid JSON.
    const std::string nested =
        R"({"leveldata": [{"score": [1, 2, 3], "x": )" + std::string(200'000, '[') + std::string(200'000, ']') + "}]}";
    // The outer parentheses are needed: without them the macro would take the commas inside the
    // braces as separators between its own arguments.
    EXPECT_EQ(parseLevelGoals(nested, 1).scoreTargets, (Three{1, 2, 3}));
}

// The text is compared as a whole, so field order, separators and the final newline are all fixed.
// Commas part the three numbers of one goal and semicolons part the goals; empty slots are printed
// as -1, not dropped.
TEST(LevelGoals, DescribesTheGoalsInSixLines) {
    const LevelGoals g =
        parseLevelGoals(file(R"({"score": [100, 200, 300], "cuts": [{"cutTypeId": 5, "cutNum": [10, 20, 30]}]})"), 1);
    EXPECT_EQ(goals::describe(g),
              "hasScoreGoal=true\n"
              "scoreTargets=100,200,300\n"
              "cutGoalKinds=5,-1,-1\n"
              "cutGoalTargets=10,20,30;-1,-1,-1;-1,-1,-1\n"
              "useGoalKinds=-1,-1,-1\n"
              "useGoalTargets=-1,-1,-1;-1,-1,-1;-1,-1,-1\n");
}

// Each goal earns 0 to 3 stars and the lowest result counts; with no goals the answer is 3. Kinds
// 5 and 100 are floors, where progress must reach the target, and kinds 14 and 111 are ceilings,
// where it must not exceed it. With ceiling targets 2, 1, 0 and progress 1, the first two hold and
// the third fails, which makes 2 stars.
TEST(StarRule, TheWeakestGoalDecides) {
    // Builds the goals through the real reader, so the rule is tried on the same -1 markers that a
    // level file produces. A fault in the reader can therefore show up as a failure here too.
    auto level = [](const std::string& json) { return parseLevelGoals(file(json), 1); };
    struct Case {
        const char* what;
        // What a target of -1 means depends on the goal: a floor takes it as reached, while a
        // ceiling or a score goal never meets it. Floor targets 1, 2, -1 with progress 2 give 3
        // stars, but ceiling targets 2, -1, -1 with progress 0 give only 1.
        LevelGoals goals;
        // Matters only when the level has a score goal. The rows with cut goals alone pass 0 here
        // and still earn stars.
        int score;
        // Matched to the goals by slot. Empty braces mean three zeros here, not kNone.
        Three cutProgress;
        // How many cut slots are judged, whatever the level holds. With 0, a goal asking for 9 is
        // skipped and the result stays at 3.
        int cutCount;
        Three useProgress;
        int useCount;
        int stars;
    } cases[] = {
        {"no goals at all", level("{}"), 0, {}, 0, {}, 0, 3},
        {"score between the second and third", level(R"({"score": [10, 20, 30]})"), 25, {}, 0, {}, 0, 2},
        {"score below the first", level(R"({"score": [10, 20, 30]})"), 9, {}, 0, {}, 0, 0},
        {"targets of 0 and -1 never give a score star", level(R"({"score": [0, -1, 30]})"), 25, {}, 0, {}, 0, 0},
        {"a floor reached at two",
         level(R"({"cuts": [{"cutTypeId": 5, "cutNum": [1, 2, 3]}]})"),
         0,
         {2, 0, 0},
         1,
         {},
         0,
         2},
        {"a floor target of -1 counts as reached",
         level(R"({"cuts": [{"cutTypeId": 5, "cutNum": [1, 2, -1]}]})"),
         0,
         {2, 0, 0},
         1,
         {},
         0,
         3},
        {"a bomb ceiling kept",
         level(R"({"cuts": [{"cutTypeId": 14, "cutNum": [2, 1, 0]}]})"),
         0,
         {1, 0, 0},
         1,
         {},
         0,
         2},
        {"a bomb ceiling broken",
         level(R"({"cuts": [{"cutTypeId": 14, "cutNum": [2, 1, 0]}]})"),
         0,
         {3, 0, 0},
         1,
         {},
         0,
         0},
        {"a ceiling target of -1 is never met",
         level(R"({"cuts": [{"cutTypeId": 111, "cutNum": [2, -1, -1]}]})"),
         0,
         {0, 0, 0},
         1,
         {},
         0,
         1},
        {"one failed goal loses whatever the score",
         level(R"({"score": [1, 2, 3], "cuts": [{"cutTypeId": 100, "cutNum": [1, 2, 3]}]})"),
         500,
         {0, 0, 0},
         1,
         {},
         0,
         0},
        {"a use goal met for three",
         level(R"({"score": [1, 2, 3], "uses": [{"useId": 4, "useNum": [0, 0, 1]}]})"),
         3,
         {},
         0,
         {1, 0, 0},
         1,
         3},
        {"goals beyond the counts are not asked",
         level(R"({"cuts": [{"cutTypeId": 5, "cutNum": [9, 9, 9]}]})"),
         0,
         {0, 0, 0},
         0,
         {},
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(goals::starsFor(c.goals, c.score, c.cutProgress, c.cutCount, c.useProgress, c.useCount), c.stars);
    }
}
