/*
 * Turns a chapter's JSON text into the goals of one level, and a finished game's score and
 * progress into stars. Parsing starts from a LevelGoals filled with -1 and overwrites only what
 * the text supplies, so a damaged part costs that part and not the whole entry. Small helpers
 * return null for anything missing or of the wrong type, and their pointers lead into the parsed
 * document, which must outlive them. Star counting takes the goals as parsed and lets the weakest
 * one decide.
 */
#include "game/LevelGoals.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <sstream>

#include "engine/json_read.h"

namespace goals {
namespace {

using rapidjson::Value;

// Only a value that is a 32-bit integer counts; anything else is absent.
int intOr(const Value* v, int fallback = -1) { return v && v->IsInt() ? v->GetInt() : fallback; }

// obj must already be known to be an object, as FindMember requires; the callers check this first.
const Value* member(const Value& obj, const char* name) {
    auto it = obj.FindMember(name);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

// An empty list is treated like a missing one, so "score": [] sets no score goal.
const Value* nonEmptyArray(const Value& obj, const char* name) {
    const Value* v = member(obj, name);
    return v && v->IsArray() && v->Size() > 0 ? v : nullptr;
}

// Elements 0, 1, 2 of an array; a shorter array leaves -1 in the places it lacks.
std::array<int, 3> threeOf(const Value& array) {
    std::array<int, 3> out{-1, -1, -1};
    // A bad element keeps its place: [100, "x", 300] becomes 100, -1, 300, and the third target
    // does not slide into second.
    for (rapidjson::SizeType k = 0; k < 3 && k < array.Size(); ++k) out[k] = intOr(&array[k]);
    return out;
}

// The "cuts" / "uses" entries into the three goal places; entries past the third are ignored.
void readGoals(const Value& level, const char* listName, const char* idName, const char* targetsName,
               std::array<int, 3>& kinds, std::array<std::array<int, 3>, 3>& targets) {
    const Value* list = nonEmptyArray(level, listName);
    if (!list) return;
    for (rapidjson::SizeType i = 0; i < 3 && i < list->Size(); ++i) {
        const Value& entry = (*list)[i];
        // Skipping leaves place i at -1 and later entries keep their own index, so kinds and
        // targets stay paired.
        if (!entry.IsObject()) continue;
        if (const Value* id = member(entry, idName)) kinds[i] = intOr(id);
        if (const Value* t = nonEmptyArray(entry, targetsName)) targets[i] = threeOf(*t);
    }
}

std::string join(const std::array<int, 3>& v) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
}

}  // namespace

LevelGoals parseLevelGoals(std::string_view text, int level) {
    std::string why;
    return parseLevelGoals(text, level, why);
}

LevelGoals parseLevelGoals(std::string_view text, int level, std::string& why) {
    LevelGoals g;
    // Cleared first, so a string reused from an earlier call does not keep its old reason.
    why.clear();
    rapidjson::Document doc;
    eng::json::parse(doc, std::string(text));
    if (doc.HasParseError() || !doc.IsObject()) {
        why = doc.HasParseError() ? "not JSON (an error at byte " + std::to_string(doc.GetErrorOffset()) + ")"
                                  : "not a JSON object";
        return g;
    }
    const Value* data = nonEmptyArray(doc, "leveldata");
    if (!data) {
        why = "no \"leveldata\" list";
        return g;
    }
    // The test for levels below 1 must come first: cast to the unsigned SizeType, a negative level
    // would turn into a huge number.
    if (level < 1 || rapidjson::SizeType(level) > data->Size()) {
        why = "no level " + std::to_string(level) + " (it has levels 1 to " + std::to_string(data->Size()) + ")";
        return g;
    }
    const Value& entry = (*data)[rapidjson::SizeType(level - 1)];
    if (!entry.IsObject()) {
        why = "level " + std::to_string(level) + " is not an object";
        return g;
    }
    if (const Value* score = nonEmptyArray(entry, "score")) {
        // Set by the list having any element at all, whether or not its values are integers.
        g.hasScoreGoal = true;
        g.scoreTargets = threeOf(*score);
    }
    readGoals(entry, "cuts", "cutTypeId", "cutNum", g.cutGoalKinds, g.cutGoalTargets);
    readGoals(entry, "uses", "useId", "useNum", g.useGoalKinds, g.useGoalTargets);
    return g;
}

// Lines come in a fixed order; commas part the three star targets of a goal and semicolons part
// the goals.
std::string describe(const LevelGoals& g) {
    std::ostringstream out;
    out << "hasScoreGoal=" << (g.hasScoreGoal ? "true" : "false") << "\n";
    out << "scoreTargets=" << join(g.scoreTargets) << "\n";
    out << "cutGoalKinds=" << join(g.cutGoalKinds) << "\n";
    out << "cutGoalTargets=" << join(g.cutGoalTargets[0]) << ";" << join(g.cutGoalTargets[1]) << ";"
        << join(g.cutGoalTargets[2]) << "\n";
    out << "useGoalKinds=" << join(g.useGoalKinds) << "\n";
    out << "useGoalTargets=" << join(g.useGoalTargets[0]) << ";" << join(g.useGoalTargets[1]) << ";"
        << join(g.useGoalTargets[2]) << "\n";
    return out.str();
}

bool isCeiling(int cutKind) { return cutKind == kBombKind || cutKind == kBelowEdgeKind; }

int starsFor(const LevelGoals& g, int score, const std::array<int, 3>& cutProgress, int cutGoalCount,
             const std::array<int, 3>& useProgress, int useGoalCount) {
    int stars = 3;
    int scoreStars = 0;
    for (int k = 1; k <= 3; ++k) {
        const int target = g.scoreTargets[k - 1];
        // The loop goes on after a hit, so the highest star reached stays: targets 100, 200, 300
        // and a score of 250 give 2. An absent target (-1) earns nothing.
        if (target > 0 && score >= target) scoreStars = k;
    }
    if (g.hasScoreGoal) stars = scoreStars;
    // The cap at 3 keeps a larger count from reading past the arrays.
    for (int i = 0; i < std::min(cutGoalCount, 3); ++i) {
        int got = 0;
        for (int k = 1; k <= 3; ++k) {
            const int t = g.cutGoalTargets[i][k - 1], p = cutProgress[i];
            // For a ceiling the targets shrink as stars rise: with 5, 3, 0 and two bombs touched,
            // 2 <= 5 and 2 <= 3 hold but 2 <= 0 does not, which gives 2 stars.
            if (isCeiling(g.cutGoalKinds[i]) ? p <= t : p >= t) got = k;
        }
        stars = std::min(stars, got);
    }
    for (int j = 0; j < std::min(useGoalCount, 3); ++j) {
        int got = 0;
        for (int k = 1; k <= 3; ++k) {
            if (useProgress[j] >= g.useGoalTargets[j][k - 1]) got = k;
        }
        stars = std::min(stars, got);
    }
    return stars;
}

}  // namespace goals
