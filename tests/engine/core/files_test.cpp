#include "engine/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/stage.h"

using eng::FileSystem;
using testing_support::LogCapture;
namespace fs = std::filesystem;

namespace {
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        root =
            fs::temp_directory_path() / ("fruit-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root);
        put("particle/both.mp3", "particle");
        put("audio/both.mp3", "audio");
        put("audio/only.mp3", "audio only");
        put("res/MainScene.csb", "layout");
        put("res/inres.png", "res");
        put("top.png", "root");
        put("res/top.png", "res copy");
        fs::create_directories(root / "LevelData" / "1.json");  // a folder, not a file
        put("checkpoint/1.json", "level");
        files().reset();
        files().setAssetRoot(root.string());
        files().setSearchPaths({"particle", "checkpoint", "Tips", "sword", "LevelData", "TaskIcon", "Shop", "audio"});
        files().addSearchPath("res");
    }
    void TearDown() override {
        files().reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void put(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << text;
    }
    static FileSystem& files() { return FileSystem::get(); }
    fs::path root;
};
}  // namespace

TEST_F(FilesTest, TheSearchListIsTheGamesFoldersThenTheRootThenRes) {
    const std::vector<std::string> expected = {"particle", "checkpoint", "Tips",  "sword", "LevelData",
                                               "TaskIcon", "Shop",       "audio", "",      "res"};
    EXPECT_EQ(files().searchPaths(), expected);
    // Installing again replaces the list; duplicates and unsafe entries do not get in.
    LogCapture log;
    files().setSearchPaths({"a", "a", "../up", "/abs", "b"});
    EXPECT_EQ(files().searchPaths(), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_TRUE(log.contains("leaves the asset root"));
}

TEST_F(FilesTest, NamesResolveToTheFirstFolderThatHasThem) {
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"both.mp3", "particle"},                                     // the earlier folder wins
        {"only.mp3", "audio only"}, {"res/MainScene.csb", "layout"},  // a name with its folder, through the root entry
        {"inres.png", "res"},                                         // through "res", last
        {"top.png", "root"},                                          // the root comes before "res"
        {"1.json", "level"},                                          // a folder of that name is not a file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files().readText(c.name), c.content) << c.name;
        EXPECT_TRUE(files().exists(c.name)) << c.name;
    }
}

TEST_F(FilesTest, MissingAndUnsafeNamesGiveNothingWithALogLine) {
    LogCapture log;
    EXPECT_FALSE(files().exists("absent.png"));
    EXPECT_TRUE(log.lines.empty()) << "exists() is for optional files";
    EXPECT_EQ(files().resolve("absent.png"), "");
    EXPECT_TRUE(log.contains("'absent.png' is in none of the search folders"));
    EXPECT_TRUE(files().readAll("absent.png").empty());

    put("../outside.txt", "secret");
    const std::string unsafe[] = {"../outside.txt", "res/../../outside.txt",      "/etc/hostname",
                                  "res\\top.png",   std::string("top.png\0x", 9), ""};
    for (const std::string& name : unsafe) {
        log.lines.clear();
        EXPECT_EQ(files().resolve(name), "") << name;
        EXPECT_TRUE(files().readAll(name).empty()) << name;
        EXPECT_FALSE(files().exists(name)) << name;
        EXPECT_TRUE(log.contains("refused file name")) << name;
    }
    // A control byte in a name is shown escaped in the log.
    log.lines.clear();
    files().resolve("bad\x01name");
    EXPECT_TRUE(log.contains("bad\\x01name"));
    fs::remove(root.parent_path() / "outside.txt");
}

TEST_F(FilesTest, ResolveGivesThePathOfTheFileFound) {
    EXPECT_EQ(fs::path(files().resolve("both.mp3")), root / "particle" / "both.mp3");
    EXPECT_EQ(files().readAll("top.png"), (std::vector<uint8_t>{'r', 'o', 'o', 't'}));
}
