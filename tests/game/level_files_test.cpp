// Checks the shipped level files in the asset root against the goal model (three goals,
// three values each) and against the design rules of docs/content.md: targets ordered so
// that three stars is the hardest, one and two stars reachable without items, and goals
// that a game of the chapter can actually meet.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "state/Chapters.h"

namespace {

using chapters::kChapterCount;
using chapters::kLevelsPerChapter;
constexpr int kBombKind = 14;
constexpr int kBigFruitKind = 50;
constexpr int kComboKind = 100;
constexpr int kBelowEdgeKind = 111;
constexpr int kXgsyItem = 4;

// Fruits a player can slice in one 30 s game without items (29 throws of two in chapters
// 1 and 2, 32 in chapter 3), and the points they are worth at 7.5 on average.
struct ChapterLimits {
    int fruits;
    int maxPoints;
};
const ChapterLimits kLimits[] = {{0, 0}, {58, 435}, {58, 435}, {64, 480}};
static_assert(std::size(kLimits) == kChapterCount + 1, "a row of limits per chapter");

struct Goal {
    bool isUse = false;
    int id = -1;
    std::vector<int> targets;
};

struct Level {
    int chapter = 0;
    int number = 0;
    std::vector<int> score;
    std::vector<Goal> goals;
    std::string name() const { return std::to_string(chapter) + "-" + std::to_string(number); }
    bool has(bool isUse, int id) const {
        for (const Goal& g : goals) {
            if (g.isUse == isUse && g.id == id) return true;
        }
        return false;
    }
};

bool isCeiling(int kind) { return kind == kBombKind || kind == kBelowEdgeKind; }
bool isFruitKind(int kind) { return kind >= 0 && kind <= 13; }
bool validCutKind(int kind) {
    return isFruitKind(kind) || kind == kBombKind || kind == kBigFruitKind || kind == kComboKind ||
           kind == kBelowEdgeKind;
}
bool validUseItem(int item) { return item == 1 || item == 2 || item == kXgsyItem; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads exactly three integers; anything else is a failure of the file.
std::vector<int> threeInts(const rapidjson::Value& v, const std::string& what) {
    std::vector<int> out;
    EXPECT_TRUE(v.IsArray()) << what << " is not an array";
    if (!v.IsArray()) return out;
    EXPECT_EQ(v.Size(), 3u) << what << " must hold one value per star";
    for (const auto& e : v.GetArray()) {
        EXPECT_TRUE(e.IsInt()) << what << " holds a non-integer";
        out.push_back(e.IsInt() ? e.GetInt() : -1);
    }
    return out;
}

void expectOnlyMembers(const rapidjson::Value& obj, const std::set<std::string>& allowed, const std::string& where) {
    for (const auto& m : obj.GetObject()) {
        EXPECT_TRUE(allowed.count(m.name.GetString()))
            << where << ": unknown member \"" << m.name.GetString() << "\" (the game would ignore it)";
    }
}

Goal readGoal(const rapidjson::Value& entry, bool isUse, const std::string& where) {
    const char* idKey = isUse ? "useId" : "cutTypeId";
    const char* numKey = isUse ? "useNum" : "cutNum";
    Goal g;
    g.isUse = isUse;
    EXPECT_TRUE(entry.IsObject()) << where << " is not an object";
    if (!entry.IsObject()) return g;
    expectOnlyMembers(entry, {idKey, numKey}, where);
    EXPECT_TRUE(entry.HasMember(idKey) && entry[idKey].IsInt()) << where << ": no integer " << idKey;
    if (entry.HasMember(idKey) && entry[idKey].IsInt()) g.id = entry[idKey].GetInt();
    EXPECT_TRUE(entry.HasMember(numKey)) << where << ": no " << numKey;
    if (entry.HasMember(numKey)) g.targets = threeInts(entry[numKey], where + "." + numKey);
    return g;
}

// Parses one chapter file; every breach of the format is reported as a test failure.
std::vector<Level> loadChapter(int chapter) {
    std::vector<Level> levels;
    const std::string path = std::string(FRUIT_ASSET_ROOT) + "/LevelData/" + std::to_string(chapter) + ".json";
    const std::string text = readFile(path);
    EXPECT_FALSE(text.empty()) << path << " is missing or empty";
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    EXPECT_FALSE(doc.HasParseError()) << path << " is not valid JSON";
    if (doc.HasParseError() || !doc.IsObject()) return levels;
    EXPECT_TRUE(doc.HasMember("leveldata") && doc["leveldata"].IsArray());
    if (!doc.HasMember("leveldata") || !doc["leveldata"].IsArray()) return levels;
    const auto& data = doc["leveldata"];
    EXPECT_EQ(data.Size(), static_cast<unsigned>(kLevelsPerChapter));
    for (unsigned i = 0; i < data.Size(); ++i) {
        Level level;
        level.chapter = chapter;
        level.number = static_cast<int>(i) + 1;
        const std::string where = "level " + level.name();
        const auto& obj = data[i];
        EXPECT_TRUE(obj.IsObject()) << where;
        if (!obj.IsObject()) continue;
        expectOnlyMembers(obj, {"score", "cuts", "uses"}, where);
        EXPECT_TRUE(obj.HasMember("score")) << where << " has no score thresholds";
        if (obj.HasMember("score")) level.score = threeInts(obj["score"], where + ".score");
        for (bool isUse : {false, true}) {
            const char* key = isUse ? "uses" : "cuts";
            if (!obj.HasMember(key)) continue;
            EXPECT_TRUE(obj[key].IsArray() && !obj[key].Empty())
                << where << "." << key << " must be a non-empty array (or left out)";
            if (!obj[key].IsArray()) continue;
            for (unsigned j = 0; j < obj[key].Size(); ++j) {
                level.goals.push_back(readGoal(obj[key][j], isUse, where + "." + key + "[" + std::to_string(j) + "]"));
            }
        }
        levels.push_back(level);
    }
    return levels;
}

std::vector<Level> loadAll() {
    std::vector<Level> all;
    for (int chapter = 1; chapter <= kChapterCount; ++chapter) {
        std::vector<Level> levels = loadChapter(chapter);
        all.insert(all.end(), levels.begin(), levels.end());
    }
    return all;
}

TEST(LevelFiles, EveryLevelFitsTheGoalModelAndItsChapter) {
    const std::vector<Level> all = loadAll();
    ASSERT_EQ(all.size(), size_t(kChapterCount * kLevelsPerChapter));
    for (const Level& level : all) {
        SCOPED_TRACE("level " + level.name());
        const ChapterLimits& lim = kLimits[level.chapter];
        EXPECT_LE(level.goals.size(), 3u) << "the goal panel has three places";

        ASSERT_EQ(level.score.size(), 3u);
        EXPECT_GT(level.score[0], 0) << "a threshold of 0 or less never gives a star";
        EXPECT_LT(level.score[0], level.score[1]);
        EXPECT_LT(level.score[1], level.score[2]);
        if (!(level.chapter == 2 && level.number == 1)) {  // the big fruit adds its own points
            EXPECT_LE(level.score[0] * 2, lim.maxPoints) << "one star must stay within a beginner's reach";
            // Three stars ask for about every fruit a game throws, and a game that throws
            // richer kinds than the average gives up to a tenth more.
            EXPECT_LE(level.score[2] * 10, lim.maxPoints * 11) << "three stars must stay possible";
        }

        for (const Goal& g : level.goals) {
            SCOPED_TRACE((g.isUse ? "use " : "cut ") + std::to_string(g.id));
            ASSERT_EQ(g.targets.size(), 3u);
            const int t1 = g.targets[0], t2 = g.targets[1], t3 = g.targets[2];
            EXPECT_GE(t3, 0);
            if (g.isUse) {
                EXPECT_TRUE(validUseItem(g.id));
                // One and two stars (two open the next level) never need an item or a blade.
                EXPECT_EQ(t1, 0);
                EXPECT_EQ(t2, 0);
                EXPECT_GT(t3, 0) << "a goal that every game meets is no goal";
                continue;
            }
            EXPECT_TRUE(validCutKind(g.id));
            if (isCeiling(g.id)) {
                EXPECT_GE(t1, t2);
                EXPECT_GE(t2, t3);
                EXPECT_GT(t1, t3);
                EXPECT_LE(t1, 7) << "a game throws 7 bombs";
            } else if (g.id == kComboKind) {
                // A player who swipes in short strokes makes no combo: combos count from
                // the second star, as items do for the third.
                EXPECT_EQ(t1, 0) << "combos ask nothing of the first star";
                EXPECT_GT(t2, 0) << "a goal that every game meets is no goal";
                EXPECT_LE(t2, t3);
            } else {
                EXPECT_GT(t1, 0) << "a target of 0 or less is met without doing anything";
                EXPECT_LE(t1, t2);
                EXPECT_LE(t2, t3);
                EXPECT_LT(t1, t3);
            }
            if (isFruitKind(g.id)) {
                // One kind is 1 in 14 of the fruits: three stars within an average game.
                EXPECT_LE(t3 * 14, lim.fruits) << "more of one kind than a game brings on average";
            }
            // Only chapter 2 level 1 has a big fruit; a goal of it elsewhere could never be met.
            if (g.id == kBigFruitKind) {
                EXPECT_EQ(level.name(), "2-1");
            }
            // Chapter 3 drops its objects from the top: nothing is ever below the bottom edge.
            if (g.id == kBelowEdgeKind) {
                EXPECT_NE(level.chapter, 3);
            }
        }
    }
}

TEST(LevelFiles, ProgressionTeachesWhatTheGameShows) {
    const std::vector<Level> all = loadAll();
    ASSERT_EQ(all.size(), size_t(kChapterCount * kLevelsPerChapter));
    auto at = [&](int chapter, int number) -> const Level& {
        return all[static_cast<size_t>((chapter - 1) * kLevelsPerChapter + number - 1)];
    };
    // The first level's lesson uses an xgsy item; the message before 1-4 announces combos;
    // 2-1 brings the big fruit.
    EXPECT_TRUE(at(1, 1).has(true, kXgsyItem));
    EXPECT_TRUE(at(1, 4).has(false, kComboKind));
    EXPECT_TRUE(at(2, 1).has(false, kBigFruitKind));
    // Ceilings only once players have met bombs in two games.
    for (int number : {1, 2}) {
        EXPECT_FALSE(at(1, number).has(false, kBombKind)) << "1-" << number;
        EXPECT_FALSE(at(1, number).has(false, kBelowEdgeKind)) << "1-" << number;
    }
    // Each chapter asks for more as it goes on.
    for (int chapter = 1; chapter <= kChapterCount; ++chapter) {
        for (int number = 2; number <= kLevelsPerChapter; ++number) {
            EXPECT_GE(at(chapter, number).score[0], at(chapter, number - 1).score[0]) << chapter << "-" << number;
        }
    }
}

}  // namespace
