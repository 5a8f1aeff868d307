// Every content file the game asks for by name resolves in the built asset root through
// the game's own search folders, and every frame the game takes from the sprite-frame
// cache is listed in one of the three sheets loaded at start-up.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/files.h"
#include "state/Chapters.h"
#include "support_game/game_files.h"

namespace {

std::string num(int n) { return std::to_string(n); }

// "stem1 .. stemN" + suffix.
void addRange(std::vector<std::string>& out, const std::string& stem, int first, int last, const std::string& suffix) {
    // Both ends are included and numbers get no leading zeros: "bgmusic", 1, 8, ".mp3" gives
    // bgmusic1.mp3 to bgmusic8.mp3. If first is greater than last, nothing is added.
    for (int i = first; i <= last; ++i) out.push_back(stem + num(i) + suffix);
}

// Each stem stands for three frames, the whole fruit and its _Left and _Right halves, so 14 stems
// make 42 names. Keep the bound equal to the number of entries: a larger one would leave null
// pointers that are later turned into std::string.
const char* const kFruitStems[14] = {"Fruit_Qpg", "Fruit_Hgl", "Fruit_Hm", "Fruit_Hbl", "Fruit_Hg",
                                     "Fruit_Tc",  "Fruit_Sm",  "Fruit_Xg", "Fruit_Yt",  "Fruit_Hpg",
                                     "Fruit_Xj",  "Fruit_Cm",  "Fruit_Xl", "Fruit_Nm"};
// Capitalised as in the Fruit_Mark_ frame names. The particle lists spell the same colours in
// lower case, so the two cannot share this table.
const char* const kColours[5] = {"Green", "Orange", "Red", "White", "Yellow"};
// Base names without extension: each must have a .png and a .plist, and the list's own "image"
// entry must name that .png.
const char* const kSheets[3] = {"effect", "keepcutTips", "fruits"};

// The file system is one object shared by the whole process, so the fixture sets it up before each
// test and resets it afterwards; otherwise the next test would inherit its folders.
class ContentNames : public ::testing::Test {
protected:
    void SetUp() override { testing_support::useGameFiles(); }
    void TearDown() override { eng::FileSystem::get().reset(); }

    // Names that do not resolve, one per line, for the failure message.
    static std::string missing(const std::vector<std::string>& names) {
        // Collects every absent name instead of stopping at the first, so one run shows all the
        // gaps. An empty result means that everything resolved.
        std::string out;
        for (const std::string& n : names) {
            if (!eng::FileSystem::get().exists(n)) out += "\n  " + n;
        }
        return out;
    }
};

TEST_F(ContentNames, SpriteSheetsAndParticles) {
    std::vector<std::string> names;
    for (const char* s : kSheets) {
        names.push_back(std::string(s) + ".png");
        names.push_back(std::string(s) + ".plist");
    }
    for (const char* c : {"green", "orange", "red", "white", "yellow"}) names.push_back(std::string(c) + ".plist");
    std::string absent = missing(names);
    EXPECT_TRUE(absent.empty()) << "not found through the search folders:" << absent;
}

TEST_F(ContentNames, Images) {
    std::vector<std::string> names;
    // The bounds come from the game's own constants, so raising the chapter count makes these
    // tests ask for the new chapter's files without an edit here.
    addRange(names, "res/img/Background/Bg_Game_", 1, chapters::kChapterCount, ".jpg");
    addRange(names, "res/img/Background/LevelBg_", 1, chapters::kChapterCount, ".jpg");
    // Goal pictures: cut kinds 0-13, 14, 50, 100, 111; the use items 1, 2 and 4 share the
    // names of cut kinds 1, 2 and 4.
    addRange(names, "task_", 0, 14, ".png");
    // These kinds do not follow on from 0-14, so a range would ask for pictures in between that
    // the game does not name.
    for (int kind : {50, 100, 111}) names.push_back("task_" + num(kind) + ".png");
    for (int chapter = 1; chapter <= chapters::kChapterCount; ++chapter) {
        // The chapter number is the folder and the level number ends the file name, as in
        // 1/GamePrompt_1.png for the first level of chapter 1.
        addRange(names, num(chapter) + "/GamePrompt_", 1, chapters::kLevelsPerChapter, ".png");
    }
    addRange(names, "blade_", 0, 2, ".png");
    addRange(names, "title_", 1, chapters::kChapterCount, ".png");
    for (const char* n :
         {"SoundOn.png", "SoundOff.png", "res/img/menu/more.png", "res/img/menu/more1.png", "res/img/menu/about.png",
          "res/img/menu/about_bg.png", "res/img/menu/close.png", "res/img/menu/btn.png"}) {
        names.push_back(n);
    }
    for (const char* n :
         {"mfdj.png", "GamePrompt_Dialog_Btn_DoubScore.png", "bg.png", "tdxx.png", "close.png", "qd1.png", "qd2.png",
          "btn1.png", "btn2.png", "tcyx.png", "tcyx2.png", "taketime.png", "1.png", "2.png", "3.png", "4.png"}) {
        // The folder is part of the name asked for, which keeps freeGift/close.png apart from
        // res/img/menu/close.png above.
        names.push_back(std::string("freeGift/") + n);
    }
    for (const char* n : {"res/img/Shop/Dialog_Broad.png", "bg.jpg", "bt.png"}) names.push_back(n);
    std::string absent = missing(names);
    EXPECT_TRUE(absent.empty()) << "not found through the search folders:" << absent;
}

TEST_F(ContentNames, LayoutsSoundsAndLevels) {
    std::vector<std::string> names;
    for (const char* l : {"LoadingLayer", "MainScene", "BigLevelLayer", "LevelLayer", "GameLayer", "GameDialogLayer",
                          "WirthLayer", "NewHelpLayer", "TeachLayer"}) {
        names.push_back(std::string("res/") + l + ".csb");
    }
    names.push_back("mainmenu.mp3");
    addRange(names, "bgmusic", 1, 8, ".mp3");
    // btnClick.mp3 and btnclick.mp3 differ only in case and are two files on a case-sensitive file
    // system, so both spellings are listed.
    for (const char* s : {"daojishi.mp3", "startandexit.mp3", "btnClick.mp3", "btnclick.mp3", "btnclick.ogg",
                          "zdbomb.mp3", "gameover.mp3", "xgsy.mp3"}) {
        names.push_back(s);
    }
    addRange(names, "impact_", 1, 4, ".mp3");
    addRange(names, "combo", 1, 3, ".mp3");
    addRange(names, "star", 1, 3, ".mp3");
    // With an empty stem the name is just the number: 1.json, 2.json and so on, one for each
    // chapter.
    addRange(names, "", 1, chapters::kChapterCount, ".json");
    std::string absent = missing(names);
    EXPECT_TRUE(absent.empty()) << "not found through the search folders:" << absent;
}

// The frame lists are read as the sprite-frame cache reads them; every frame the game
// names must be in one of them and inside its sheet's picture.
TEST_F(ContentNames, EveryFrameIsInASheet) {
    // Names from all three sheets go into one set, so a frame passes whichever sheet holds it.
    std::set<std::string> listed;
    for (const char* sheet : kSheets) {
        SCOPED_TRACE(sheet);
        std::string list = std::string(sheet) + ".plist";
        if (!eng::FileSystem::get().exists(list)) {
            // Records a failure but goes on to the next sheet. Frames listed only in the missing
            // sheet then turn up again in the final message.
            ADD_FAILURE() << list << " is missing";
            continue;
        }
        rapidjson::Document doc;
        std::string text = eng::FileSystem::get().readText(list);
        // The lists hold JSON despite their .plist extension. The iterative flag makes the parser
        // work without recursion, so nesting depth does not use up the call stack.
        doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        // These are ASSERTs because the lines below index straight into the members; a list of the
        // wrong shape has to end the test before that.
        ASSERT_FALSE(doc.HasParseError());
        ASSERT_TRUE(doc.IsObject() && doc.HasMember("frames") && doc["frames"].IsObject());
        ASSERT_TRUE(doc.HasMember("image") && doc["image"].IsString());
        EXPECT_EQ(std::string(doc["image"].GetString()), std::string(sheet) + ".png");
        ASSERT_TRUE(doc.HasMember("size") && doc["size"].IsArray() && doc["size"].Size() == 2);
        double w = doc["size"][0].GetDouble(), h = doc["size"][1].GetDouble();
        for (auto& f : doc["frames"].GetObject()) {
            std::string name = f.name.GetString();
            listed.insert(name);
            const auto& rect = f.value["rect"];
            ASSERT_TRUE(rect.IsArray() && rect.Size() == 4) << name;
            double x = rect[0].GetDouble(), y = rect[1].GetDouble(), rw = rect[2].GetDouble(), rh = rect[3].GetDouble();
            // A rectangle may touch the sheet's edge but not cross it: in a sheet 512 wide, a
            // frame 248 wide fits at x = 264 and fails at x = 265. Empty rectangles fail too.
            EXPECT_TRUE(x >= 0 && y >= 0 && rw > 0 && rh > 0 && x + rw <= w && y + rh <= h)
                << name << " lies outside its sheet";
        }
    }

    std::vector<std::string> frames;
    for (const char* stem : kFruitStems) {
        for (const char* part : {".png", "_Left.png", "_Right.png"}) frames.push_back(std::string(stem) + part);
    }
    addRange(frames, "Fruit_Bmob_Jfzd_", 1, 4, ".png");
    addRange(frames, "Fruit_Lz_Frame_", 1, 5, ".png");
    for (const char* c : kColours) addRange(frames, std::string("Fruit_Mark_") + c + "_", 1, 2, ".png");
    // Counts go up in fives, from KeepCut_Count_5.png to KeepCut_Count_50.png, ten frames in all.
    for (int n = 5; n <= 50; n += 5) frames.push_back("KeepCut_Count_" + num(n) + ".png");
    addRange(frames, "bg_knife_", 1, 3, ".png");
    addRange(frames, "bg_shalou_", 1, 4, ".png");
    addRange(frames, "bg_xgsy_", 1, 4, ".png");
    std::string absent;
    for (const std::string& f : frames) {
        if (!listed.count(f)) absent += "\n  " + f;
    }
    EXPECT_TRUE(absent.empty()) << "frames in none of the sheets:" << absent;
}

}  // namespace
