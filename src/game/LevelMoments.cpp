/*
 * Maps chapter and level to a row of scripted moments, then answers from that row, the first-game
 * flags and the clock whether a moment is due; nothing is stored here, so the caller must remember
 * what was already shown.
 */
#include "game/LevelMoments.h"

#include "game/ThrowSchedule.h"

namespace rules {

LevelMoments momentsOf(int chapter, int level) {
    LevelMoments m;
    if (chapter == 1 && level == 1) {
        m.firstGame = FirstGameFlag::Level1;
        m.firstHelpPage = 1;
        m.itemLessons = true;
    } else if (chapter == 1 && level == 2) {
        m.firstGame = FirstGameFlag::Level2;
        m.firstHelpPage = 5;
    } else if (chapter == 1 && level == 4) {
        m.messageBeforeStart = true;
    } else if (chapter == 2 && level == 1) {
        m.bigFruit = true;
    }
    return m;
}

bool showsHelpPages(const LevelMoments& m, const FirstGames& first) {
    switch (m.firstGame) {
        case FirstGameFlag::Level1:
            return m.firstHelpPage > 0 && first.level1;
        case FirstGameFlag::Level2:
            return m.firstHelpPage > 0 && first.level2;
        case FirstGameFlag::None:
            break;
    }
    return false;
}

// The test is "at or below", not "equal", so a long clock step from 10.5 to 9.4 s still brings the
// fruit in. alreadyShown stops it from coming again at every later step.
bool bigFruitDue(const LevelMoments& m, bool alreadyShown, float remaining) {
    return m.bigFruit && !alreadyShown && toTicks(remaining) <= toTicks(kBigFruitAt);
}

bool lessonDue(const LevelMoments& m, const FirstGames& first, bool alreadyShown, float remaining, float at) {
    return m.itemLessons && first.level1 && !alreadyShown && toTicks(remaining) <= toTicks(at);
}

}  // namespace rules
