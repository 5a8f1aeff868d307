/*
 * Checks how script text is parsed and how the runner plays it. The first tests hand text to
 * parseScript and look at the commands or the error that come back. The rest use RunnerTest, which
 * empties a scratch directory and drives the runner in this process: start with arguments, call
 * runnerFrame until it returns false, then take the exit status from runnerFinish. Between those
 * calls a test can add nodes and listeners to the running scene; afterwards it looks at captured
 * output and files. The director and the store are shared by the whole process, so a run must be
 * finished before the next one starts.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/Runner.h"
#include "desktop/Script.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/store.h"

namespace fs = std::filesystem;

using app::parseScript;
using app::ScriptCommand;
using Kind = app::ScriptCommand::Kind;

TEST(Script, ParsesEveryCommandAndSkipsCommentsAndBlankLines) {
    auto s = parseScript(
        "# start the game\n"
        "wait 1.5\n"
        "\n"
        "tap 400 240   # centre\n"
        "tap StartBtn\n"
        "swipe 100 200 700 260 0.3\n"
        "key back\n"
        "screenshot out.png\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].kind, Kind::Wait);
    EXPECT_FLOAT_EQ(s.commands[0].seconds, 1.5f);
    // The words after `tap` pick the kind: `400 240` is a point, `StartBtn` a node's name.
    EXPECT_EQ(s.commands[1].kind, Kind::TapPoint);
    EXPECT_FLOAT_EQ(s.commands[1].y1, 240);
    EXPECT_EQ(s.commands[2].kind, Kind::TapName);
    EXPECT_EQ(s.commands[2].text, "StartBtn");
    EXPECT_EQ(s.commands[3].kind, Kind::Swipe);
    EXPECT_FLOAT_EQ(s.commands[3].x2, 700);
    EXPECT_FLOAT_EQ(s.commands[3].seconds, 0.3f);
    EXPECT_EQ(s.commands[4].kind, Kind::KeyBack);
    EXPECT_EQ(s.commands[5].text, "out.png");
    EXPECT_EQ(s.commands[5].line, 8);
}

TEST(Script, ParsesTheCommandsThatWatchARun) {
    auto s = parseScript(
        "screenshots 30 f_{frame}.png\n"
        "screenshots off\n"
        "waitfor Start_btn\n"
        "waitfor GO_Close_Btn|GW_Confirm 120\n"
        "autoplay off\n"
        "autoplay on\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].kind, Kind::Screenshots);
    EXPECT_EQ(s.commands[0].frames, 30);
    EXPECT_EQ(s.commands[0].text, "f_{frame}.png");
    // `off` comes back as an interval of 0 frames; a written 0 is refused, as the bad lines below
    // show.
    EXPECT_EQ(s.commands[1].frames, 0);
    EXPECT_EQ(s.commands[2].kind, Kind::WaitFor);
    EXPECT_EQ(s.commands[2].names, std::vector<std::string>{"Start_btn"});
    EXPECT_FLOAT_EQ(s.commands[2].seconds, app::kWaitForDefaultSeconds);
    EXPECT_EQ(s.commands[3].names, (std::vector<std::string>{"GO_Close_Btn", "GW_Confirm"}));
    EXPECT_FLOAT_EQ(s.commands[3].seconds, 120);
    EXPECT_EQ(s.commands[4].kind, Kind::Autoplay);
    EXPECT_FALSE(s.commands[4].on);
    EXPECT_TRUE(s.commands[5].on);

    // Both placeholders are replaced, with the frame padded to six digits; a name without one
    // comes back unchanged. The padding makes sorted names follow the frames, up to 999999.
    EXPECT_EQ(app::shotFileName("s_{frame}_{frame}.png", 42), "s_000042_000042.png");
    EXPECT_EQ(app::shotFileName("plain.png", 42), "plain.png");
}

TEST(Script, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait\n", "line 1: expected: wait SECONDS"},
        {"wait -1\n", "line 1: expected: wait SECONDS"},
        {"# ok\nwait 2x\n", "line 2: expected: wait SECONDS"},
        {"tap 1 2 3\n", "line 1: expected: tap X Y, or tap NAME"},
        {"swipe 1 2 3 4\n", "line 1: expected: swipe X1 Y1 X2 Y2 SECONDS"},
        {"swipe 1 2 3 4 0\n", "line 1: expected: swipe X1 Y1 X2 Y2 SECONDS"},
        {"key home\n", "line 1: expected: key back"},
        {"jump 3\n", "line 1: unknown command 'jump'"},
        {"screenshot shot.bmp\n", "line 1: a screenshot's name ends in .png, .jpg or .jpeg, not 'shot.bmp'"},
        {"screenshots 0 f_{frame}.png\n", "line 1: expected: screenshots FRAMES FILE.png, or screenshots off"},
        {"screenshots 2.5 f_{frame}.png\n", "line 1: expected: screenshots FRAMES FILE.png, or screenshots off"},
        {"screenshots 30 f.png\n",
         "line 1: the names of repeated screenshots hold {frame}, or each one replaces the last"},
        {"waitfor\n", "line 1: expected: waitfor NAME[|NAME]... [SECONDS]"},
        {"waitfor A||B\n", "line 1: expected: waitfor NAME[|NAME]... [SECONDS]"},
        {"waitfor A| 3\n", "line 1: expected: waitfor NAME[|NAME]... [SECONDS]"},
        {"waitfor A 0\n", "line 1: expected: waitfor NAME[|NAME]... [SECONDS]"},
        {"autoplay maybe\n", "line 1: expected: autoplay on, or autoplay off"},
    };
    for (auto& c : cases) {
        auto s = parseScript(c.text);
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_TRUE(s.commands.empty());
    }
}

// ---- the command line of fruitgame, through the runner that main() drives

namespace {

// Depth-first search by name that counts `n` itself. Visibility and position play no part, so a
// hidden node is found too.
bool holds(const eng::Node* n, const std::string& name) {
    if (n->name() == name) return true;
    for (const eng::Node* c : n->children()) {
        if (holds(c, name)) return true;
    }
    return false;
}

// The scratch directory is named by the process id, so tests in one process reuse the path. That
// works because SetUp empties it and gtest runs them one after another.
struct RunnerTest : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("fruit-runner-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Runs even when an ASSERT left the test early. After a test that finished the game itself
        // this is a second call, so runnerFinish has to bear being called with nothing running.
        app::runnerFinish();
        // The store outlives the test, so it is turned away from the run's save directory before
        // that is deleted.
        eng::Store::get().setDirectory((dir / "unused").string());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Starts with `args`; returns the status and what went to stderr.
    int start(const std::vector<std::string>& args, std::string& err) {
        ::testing::internal::CaptureStderr();
        int status = app::runnerStart(args, done);
        err = ::testing::internal::GetCapturedStderr();
        return status;
    }
    std::string file(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is written before
        // the path is handed out.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    fs::path dir;
    bool done = false;
};

}  // namespace

TEST_F(RunnerTest, BadCommandLinesExitWithStatusTwoAndSayWhy) {
    const std::string badScript = file("bad.txt", "wait 1\ntap\n");
    // inf and nan are numbers to C's own parser and still refused for --seconds. 99999999999 lies
    // beyond 4294967295, the largest unsigned 32-bit value. After --resolve, `--headless` is not
    // taken as a name to look up, so the list of names is empty.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--fast"}, "unknown argument '--fast'"},
        {{"--headless", "extra"}, "unknown argument 'extra'"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--seconds", "2x"}, "--seconds needs a number"},
        {{"--seconds", "-1"}, "--seconds needs a number"},
        {{"--seconds", "inf"}, "--seconds needs a number"},
        {{"--seconds", "nan"}, "--seconds needs a number"},
        {{"--seed", "-5"}, "--seed needs a whole number"},
        {{"--seed", "99999999999"}, "--seed needs a whole number"},
        {{"--seed", ""}, "--seed needs a whole number"},
        {{"--resolve", "--headless"}, "--resolve needs at least one"},
        {{"--script", (dir / "absent.txt").string()}, "cannot read script"},
        {{"--script", badScript}, "bad.txt: line 2: expected: tap X Y, or tap NAME"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--autoplay"}, "--autoplay needs --play CHAPTER LEVEL, or a --script"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(start(c.args, err), 2) << c.args[0];
        EXPECT_TRUE(done);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("usage: fruitgame"), std::string::npos);
    }
}

TEST_F(RunnerTest, HeadlessRunStopsAtItsSecondsThenSavesTheFrameAndDumpsTheStore) {
    {
        // Fills the run's save directory beforehand. The inner block ends this store's life before
        // the runner opens the same directory.
        eng::Store seeded((dir / "save").string());
        seeded.setBool("isHaveMusic", false);
        seeded.setInt("shalouNum", 4);
    }
    const std::string shot = (dir / "last.png").string();
    std::string err;
    ASSERT_EQ(start({"--headless", "--seconds", "0.5", "--seed", "3", "--asset-root", FRUIT_ASSET_ROOT, "--save-dir",
                     (dir / "save").string(), "--screenshot", shot, "--dump-store"},
                    err),
              0)
        << err;
    ASSERT_FALSE(done);
    int frames = 0;
    while (app::runnerFrame()) ++frames;
    // The call that ends the run returns false and is not counted: 0.5 * 60 = 30 frames, of which
    // 29 returned true.
    EXPECT_EQ(frames + 1, 30) << "0.5 s at 60 steps a second";
    ::testing::internal::CaptureStdout();
    // The capture surrounds runnerFinish because the store is dumped there, not while frames run.
    EXPECT_EQ(app::runnerFinish(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("isHaveMusic=false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shalouNum=4\n"), std::string::npos) << out;
    EXPECT_GT(fs::file_size(shot), 0u);
}

// Names that are found go to stdout and missing ones to stderr, and one missing name among three
// is enough for status 1. `1.json` is found under LevelData by its bare name. `done` is true:
// there are no frames to run.
TEST_F(RunnerTest, ResolvePrintsWhereEachNameIsAndFailsForAMissingOne) {
    std::string err;
    ::testing::internal::CaptureStdout();
    int status =
        start({"--asset-root", FRUIT_ASSET_ROOT, "--resolve", "1.json", "res/MainScene.csb", "nothing.png"}, err);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(done);
    EXPECT_NE(out.find("1.json -> " + std::string(FRUIT_ASSET_ROOT) + "/LevelData/1.json"), std::string::npos) << out;
    EXPECT_NE(out.find("res/MainScene.csb -> " + std::string(FRUIT_ASSET_ROOT) + "/res/MainScene.csb"),
              std::string::npos);
    EXPECT_NE(err.find("nothing.png: not found"), std::string::npos);
}

TEST_F(RunnerTest, LayoutShowsOneLayoutAloneAndAMissingOneFails) {
    std::string err;
    const std::string shot = (dir / "layout.png").string();
    ASSERT_EQ(start({"--headless", "--asset-root", FRUIT_ASSET_ROOT, "--save-dir", (dir / "save").string(), "--layout",
                     "res/MainScene.csb", "--seconds", "0.1", "--screenshot", shot},
                    err),
              0)
        << err;
    while (app::runnerFrame()) {
    }
    eng::Scene* scene = eng::Director::get().runningScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->children().size(), 1u);
    EXPECT_TRUE(holds(scene->children().front(), "StartBtn"));
    EXPECT_EQ(app::runnerFinish(), 0);
    EXPECT_GT(fs::file_size(shot), 0u);

    // A second start in the same process, after the first run was finished above. A missing layout
    // gives 1, where a bad command line gives 2.
    EXPECT_EQ(start({"--headless", "--asset-root", FRUIT_ASSET_ROOT, "--save-dir", (dir / "save").string(), "--layout",
                     "res/NoSuch.csb"},
                    err),
              1);
    EXPECT_NE(err.find("layout res/NoSuch.csb could not be loaded"), std::string::npos) << err;
}

TEST_F(RunnerTest, AHeadlessRunEndsOnAQuitRequest) {
    // A quit event ends a headless run as cleanly as its end would, screenshot included
    // (SIGINT and SIGTERM: tests/process, the game cases).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    std::string err;
    const fs::path shot = dir / "quit.png";
    // Neither --seconds nor --script is given, so nothing on the command line sets an end to this
    // run.
    ASSERT_EQ(start({"--headless", "--asset-root", FRUIT_ASSET_ROOT, "--save-dir", (dir / "save").string(),
                     "--screenshot", shot.string()},
                    err),
              0);
    EXPECT_TRUE(app::runnerFrame());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it. The very
    // next frame has to notice it.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(app::runnerFrame());
    EXPECT_EQ(app::runnerFinish(), 0);
    EXPECT_GT(fs::file_size(shot), 0u);
    // Balances SDL_InitSubSystem above; SDL counts the uses of a subsystem.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(RunnerTest, ScriptTouchesArriveFrameByFrame) {
    const std::string script = file("touch.txt",
                                    "wait 0.1\n"
                                    "tap 400 240\n"
                                    "swipe 100 200 700 260 0.5\n"
                                    "key back\n");
    std::string err;
    ASSERT_EQ(start({"--headless", "--asset-root", FRUIT_ASSET_ROOT, "--save-dir", (dir / "save").string(), "--layout",
                     "res/MainScene.csb", "--script", script},
                    err),
              0)
        << err;
    ASSERT_TRUE(app::runnerFrame());  // the layout's scene is running after the first frame
    eng::Scene* scene = eng::Director::get().runningScene();
    ASSERT_NE(scene, nullptr);
    // Over everything, claiming every touch without swallowing it.
    struct Seen {
        int frame;
        std::string what;
        eng::Vec2 at;
    };
    std::vector<Seen> seen;
    // Goes up after a frame returns, so the callbacks see the number of frames already completed.
    // The checks compare differences, which this offset does not touch.
    int frame = 1;
    eng::Node* catcher = eng::Node::create();
    scene->addChild(catcher, 1000);
    auto* l = eng::TouchListener::create();
    l->onBegan = [&](const eng::Touch& t) {
        seen.push_back({frame, "began", t.location});
        return true;
    };
    l->onMoved = [&](const eng::Touch& t) { seen.push_back({frame, "moved", t.location}); };
    l->onEnded = [&](const eng::Touch& t) { seen.push_back({frame, "ended", t.location}); };
    catcher->addTouchListener(l);
    auto* k = eng::KeyListener::create();
    k->onPressed = [&](eng::Key key) { seen.push_back({frame, key == eng::Key::Back ? "back" : "key", {}}); };
    catcher->addKeyListener(k);

    while (app::runnerFrame()) ++frame;
    EXPECT_EQ(app::runnerFinish(), 0);

    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].what, "began");
    EXPECT_EQ(seen[0].at, eng::Vec2(400, 240));
    EXPECT_EQ(seen[1].what, "ended");
    EXPECT_EQ(seen[1].frame, seen[0].frame + 1) << "a tap releases on the next frame";
    EXPECT_EQ(seen[2].what, "began");
    EXPECT_EQ(seen[2].at, eng::Vec2(100, 200));
    int moves = 0;
    size_t i = 3;
    // Walks the moves from seen[3] and leaves `i` at the first entry after them. The first move
    // comes one frame after the press, the second two frames after, and so on.
    for (; i < seen.size() && seen[i].what == "moved"; ++i, ++moves) {
        EXPECT_EQ(seen[i].frame, seen[2].frame + 1 + moves) << "one move every frame";
    }
    EXPECT_EQ(moves, 30) << "0.5 s at 60 frames a second";
    EXPECT_NEAR(seen[i - 1].at.x, 700, 1e-3f);
    EXPECT_NEAR(seen[i - 1].at.y, 260, 1e-3f);
    // (700 - 100) / 30 = 20 units of x for each move.
    EXPECT_NEAR(seen[4].at.x - seen[3].at.x, 20, 1e-3f) << "evenly along the line";
    // Just the release and the key press remain: with 30 moves `i` is 33 and the list holds 35
    // entries.
    ASSERT_EQ(seen.size(), i + 2);
    EXPECT_EQ(seen[i].what, "ended");
    EXPECT_EQ(seen[i + 1].what, "back");
}

// A waitfor goes on once its node has stood still for a moment; one that never comes fails
// the run and ends the script there. Repeated screenshots carry their frame in their name.
TEST_F(RunnerTest, WaitForAndRepeatedScreenshotsFollowTheFrames) {
    const std::string script = file("watch.txt", "screenshots 4 " + (dir / "f_{frame}.png").string() +
                                                     "\n"
                                                     "waitfor Nothing|Twin 1\n"
                                                     "screenshot " +
                                                     (dir / "found_{frame}.png").string() +
                                                     "\n"
                                                     "screenshots off\n"
                                                     "waitfor Nothing 0.5\n"
                                                     "screenshot " +
                                                     (dir / "never.png").string() + "\n");
    std::string err;
    ASSERT_EQ(start({"--headless", "--asset-root", FRUIT_ASSET_ROOT, "--save-dir", (dir / "save").string(), "--layout",
                     "res/MainScene.csb", "--script", script},
                    err),
              0)
        << err;
    ASSERT_TRUE(app::runnerFrame());  // the layout's scene is running after the first frame
    // Two of the name, the first in the tree off the screen (as help pages slid aside are).
    for (eng::Vec2 at : {eng::Vec2(-300, -300), eng::Vec2(400, 240)}) {
        eng::Node* twin = eng::Node::create();
        twin->setName("Twin");
        // 20 by 20 at -300, -300 lies wholly off the screen, whichever point of the node its
        // position means.
        twin->setSize({20, 20});
        twin->setPosition(at);
        eng::Director::get().runningScene()->addChild(twin);
    }
    int frames = 1;
    ::testing::internal::CaptureStderr();
    while (app::runnerFrame()) ++frames;
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app::runnerFinish(), 1);
    EXPECT_NE(err.find("script line 5: no Nothing was shown within 0.5 s"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "never.png"));
    std::vector<std::string> periodic, found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // rfind(text, 0) == 0 means "begins with". "found_" does not begin with "f_", so the two
        // lists stay apart.
        if (name.rfind("f_", 0) == 0) periodic.push_back(name);
        if (name.rfind("found_", 0) == 0) found.push_back(name);
    }
    // directory_iterator gives no fixed order; sorting the zero-padded names puts them in frame
    // order.
    std::sort(periodic.begin(), periodic.end());
    // The twin on the screen is there from the second frame and still after 0.1 s (6 frames).
    ASSERT_EQ(found.size(), 1u);
    // Drops the six characters of "found_"; stoi reads the leading zeros as decimal and stops at
    // the dot, so "found_000008.png" gives 8.
    const int foundAt = std::stoi(found[0].substr(6));
    // From the second frame, 6 frames of standing still come to frame 8; the bounds leave one
    // frame on either side.
    EXPECT_GE(foundAt, 7);
    EXPECT_LE(foundAt, 9);
    ASSERT_FALSE(periodic.empty());
    EXPECT_EQ(periodic.front(), "f_000004.png");
    // One picture every 4 frames until `screenshots off`: found at 8 gives 8 / 4 = 2. Had they
    // gone on, the 30 frames of the failed wait would have added about 7 more.
    EXPECT_EQ(int(periodic.size()), foundAt / 4);
    EXPECT_GE(frames + 1, foundAt + 30) << "the failed wait took its half second (the last frame stops the run)";
}
