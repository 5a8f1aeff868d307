// Replays: a game the bot played with --record, played back with --replay, ends exactly as
// it did; the file keeps every value it records; a damaged or foreign file is refused
// before anything of it is played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/Replay.h"
#include "desktop/Runner.h"
#include "state/GameManager.h"
#include "support/stage.h"

namespace fs = std::filesystem;

namespace {

// Owns a scratch directory for one test and runs the game in this process, so a test can record
// with one `go` and replay with the next. The path is built from the process id alone: two of
// these alive at once would share it, and the first to go would delete it under the other.
struct ReplayRun {
    ReplayRun() {
        dir = fs::temp_directory_path() / ("fruit-replay-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ReplayRun() { fs::remove_all(dir); }
    // Runs the game to its end; the "game over" lines it logged go to `overs`.
    int go(std::vector<std::string> args, std::vector<std::string>* overs = nullptr) {
        testing_support::LogCapture log;
        args.insert(args.begin(), {"--asset-root", FRUIT_ASSET_ROOT});
        bool done = false;
        int status = app::runnerStart(args, done);
        // A start that failed or had nothing to run returns here, without frames or runnerFinish,
        // and `overs` stays as it was.
        if (status != 0 || done) return status;
        GameManager::resetForTests();  // reads the run's own store
        while (app::runnerFrame()) {
        }
        status = app::runnerFinish();
        // Read after runnerFinish, so lines logged while the game shuts down count too. Matches
        // are appended: a caller that reuses a vector keeps the old ones.
        for (const std::string& line : log.lines) {
            if (overs && line.find("game over:") != std::string::npos) overs->push_back(line);
        }
        return status;
    }
    std::string file() const { return (dir / "game.rep").string(); }
    fs::path dir;
};

struct RecordedGame {
    const char* chapter;
    const char* level;
    const char* seed;
};

// gtest finds this by argument-dependent lookup and prints "1-4 seed 3" for a parameter; without
// it the struct would show as raw bytes.
void PrintTo(const RecordedGame& g, std::ostream* os) { *os << g.chapter << "-" << g.level << " seed " << g.seed; }

class ReplayOfAnAutoplayGame : public testing::TestWithParam<RecordedGame> {};

TEST_P(ReplayOfAnAutoplayGame, EndsInTheSameScoreStarsAndStore) {
    ReplayRun run;
    const RecordedGame& g = GetParam();
    std::vector<std::string> recorded, played;
    ASSERT_EQ(run.go({"--headless", "--save-dir", (run.dir / "save").string(), "--play", g.chapter, g.level,
                      "--autoplay", "--seed", g.seed, "--record", run.file()},
                     &recorded),
              0);
    // Exactly one line: had neither run logged an end, the comparison below would hold between two
    // empty lists.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].find("score 0 "), std::string::npos) << recorded[0];  // the bot did play
    // The replay compares the store it leaves with the recorded one: 0 means the same.
    EXPECT_EQ(run.go({"--replay", run.file()}, &played), 0);
    EXPECT_EQ(played, recorded);
}

INSTANTIATE_TEST_SUITE_P(TwoChapters, ReplayOfAnAutoplayGame,
                         testing::Values(RecordedGame{"1", "4", "3"}, RecordedGame{"3", "6", "8"}));

TEST(ReplayFile, KeepsEveryEventFrameTimeAndStoreEntryExactly) {
    app::Replay r;
    r.chapter = 2;
    r.level = 7;
    // The largest unsigned 32-bit number; a signed 32-bit int could not hold it.
    r.seed = 4294967295u;
    r.particleSeed = 12;
    // The second key holds a space, a newline, `=` and `%`, which a text format of words and lines
    // must escape to read back as one entry.
    r.store = {{"isHaveMusic", true, 1}, {"odd key=with space\nand %", false, -7}, {"shalouNum", false, 3}};
    // Items with a false flag carry an input event; those with a true one carry a frame time and
    // leave the event at its default.
    r.items.push_back({false, 0.f, {eng::InputEvent::Kind::TouchBegan, 1, {0.1f, 479.99f}, eng::Key::Other}});
    r.items.push_back({true, 1.f / 60.f, {}});
    r.items.push_back({false, 0.f, {eng::InputEvent::Kind::TouchMoved, 1, {-3.5e-5f, 1e6f}, eng::Key::Other}});
    r.items.push_back({false, 0.f, {eng::InputEvent::Kind::TouchCancelled, 100001, {2.f, 3.f}, eng::Key::Other}});
    r.items.push_back({false, 0.f, {eng::InputEvent::Kind::KeyReleased, 0, {}, eng::Key::Back}});
    r.items.push_back({true, 0.0173911f, {}});
    r.gameOvers = {"game over: chapter 2 level 7 score 401 stars 2"};
    r.storeAfter = {{"Star_2_7", false, 2}};

    std::string error;
    std::optional<app::Replay> back = app::parseReplay(app::writeReplay(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->chapter, 2);
    EXPECT_EQ(back->level, 7);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->particleSeed, 12u);
    EXPECT_EQ(back->store, r.store);
    ASSERT_EQ(back->items.size(), r.items.size());
    for (size_t i = 0; i < r.items.size(); ++i) {
        const app::Replay::Item &a = r.items[i], &b = back->items[i];
        EXPECT_EQ(a.step, b.step) << i;
        // Plain equality, not EXPECT_FLOAT_EQ, which would let a difference of up to 4 units in
        // the last place pass: the file has to give back the same float.
        EXPECT_EQ(a.dt, b.dt) << i;
        EXPECT_EQ(int(a.event.kind), int(b.event.kind)) << i;
        EXPECT_EQ(a.event.id, b.event.id) << i;
        EXPECT_EQ(a.event.at, b.event.at) << i;
        EXPECT_EQ(int(a.event.key), int(b.event.key)) << i;
    }
    EXPECT_EQ(back->gameOvers, r.gameOvers);
    EXPECT_EQ(back->storeAfter, r.storeAfter);
}

// One way to spoil a good file. `what` becomes the end of the test's name, so it must be unique
// and hold just letters, digits and underscores; `message` is a part of what stderr must say.
struct Damage {
    const char* what;
    std::string (*apply)(const std::string& good);
    const char* message;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class DamagedReplay : public testing::TestWithParam<Damage> {};

TEST_P(DamagedReplay, IsRefusedBeforeAnythingIsPlayed) {
    app::Replay r;
    r.chapter = 1;
    r.level = 2;
    // x runs from 0 to 19, so the file holds the event of x 12 that "one_byte_changed" looks for.
    for (int i = 0; i < 20; ++i) {
        r.items.push_back({false, 0.f, {eng::InputEvent::Kind::TouchMoved, 1, {float(i), 5.f}, eng::Key::Other}});
        r.items.push_back({true, 1.f / 60.f, {}});
    }
    ReplayRun run;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // runnerStart opens the file.
    std::ofstream(run.file(), std::ios::binary) << GetParam().apply(app::writeReplay(r));

    testing_support::LogCapture log;
    testing::internal::CaptureStderr();
    bool done = false;
    const int status = app::runnerStart({"--asset-root", FRUIT_ASSET_ROOT, "--replay", run.file()}, done);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(done);
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();  // the game was never started
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReplay,
    testing::Values(Damage{"one_byte_changed",
                           [](const std::string& good) {
                               std::string bad = good;
                               // 0x1.8p+3 is 1.5 * 8 = 12 as the writer spells it. The length and
                               // the header stay as they were, so the checksum is what has to
                               // catch the change.
                               bad[bad.find("move 1 0x1.8p+3")] = 'n';  // the event of x 12 becomes another line
                               return bad;
                           },
                           "checksum does not match"},
                    Damage{"cut_short", [](const std::string& good) { return good.substr(0, good.size() / 2); },
                           "cut short"},
                    Damage{"foreign", [](const std::string&) { return std::string("{\"format\":\"fruit-store\"}\n"); },
                           "not a replay file"},
                    Damage{"another_version",
                           [](const std::string& good) { return "fruit-replay 99" + good.substr(good.find('\n')); },
                           "version 99; this game reads version"},
                    Damage{"an_older_version",
                           [](const std::string& good) { return "fruit-replay 1" + good.substr(good.find('\n')); },
                           "recorded by an older game"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

}  // namespace
