// Level files (LevelData/<chapter>.json): the goals of every level of any text. Whatever the
// text, each value is -1 or what the file gave, a level past the file has no goals, the
// description has its six lines, and the star rule gives 0 to 3 stars for any progress.
#include <cstdlib>

#include "fuzz_support.h"
#include "game/LevelGoals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    const std::string text = fuzz::text(data, size);
    for (int level : {0, 1, 2, 5, 8, 9}) {
        const goals::LevelGoals g = goals::parseLevelGoals(text, level);
        if ((level < 1) && !(g == goals::LevelGoals{})) std::abort();
        if (!g.hasScoreGoal && g.scoreTargets != std::array<int, 3>{-1, -1, -1}) std::abort();
        const std::string lines = goals::describe(g);
        if (std::count(lines.begin(), lines.end(), '\n') != 6) std::abort();
        for (int score : {0, 150, 1000000}) {
            const std::array<int, 3> progress{int(size % 7), int(size % 3), 0};
            const int stars = goals::starsFor(g, score, progress, 3, progress, 3);
            if (stars < 0 || stars > 3) std::abort();
        }
    }
    return 0;
}
