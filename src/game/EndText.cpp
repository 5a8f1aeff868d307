/*
 * Words the messages for the end of a level: which goal was missed, and what two stars would open.
 * failedGoal checks the goals in a fixed order and describes the first one that misses even its
 * easiest target, using the noun tables and line() for cut and use goals. Both public functions
 * return an empty string when there is nothing to say.
 */
#include "game/EndText.h"

#include <algorithm>
#include <iterator>

#include "state/Chapters.h"

namespace endtext {
namespace {

struct Noun {
    const char* one;
    const char* many;
};

// Fruit kinds 0 to 13, in the order of their sprite names.
constexpr Noun kFruits[14] = {{"green apple", "green apples"},
                              {"kiwi", "kiwis"},
                              {"lime", "limes"},
                              {"mango", "mangoes"},
                              {"papaya", "papayas"},
                              {"orange", "oranges"},
                              {"strawberry", "strawberries"},
                              {"watermelon", "watermelons"},
                              {"pomegranate", "pomegranates"},
                              {"red apple", "red apples"},
                              {"pear", "pears"},
                              {"coconut", "coconuts"},
                              {"banana", "bananas"},
                              {"lemon", "lemons"}};

// Fruit kinds index the table directly; the special kinds are matched by constant, and an unknown
// kind gets a neutral noun instead of reading past the table.
Noun cutNoun(int kind) {
    if (kind >= 0 && kind < int(std::size(kFruits))) return kFruits[kind];
    switch (kind) {
        case goals::kBombKind:
            return {"bomb hit", "bomb hits"};
        case goals::kBigFruitKind:
            return {"big-fruit hit", "big-fruit hits"};
        case goals::kComboKind:
            return {"combo", "combos"};
        case goals::kBelowEdgeKind:
            return {"touch below the edge", "touches below the edge"};
        default:
            return {"goal step", "goal steps"};
    }
}

Noun useNoun(int item) {
    switch (item) {
        case goals::kEquip1Item:
            return {"use of the golden blade", "uses of the golden blade"};
        case goals::kEquip2Item:
            return {"use of the shield blade", "uses of the shield blade"};
        case goals::kXgsyItem:
            return {"fruit rush", "fruit rushes"};
        default:
            return {"use", "uses"};
    }
}

// Only a count of exactly 1 takes the singular: "1 kiwi: at least 5", but "0 kiwis: at least 5".
std::string line(int count, Noun noun, bool ceiling, int target) {
    return std::to_string(count) + " " + (count == 1 ? noun.one : noun.many) +
           (ceiling ? ": at most " : ": at least ") + std::to_string(target);
}

// The easiest of three targets: the highest ceiling, else the lowest threshold.
int easiest(const std::array<int, 3>& targets, bool ceiling) {
    // Meeting one target is enough, so the message names the one nearest to reach: {5, 8, 12}
    // gives 12 as ceilings and 5 as thresholds.
    return ceiling ? *std::max_element(targets.begin(), targets.end())
                   : *std::min_element(targets.begin(), targets.end());
}

// A ceiling is met at or below its target, a threshold at or above it; equality passes both ways.
bool metAny(const std::array<int, 3>& targets, int progress, bool ceiling) {
    return std::any_of(targets.begin(), targets.end(), [&](int t) { return ceiling ? progress <= t : progress >= t; });
}

}  // namespace

// Score comes first, then cut goals, then use goals, and the first failure is returned, so later
// ones go unmentioned. An empty result means that every goal looked at met at least one target.
std::string failedGoal(const goals::LevelGoals& g, int score, const std::array<int, 3>& cutProgress, int cutGoalCount,
                       const std::array<int, 3>& useProgress, int useGoalCount) {
    if (g.hasScoreGoal) {
        // As the star rule reads them: a target of 0 or less opens no star.
        int lowest = -1;
        // -1 means no usable target yet: {0, 500, 300} ends with 300, while {0, 0, 0} stays at -1
        // and fails whatever the score.
        for (int t : g.scoreTargets) {
            if (t > 0 && (lowest < 0 || t < lowest)) lowest = t;
        }
        if (lowest < 0 || score < lowest) {
            return lowest < 0 ? "No score target"
                              : "Score " + std::to_string(score) + ": at least " + std::to_string(lowest);
        }
    }
    // The progress arrays hold three entries, so a larger count is capped here.
    for (int i = 0; i < std::min(cutGoalCount, 3); ++i) {
        const bool ceiling = goals::isCeiling(g.cutGoalKinds[i]);
        if (!metAny(g.cutGoalTargets[i], cutProgress[i], ceiling)) {
            return line(cutProgress[i], cutNoun(g.cutGoalKinds[i]), ceiling, easiest(g.cutGoalTargets[i], ceiling));
        }
    }
    for (int j = 0; j < std::min(useGoalCount, 3); ++j) {
        // Use goals are thresholds in every case, hence the fixed false.
        if (!metAny(g.useGoalTargets[j], useProgress[j], false)) {
            return line(useProgress[j], useNoun(g.useGoalKinds[j]), false, easiest(g.useGoalTargets[j], false));
        }
    }
    return "";
}

// Speaks up for a one-star result alone, and only if the next step is still closed. Before a
// chapter's last level that step is the next level: at level 4 with openLevel 4 the hint shows,
// with openLevel 5 it does not. From the last level on it is the next chapter, and the final
// chapter has none.
std::string nextLevelHint(int stars, int chapter, int level, int openLevel, int openChapters) {
    if (stars != 1) return "";
    if (level < chapters::kLevelsPerChapter) return openLevel > level ? "" : "2 stars open the next level";
    if (chapter >= chapters::kChapterCount || openChapters > chapter) return "";
    return "2 stars open the next chapter";
}

}  // namespace endtext
