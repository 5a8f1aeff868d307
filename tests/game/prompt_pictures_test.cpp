// The goal pictures "<chapter>/GamePrompt_<level>.png", the goal icons "task_<n>.png" and
// the frame cutter that lets them show the fruit of the game's sheet.
// The goal pictures are drawn by tools/prompt_picture from the level files; these tests run
// the tool on small level files, then check the shipped pictures against the shipped levels
// so that a picture can never promise other goals than the game counts.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBin = FRUIT_BINARY_DIR;
const fs::path kAssets = FRUIT_ASSET_ROOT;
const fs::path kIcons = kBin / "content/ui/png/icons";
const fs::path kDefs = kBin / "content/ui/svg/prompt_defs.svg";
const fs::path kTool = kBin / "tools/prompt_picture";
const fs::path kCropTool = kBin / "tools/frame_crop";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped level file of a chapter; false when it does not parse.
bool loadChapter(int chapter, rapidjson::Document& doc) {
    const std::string text = readFile(kAssets / "LevelData" / (std::to_string(chapter) + ".json"));
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    return !doc.HasParseError();
}

// Width and height from a PNG's header; {0, 0} when it is not a PNG.
std::pair<int, int> pngSize(const fs::path& p) {
    std::string b = readFile(p);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](int at) {
        return (unsigned char)b[at] << 24 | (unsigned char)b[at + 1] << 16 | (unsigned char)b[at + 2] << 8 |
               (unsigned char)b[at + 3];
    };
    return {(int)be(16), (int)be(20)};
}

struct Row {
    std::string icon;                // "" for none
    std::vector<std::string> texts;  // label, then the three star cells
};

// The rows of a goal picture, as the tool wrote them (one "row-<k>" group per line).
std::vector<Row> rowsOf(const std::string& svg) {
    std::vector<Row> rows;
    std::istringstream lines(svg);
    std::string line;
    const std::regex text("<text[^>]*>([^<]*)</text>");
    const std::regex icon("data-icon=\"([^\"]*)\"");
    while (std::getline(lines, line)) {
        if (line.find("<g id=\"row-") == std::string::npos) continue;
        Row r;
        std::smatch m;
        if (std::regex_search(line, m, icon)) r.icon = m[1];
        for (std::sregex_iterator it(line.begin(), line.end(), text), end; it != end; ++it) r.texts.push_back((*it)[1]);
        rows.push_back(r);
    }
    return rows;
}

struct ToolRun {
    int status = -1;
    std::string errors;
};

ToolRun runTool(const std::string& levels, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "levels.json") << levels;
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + kTool.string() + "' '" + (dir / "levels.json").string() +
                      "' 1 '" + kIcons.string() + "' '" + kDefs.string() + "' '" + (dir / "out").string() + "' 2> '" +
                      (dir / "errors.txt").string() + "'";
    ToolRun run;
    run.status = std::system(cmd.c_str());
    run.errors = readFile(dir / "errors.txt");
    return run;
}

const std::string kDash = "\u2013";

TEST(PromptPictures, TableFollowsTheLevelData) {
    const fs::path dir = kBin / "tests/prompt_pictures";
    ToolRun run = runTool(R"({"leveldata": [
        {"score": [100, 200, 300],
         "cuts": [{"cutTypeId": 14, "cutNum": [2, 1, 0]}],
         "uses": [{"useId": 4, "useNum": [0, 0, 1]}]},
        {"cuts": [{"cutTypeId": 4, "cutNum": [1, 2, 3]}],
         "uses": [{"useId": 4, "useNum": [0, 0, 2]}]},
        {"cuts": [5, {"cutNum": [1, 2, 3]}, {"cutTypeId": 111, "cutNum": [3]}]},
        {"cuts": [{"cutTypeId": 0, "cutNum": [1, 2, 3]}, {"cutTypeId": 100, "cutNum": [1, 2, 3]},
                  {"cutTypeId": 50, "cutNum": [5, 10, 16]}, {"cutTypeId": 13, "cutNum": [1, 2, 3]}]},
        7
    ]})",
                          dir);
    ASSERT_EQ(run.status, 0) << run.errors;

    struct Case {
        int level;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        // Score thresholds, a ceiling (at most, none for 0), a use goal whose first stars ask nothing.
        {1,
         {{"", {"Score", "100", "200", "300"}},
          {"cut_14", {"Bomb hits", "max 2", "max 1", "none"}},
          {"use_4", {"Use Rush", kDash, kDash, "1"}}}},
        // Cut kind 4 and use item 4 share "task_4.png" in the game; here each shows its own.
        {2, {{"cut_4", {"Slice", "1", "2", "3"}}, {"use_4", {"Use Rush", kDash, kDash, "2"}}}},
        // Entries that are no object or have no kind are skipped; missing targets stay open.
        {3, {{"cut_111", {"Early hits", "max 3", kDash, kDash}}}},
        // Past the third cut goal the game reads nothing, and neither does the picture.
        {4,
         {{"cut_0", {"Slice", "1", "2", "3"}},
          {"cut_100", {"Combos", "1", "2", "3"}},
          {"cut_50", {"Rub big fruit", "5", "10", "16"}}}},
        // A level that is no object has no goals.
        {5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const std::string svg = readFile(dir / "out" / ("GamePrompt_" + std::to_string(c.level) + ".png.svg"));
        ASSERT_FALSE(svg.empty());
        EXPECT_NE(svg.find("Level 1-" + std::to_string(c.level)), std::string::npos);
        auto rows = rowsOf(svg);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].icon, c.rows[i].icon);
            EXPECT_EQ(rows[i].texts, c.rows[i].texts);
        }
    }
    EXPECT_NE(readFile(dir / "out/GamePrompt_5.png.svg").find("Slice all you can!"), std::string::npos);
    EXPECT_NE(run.errors.find("fewer than 3"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("more than 3"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("level 5 is not an object"), std::string::npos) << run.errors;
}

TEST(PromptPictures, BrokenLevelFileFailsTheBuildStep) {
    const fs::path dir = kBin / "tests/prompt_pictures_broken";
    for (const char* text : {"{\"leveldata\": [", "{\"levels\": []}", "{\"leveldata\": []}"}) {
        SCOPED_TRACE(text);
        ToolRun run = runTool(text, dir);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors.find("prompt_picture: "), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(dir / "out/GamePrompt_1.png.svg"));
    }
}

struct ShippedGoal {
    bool use;
    int id;
    int targets[3];
};

// Checked reads of a level file: a missing or misspelt key, or a value of another kind, fails
// the test naming the file, the level and the key (RapidJSON's own accessors would abort).
const rapidjson::Value* memberOf(const rapidjson::Value& obj, const char* key, const std::string& where) {
    if (!obj.IsObject()) {
        ADD_FAILURE() << where << ": not an object";
        return nullptr;
    }
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) {
        ADD_FAILURE() << where << ": no key \"" << key << "\"";
        return nullptr;
    }
    return &it->value;
}

bool readInt(const rapidjson::Value& obj, const char* key, const std::string& where, int& out) {
    const rapidjson::Value* v = memberOf(obj, key, where);
    if (v && !v->IsInt()) ADD_FAILURE() << where << ": \"" << key << "\" is not an integer";
    if (!v || !v->IsInt()) return false;
    out = v->GetInt();
    return true;
}

bool readThreeInts(const rapidjson::Value& obj, const char* key, const std::string& where, int (&out)[3]) {
    const rapidjson::Value* v = memberOf(obj, key, where);
    if (!v) return false;
    if (!v->IsArray() || v->Size() < 3 || !(*v)[0].IsInt() || !(*v)[1].IsInt() || !(*v)[2].IsInt()) {
        ADD_FAILURE() << where << ": \"" << key << "\" is not a list of three integers";
        return false;
    }
    for (int k = 0; k < 3; ++k) out[k] = (*v)[rapidjson::SizeType(k)].GetInt();
    return true;
}

// The goals of one level entry in the file's order (score, cuts, uses); `where` names the
// level ("LevelData/1.json level 3"). A goal that cannot be read fails the test and is left out.
std::vector<ShippedGoal> goalsOf(const rapidjson::Value& level, const std::string& where) {
    std::vector<ShippedGoal> goals;
    if (!level.IsObject()) {
        ADD_FAILURE() << where << ": not an object";
        return goals;
    }
    ShippedGoal score{false, -1, {}};
    if (level.HasMember("score") && readThreeInts(level, "score", where, score.targets)) goals.push_back(score);
    for (const char* list : {"cuts", "uses"}) {
        if (!level.HasMember(list)) continue;
        const bool use = list[0] == 'u';
        const rapidjson::Value& entries = level[list];
        if (!entries.IsArray()) {
            ADD_FAILURE() << where << ": \"" << list << "\" is not a list";
            continue;
        }
        for (rapidjson::SizeType i = 0; i < entries.Size(); ++i) {
            const std::string at = where + " " + list + "[" + std::to_string(i) + "]";
            ShippedGoal g{use, -1, {}};
            if (readInt(entries[i], use ? "useId" : "cutTypeId", at, g.id) &&
                readThreeInts(entries[i], use ? "useNum" : "cutNum", at, g.targets)) {
                goals.push_back(g);
            }
        }
    }
    return goals;
}

// The entries of a chapter file's "leveldata"; none (after a failure) when it lacks them.
const rapidjson::Value* levelsOf(const rapidjson::Document& doc, int chapter) {
    const std::string where = "LevelData/" + std::to_string(chapter) + ".json";
    const rapidjson::Value* levels = memberOf(doc, "leveldata", where);
    if (levels && !levels->IsArray()) ADD_FAILURE() << where << ": \"leveldata\" is not a list";
    return levels && levels->IsArray() ? levels : nullptr;
}

std::string levelName(int chapter, rapidjson::SizeType i) {
    return "LevelData/" + std::to_string(chapter) + ".json level " + std::to_string(i + 1);
}

// A misspelt key or a value of another kind fails the content tests with the file, the
// level and the key; the goals that read are kept.
TEST(PromptPictures, AMisspeltLevelKeyIsNamed) {
    const struct {
        const char* level;
        const char* failure;
    } cases[] = {
        {R"({"score": [1, 2, 3], "cuts": [{"cutTypeId": 3, "cutNun": [1, 2, 3]}]})",
         "LevelData/1.json level 2 cuts[0]: no key \"cutNum\""},
        {R"({"score": [1, 2, 3], "uses": [{"useId": "4", "useNum": [1, 1, 1]}]})",
         "LevelData/1.json level 2 uses[0]: \"useId\" is not an integer"},
        {R"({"score": [1, 2, 3], "cuts": [{"cutTypeId": 3, "cutNum": [1, 2]}]})",
         "LevelData/1.json level 2 cuts[0]: \"cutNum\" is not a list of three integers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        rapidjson::Document doc;
        doc.Parse(c.level);
        ASSERT_FALSE(doc.HasParseError());
        std::vector<ShippedGoal> goals;
        EXPECT_NONFATAL_FAILURE(goals = goalsOf(doc, "LevelData/1.json level 2"), c.failure);
        ASSERT_EQ(goals.size(), 1u);  // the score goal, which reads
        EXPECT_EQ(goals[0].targets[2], 3);
    }
}

// The shipped goal pictures hold one row per goal with the level file's numbers.
TEST(PromptPictures, ShippedPicturesMatchTheShippedLevels) {
    for (int chapter = 1; chapter <= 3; ++chapter) {
        rapidjson::Document doc;
        ASSERT_TRUE(loadChapter(chapter, doc)) << "chapter " << chapter;
        const rapidjson::Value* levels = levelsOf(doc, chapter);
        for (rapidjson::SizeType i = 0; levels && i < levels->Size(); ++i) {
            const std::string name = std::to_string(chapter) + "/GamePrompt_" + std::to_string(i + 1) + ".png";
            SCOPED_TRACE(name);
            EXPECT_EQ(pngSize(kAssets / "checkpoint" / name), std::make_pair(460, 230));
            const auto rows = rowsOf(readFile(kBin / "content/ui/svg/checkpoint" / (name + ".svg")));
            const std::vector<ShippedGoal> goals = goalsOf((*levels)[i], levelName(chapter, i));
            ASSERT_EQ(rows.size(), goals.size());
            for (size_t g = 0; g < goals.size(); ++g) {
                const auto& goal = goals[g];
                if (goal.id >= 0) {
                    EXPECT_EQ(rows[g].icon, (goal.use ? "use_" : "cut_") + std::to_string(goal.id));
                }
                ASSERT_EQ(rows[g].texts.size(), 4u);
                for (int k = 0; k < 3; ++k) {
                    const std::string& cell = rows[g].texts[k + 1];
                    const int t = goal.targets[k];
                    if (t == 0) {
                        EXPECT_TRUE(cell == "none" || cell == kDash) << cell;
                    } else {
                        EXPECT_TRUE(cell == std::to_string(t) || cell == "max " + std::to_string(t)) << cell;
                    }
                }
            }
        }
    }
}

// "task_<n>.png" is one picture for cut kind n and use item n: a number the levels use both
// ways shows the wrong picture in the goal panel for one of them.
TEST(PromptPictures, NoNumberIsBothACutKindAndAUseItem) {
    std::map<int, std::string> cutKinds, useItems;  // number -> first level using it
    for (int chapter = 1; chapter <= 3; ++chapter) {
        rapidjson::Document doc;
        ASSERT_TRUE(loadChapter(chapter, doc)) << "chapter " << chapter;
        const rapidjson::Value* levels = levelsOf(doc, chapter);
        for (rapidjson::SizeType i = 0; levels && i < levels->Size(); ++i) {
            const std::string where = std::to_string(chapter) + "-" + std::to_string(i + 1);
            for (const ShippedGoal& g : goalsOf((*levels)[i], levelName(chapter, i))) {
                if (g.id >= 0) (g.use ? useItems : cutKinds).emplace(g.id, where);
            }
        }
    }
    for (const auto& [n, where] : useItems) {
        auto cut = cutKinds.find(n);
        if (cut != cutKinds.end())
            ADD_FAILURE() << n << " is use item of level " << where << " and cut kind of level " << cut->second;
    }
}

TEST(PromptPictures, EveryGoalHasItsIcon) {
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 50, 100, 111}) {
        const std::string name = "task_" + std::to_string(n) + ".png";
        EXPECT_EQ(pngSize(kAssets / "TaskIcon" / name), std::make_pair(64, 64)) << name;
    }
}

// frame_crop copies a frame's pixels exactly, alpha included: blending them onto an empty
// picture would darken the soft edges of every fruit.
TEST(FrameCrop, CopiesFramesExactlyAndNamesTheBadOnes) {
    const fs::path dir = kBin / "tests/frame_crop";
    fs::remove_all(dir);
    fs::create_directories(dir);
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(sheet, nullptr);
    auto* px = static_cast<Uint32*>(sheet->pixels);
    for (int i = 0; i < 12; ++i)
        px[i] = SDL_MapRGBA(sheet->format, Uint8(20 * i), Uint8(255 - 20 * i), Uint8(7 * i), Uint8(10 + 20 * i));
    ASSERT_EQ(IMG_SavePNG(sheet, (dir / "sheet.png").string().c_str()), 0);
    std::ofstream(dir / "sheet.plist") << R"({"format": "fruit-frames", "version": 1, "image": "sheet.png",
        "frames": {"a.png": {"rect": [1, 1, 2, 2]}, "wide.png": {"rect": [3, 0, 2, 1]}}})";

    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + kCropTool.string() + "' '" +
                            (dir / "sheet.plist").string() + "' '" + (dir / "out").string() +
                            "' a.png wide.png missing.png 2> '" + (dir / "errors.txt").string() + "'";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    const std::string errors = readFile(dir / "errors.txt");
    EXPECT_NE(errors.find("\"wide.png\" lies outside"), std::string::npos) << errors;
    EXPECT_NE(errors.find("no frame \"missing.png\""), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "out/wide.png"));

    // The good frame is still written.
    SDL_Surface* loaded = IMG_Load((dir / "out/a.png").string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* crop = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_EQ(crop->w, 2);
    ASSERT_EQ(crop->h, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const Uint32 got = static_cast<Uint32*>(crop->pixels)[y * crop->pitch / 4 + x];
            const Uint32 want = px[(y + 1) * sheet->pitch / 4 + x + 1];
            EXPECT_EQ(got, want) << "pixel " << x << "," << y;
        }
    }
    SDL_FreeSurface(crop);
    SDL_FreeSurface(loaded);
    SDL_FreeSurface(sheet);
}

}  // namespace
