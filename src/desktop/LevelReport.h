#pragma once
// How winnable every level is (--level-report N): every level of the three chapters is
// played N times by the bot (Autoplay.h), headless and without rasterising, in worker
// processes on every CPU it may use (the engine's singletons are per process), and one CSV line per
// level gives the stars and the scores:
//
//   chapter,level,games,stars0,stars1,stars2,stars3,meanScore,p10Score,p90Score
//
// then one summary line with the mean stars of each chapter and whether the balance the
// levels are tuned to holds (docs/content.md, "The level report").
//
// Every game starts as `--play C L` does, from the loading screen, on a fresh store that
// holds no items, no blade and no doubling, with the first-time help already seen; game g
// (from 0) of level L of chapter C is seeded reportSeed(C, L, g).
#include "desktop/DesktopOnly.h"

#include <cstdio>
#include <string>
#include <vector>

namespace app {

struct ReportGame {
    int chapter = 0, level = 0;
    int score = 0, stars = 0;
    int bombTouches = 0;  // move events of the bot that set a bomb off
    bool ended = false;   // the game reached its end (else it ran out of time)
    double seconds = 0;   // game time stepped, from the loading screen to the end
};

struct LevelFigures {
    int chapter = 0, level = 0, games = 0;
    int stars[4] = {0, 0, 0, 0};
    double meanScore = 0;
    int p10Score = 0, p90Score = 0;
    // Its third star asks for an item, which no report game owns: no least share of three stars.
    bool thirdStarNeedsItem = false;
    double meanStars() const;
};

// The store a report game starts from, as settings.json text (no items, first-time help seen).
extern const char* const kReportStoreJson;

unsigned reportSeed(int chapter, int level, int game);

// The figures of one level from its games (p10 and p90 by nearest rank).
LevelFigures figuresOf(int chapter, int level, const std::vector<ReportGame>& games);
// The balance the levels are tuned to, for one way of playing them: every level gives at
// least one star in `leastOneStarShare` of the games and three stars in at least
// `leastThreeStarShare` (unless they need an item) and at most `mostThreeStarShare`; each chapter is harder than the
// one before (fewer mean stars), and no level of a later chapter is easier than an earlier chapter's first level. A
// player profile of the report is one more value; each is checked by the same rules.
struct BalanceBounds {
    const char* profile;
    double leastOneStarShare, mostThreeStarShare;
    // A stricter least share for the levels of chapter 1 (0: the same as the others).
    double leastOneStarShareFirstChapter = 0;
    double leastThreeStarShare = 0;
};
// The bounds for the bot of --autoplay (the expert), and for its casual profile.
extern const BalanceBounds kBotBounds;
extern const BalanceBounds kCasualBounds;

// What breaks the bounds in a whole table, one text a fault ("1-2 one star 70.0 %"); empty
// when every level keeps them.
std::vector<std::string> balanceFaults(const std::vector<LevelFigures>& table, const BalanceBounds& bounds);
// The one-line verdict on those faults ("balance: ...").
std::string balanceVerdict(const std::vector<std::string>& faults);

// Prepares this process to play report games: the headless driver, the asset root, a
// store folder of its own. Returns false (with a message on stderr) when it cannot.
bool setUpReportProcess(const std::string& assetRoot, const std::string& storeDir);
// One game, played to its end by the bot of that profile, in a process set up as above.
ReportGame playReportGame(int chapter, int level, unsigned seed, bool casual = false);
// Leaves the process as it found the engine (the driver goes, the director is reset).
void tearDownReportProcess();

// The CPUs this process may run on (its affinity mask, as taskset sets it); at least 1.
int usableCpus();

// The whole report on `workers` processes (0: one per usable CPU), printed to `out`: every
// level played N times by each profile, the expert's table then the casual player's (a
// "profile" column first), and a summary line per profile. Returns the exit status: 0 when
// every game was played and both profiles' balance holds, 1 when a worker failed (after a
// message), a game did not end, or a bound breaks (the profile's summary names it).
int runLevelReport(int gamesPerLevel, const std::string& assetRoot, std::FILE* out, int workers = 0);

}  // namespace app
