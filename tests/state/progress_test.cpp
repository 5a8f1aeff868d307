/*
 * Checks what a won level does to saved progress: the best star count, the furthest open level of
 * a chapter and the number of open chapters. The main test seeds the store, sets chapter and level
 * on the manager, reports the stars with setStarAndUnLock() and compares the complete set of keys,
 * in the live store and on disk, with the expected one. keys() makes that possible by turning a
 * store's dump into a map, so a stray key fails as surely as a wrong value.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/store.h"
#include "state/GameManager.h"
#include "state/state_fixture.h"

using testing_support::StateTest;

namespace {
// The whole store as key -> value (booleans 0 / 1), to state every key a step leaves.
std::map<std::string, int> keys(const eng::Store& s) {
    std::map<std::string, int> out;
    std::string text = s.dump();
    size_t start = 0;
    // Expects key=value lines that end in a newline, the last one included, because the next line
    // is taken to start at end + 1. An empty dump skips the loop and gives an empty map.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        size_t eq = line.find('=');
        std::string v = line.substr(eq + 1);
        // Anything but true or false must be a number, since std::stoi throws on other text.
        out[line.substr(0, eq)] = v == "true" ? 1 : v == "false" ? 0 : std::stoi(v);
        start = end + 1;
    }
    return out;
}
}  // namespace

using ProgressTest = StateTest;

TEST_F(ProgressTest, KeyTextsAreTheStoredOnes) {
    // The chapter shows only in how many letters are cut from the front of openLevelId_: one for
    // chapter 1, two for chapter 2, three for chapter 3. Progress is stored under these exact
    // texts, so tidier names would no longer find it.
    EXPECT_EQ(GameManager::openLevelKey(1), "penLevelId_");
    EXPECT_EQ(GameManager::openLevelKey(2), "enLevelId_");
    EXPECT_EQ(GameManager::openLevelKey(3), "nLevelId_");
    // The chapter comes first, then the level.
    EXPECT_EQ(GameManager::starKey(2, 7), "Star_2_7");
    EXPECT_EQ(GameManager::starKey(3, 8), "Star_3_8");
}

TEST_F(ProgressTest, WinsRecordBestStarsAndOpenTheNextLevelOrChapter) {
    using Keys = std::map<std::string, int>;
    struct Step {
        int chapter, level, stars;
        Keys after;  // every key of the store afterwards
    };
    struct Case {
        const char* name;
        Keys before;
        // The steps of a case share one store, so a later step builds on the keys the earlier ones
        // left.
        std::vector<Step> steps;
    };
    // One star opens nothing, while two are enough. Only a win on the furthest open level opens
    // another: with nLevelId_ at 4, winning 3-4 moves it to 5, but with enLevelId_ at 5, winning
    // 2-3 changes only the stars. Level 8 opens the next chapter instead of a ninth level, and
    // chapter 3 has none after it. A missing level key counts as level 1, as the first case shows.
    const Case cases[] = {
        {"one star opens nothing, three stars open level 2, two more change nothing",
         {},
         {{1, 1, 1, {{"Star_1_1", 1}}},
          {1, 1, 3, {{"Star_1_1", 3}, {"penLevelId_", 2}}},
          {1, 1, 2, {{"Star_1_1", 3}, {"penLevelId_", 2}}}}},
        {"level 8 of chapter 1 opens chapter 2 and its first level",
         {{"penLevelId_", 8}},
         {{1, 8, 2, {{"penLevelId_", 8}, {"Star_1_8", 2}, {"openBigLevelId", 2}, {"enLevelId_", 1}}}}},
        {"level 8 of chapter 1 again after chapter 2 opened",
         {{"penLevelId_", 8}, {"openBigLevelId", 2}, {"enLevelId_", 3}},
         {{1, 8, 3, {{"penLevelId_", 8}, {"openBigLevelId", 2}, {"enLevelId_", 3}, {"Star_1_8", 3}}}}},
        {"level 8 of the last chapter opens nothing more",
         {{"openBigLevelId", 3}, {"nLevelId_", 8}},
         {{3, 8, 3, {{"openBigLevelId", 3}, {"nLevelId_", 8}, {"Star_3_8", 3}}}}},
        {"replaying an earlier level opens nothing",
         {{"enLevelId_", 5}, {"Star_2_3", 1}},
         {{2, 3, 2, {{"enLevelId_", 5}, {"Star_2_3", 2}}}}},
        {"a win on the furthest open level of chapter 3 writes its own key",
         {{"openBigLevelId", 3}, {"nLevelId_", 4}},
         {{3, 4, 2, {{"openBigLevelId", 3}, {"nLevelId_", 5}, {"Star_3_4", 2}}}}},
        {"the stored star count never falls", {{"Star_2_1", 3}}, {{2, 1, 1, {{"Star_2_1", 3}}}}},
        {"after opening everything no win below level 8 opens more",
         {{"openBigLevelId", 3}, {"penLevelId_", 8}, {"enLevelId_", 8}, {"nLevelId_", 8}},
         {{2,
           5,
           3,
           {{"openBigLevelId", 3}, {"penLevelId_", 8}, {"enLevelId_", 8}, {"nLevelId_", 8}, {"Star_2_5", 3}}}}},
        // Damaged values never take progress back.
        {"a stored chapter count of 0 is read as 1: chapter 1's levels stay open",
         {{"openBigLevelId", 0}, {"penLevelId_", 8}},
         {{1, 8, 2, {{"openBigLevelId", 2}, {"penLevelId_", 8}, {"enLevelId_", 1}, {"Star_1_8", 2}}}}},
        {"a stored chapter count above 3 opens nothing more",
         {{"openBigLevelId", 7}, {"nLevelId_", 8}},
         {{3, 8, 3, {{"openBigLevelId", 7}, {"nLevelId_", 8}, {"Star_3_8", 3}}}}},
        {"levels already open in the next chapter stay open",
         {{"penLevelId_", 8}, {"enLevelId_", 5}},
         {{1, 8, 3, {{"penLevelId_", 8}, {"enLevelId_", 5}, {"openBigLevelId", 2}, {"Star_1_8", 3}}}}},
        {"a level number outside the grid records nothing", {}, {{0, 0, 3, {}}, {4, 1, 3, {}}, {1, 9, 3, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_);
        relaunch();
        // Seeding has to follow the relaunch, because the folder has just been removed and read as
        // empty.
        for (auto& [k, v] : c.before) store().setInt(k, v);
        for (const Step& s : c.steps) {
            // setStarAndUnLock() takes only the stars and works on the chapter and level set here,
            // so both must be set first.
            gm()->setBigLevelId(s.chapter);
            gm()->setLevelId(s.level);
            gm()->setStarAndUnLock(s.stars);
            EXPECT_EQ(keys(store()), s.after)
                << "chapter " << s.chapter << " level " << s.level << ", " << s.stars << " stars";
            EXPECT_EQ(keys(onDisk()), s.after) << "written through";
        }
    }
}

TEST_F(ProgressTest, OpenAllLevelOpensEveryChapterAndLevelAndKeepsStars) {
    // A star record and a half-open chapter 1 are in place beforehand, to show that the first is
    // kept and the second is raised from 3 to 8.
    store().setInt("Star_1_2", 2);
    store().setInt("penLevelId_", 3);
    gm()->getFreePayResultById(7);
    std::map<std::string, int> expected = {
        {"Star_1_2", 2}, {"openBigLevelId", 3}, {"penLevelId_", 8}, {"enLevelId_", 8}, {"nLevelId_", 8}};
    EXPECT_EQ(keys(onDisk()), expected);
}
