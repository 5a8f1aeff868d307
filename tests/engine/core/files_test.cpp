#include "engine/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

namespace {
// A source in memory that counts what it is asked, to show what the layer keeps.
class CountingSource : public eng::AssetSource {
public:
    explicit CountingSource(std::shared_ptr<eng::AssetSource> inner) : inner_(std::move(inner)) {}
    bool has(const std::string& path) const override {
        ++asked;
        return inner_->has(path);
    }
    SDL_RWops* open(const std::string& path) const override { return inner_->open(path); }
    std::string label() const override { return inner_->label(); }
    mutable int asked = 0;

private:
    std::shared_ptr<eng::AssetSource> inner_;
};

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> packOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string pack = "fruit-asset-pack 1\n";
    for (const auto& [path, text] : files) pack += std::to_string(text.size()) + " " + path + "\n" + text;
    return bytesOf(pack);
}
}  // namespace

// The same names resolve the same way whatever holds the files: a folder, memory, a pack.
TEST_F(FilesTest, EverySourceResolvesTheSameNamesToTheSameFiles) {
    const std::vector<std::pair<std::string, std::string>> content = {
        {"particle/both.mp3", "particle"}, {"audio/both.mp3", "audio"},   {"res/inres.png", "res"}, {"top.png", "root"},
        {"res/top.png", "res copy"},       {"checkpoint/1.json", "level"}};
    std::map<std::string, std::vector<uint8_t>> memory;
    for (const auto& [path, text] : content) memory[path] = bytesOf(text);
    std::string error;
    auto pack = eng::packSource(packOf(content), "game.pack", error);
    ASSERT_TRUE(pack) << error;
    const std::pair<const char*, std::shared_ptr<eng::AssetSource>> sources[] = {
        {"folder", eng::folderSource(root.string())},
        {"memory", eng::memorySource(memory, "in-memory")},
        {"pack", pack}};
    for (const auto& [kind, source] : sources) {
        files().setSource(source);
        EXPECT_EQ(files().readText("both.mp3"), "particle") << kind;
        EXPECT_EQ(files().readText("inres.png"), "res") << kind;
        EXPECT_EQ(files().readText("top.png"), "root") << kind;
        EXPECT_EQ(files().readText("1.json"), "level") << kind;
        EXPECT_FALSE(files().exists("absent.png")) << kind;
        EXPECT_EQ(files().resolve("both.mp3"), source->label() + "/particle/both.mp3") << kind;
        // What resolve() gave opens again (the texture loader's worker reads it so).
        EXPECT_EQ(files().readResolved(files().resolve("top.png")), bytesOf("root")) << kind;
        EXPECT_TRUE(files().readResolved("/elsewhere/top.png").empty()) << kind;
    }
}

// One autoplayed game asks for the same few hundred names thousands of times: each name is
// asked of the source once, found or not, until the layer is told that content changed.
TEST_F(FilesTest, EachNameIsAskedOfTheSourceOnce) {
    auto counting = std::make_shared<CountingSource>(eng::folderSource(root.string()));
    files().setSource(counting);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(files().exists("inres.png"));  // found through the last folder
        EXPECT_FALSE(files().exists("absent.png"));
    }
    EXPECT_EQ(counting->asked, 2 * 10);  // the ten folders once for each name
    put("absent.png", "late");
    EXPECT_FALSE(files().exists("absent.png"));
    files().forgetResolved();
    EXPECT_EQ(files().readText("absent.png"), "late");
    // A new folder list is a new answer too.
    files().setSearchPaths({"res"});
    EXPECT_EQ(files().readText("top.png"), "res copy");
}

// A file still open keeps its bytes when the source it came from is replaced (music streams
// from its file for as long as it plays).
TEST_F(FilesTest, AnOpenFileOutlivesItsMemorySource) {
    files().setSource(eng::memorySource({{"song.mp3", bytesOf("0123456789")}}, "first"));
    SDL_RWops* rw = files().open("song.mp3");
    ASSERT_NE(rw, nullptr);
    files().setSource(eng::memorySource({}, "second"));
    char buf[4] = {};
    EXPECT_EQ(SDL_RWseek(rw, -4, RW_SEEK_END), 6);
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(SDL_RWsize(rw), 10);
    EXPECT_EQ(SDL_RWwrite(rw, "x", 1, 1), 0u);
    SDL_RWclose(rw);
    EXPECT_EQ(files().open("song.mp3"), nullptr);
}

TEST(AssetPack, DamagedPacksAreRefusedWithTheReason) {
    struct Case {
        std::string pack;
        const char* reason;
    };
    const Case cases[] = {
        {"", "not an asset pack"},
        {"fruit-asset-pack 2\n", "not an asset pack"},
        {"fruit-asset-pack 1\n5 a.png\nabc", "runs past the end"},
        {"fruit-asset-pack 1\n18446744073709551615 a.png\nabc", "runs past the end"},
        {"fruit-asset-pack 1\n99999999999999999999999 a.png\n", "damaged entry header"},
        {"fruit-asset-pack 1\nx a.png\n", "damaged entry header"},
        {"fruit-asset-pack 1\n-1 a.png\n", "damaged entry header"},
        {"fruit-asset-pack 1\n3 a.png", "damaged entry header"},
        {"fruit-asset-pack 1\n1 ../up.png\nx", "leaves the asset root"},
        {"fruit-asset-pack 1\n1 a.png\nx1 a.png\ny", "in the pack twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(eng::packSource(bytesOf(c.pack), "p", error), nullptr) << c.pack;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.pack << ": " << error;
    }
    std::string error;
    auto empty = eng::packSource(bytesOf("fruit-asset-pack 1\n0 empty.txt\n"), "p", error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->has("empty.txt"));
}

// With density 2 set, pictures and frame lists are looked up in the set "2x" first, through
// the same folders; a picture the set lacks is taken at density 1 with one log line; other
// files never look there. A resolved path knows its density and its twin at the other one.
TEST_F(FilesTest, TheDensityTwoSetComesFirstForPicturesAndFrameLists) {
    put("2x/res/inres.png", "res at 2");
    put("2x/top.png", "root at 2");
    put("2x/TOP.PNG", "upper case at 2");
    put("TOP.PNG", "upper case");
    put("2x/sheet.plist", "list at 2");
    put("sheet.plist", "list");
    put("2x/audio/only.mp3", "never looked for");
    files().setDensity(2);
    LogCapture log;
    struct Case {
        const char* name;
        const char* text;
        int density;
    };
    const Case cases[] = {
        {"inres.png", "res at 2", 2},  // through the folder "res" of the set
        {"res/inres.png", "res at 2", 2},
        {"top.png", "root at 2", 2},  // the set's root before the root's own "res" copy
        {"TOP.PNG", "upper case at 2", 2},
        {"sheet.plist", "list at 2", 2},
        {"only.mp3", "audio only", 1},   // sounds are not in a set
        {"res/top.png", "res copy", 1},  // a picture the set lacks
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            EXPECT_EQ(files().readText(c.name), c.text) << c.name;
            EXPECT_EQ(files().densityOf(files().resolve(c.name)), c.density) << c.name;
        }
    }
    int fallbacks = 0;
    for (const std::string& line : log.lines)
        fallbacks += line.find("has no picture at density 2") != std::string::npos;
    EXPECT_EQ(fallbacks, 1) << "one line for the one picture the set lacks, however often it is asked for";
    EXPECT_TRUE(log.contains("'res/top.png' has no picture at density 2; using density 1"));

    // The same file at the density now set: its twin when there is one.
    const std::string dense = files().resolve("top.png");
    const std::string lone = files().resolve("res/top.png");
    EXPECT_EQ(files().atCurrentDensity(dense), dense);
    EXPECT_EQ(files().atCurrentDensity(lone), lone);
    files().setDensity(1);
    EXPECT_EQ(files().readText("top.png"), "root");
    EXPECT_EQ(files().atCurrentDensity(dense), files().resolve("top.png"));
    files().setDensity(2);
    EXPECT_EQ(files().atCurrentDensity(files().resolve("res/inres.png")), files().resolve("inres.png"));
}
