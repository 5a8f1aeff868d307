// The level report: its table from the executable for a tiny number of games (the shape the
// balance is read from), and the figures and the verdict it draws from the games.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/LevelReport.h"

namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    return out;
}

// The lines `fruitgame --level-report 1` prints (stderr too) and its status, run on the first
// `cpus` CPUs this process may use (all of them for 0): one worker on each.
std::vector<std::string> reportLines(int& status, int cpus = 0) {
    cpu_set_t mine, use;
    CPU_ZERO(&mine);
    CPU_ZERO(&use);
    ::sched_getaffinity(0, sizeof mine, &mine);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && (cpus == 0 || taken < cpus); ++c) {
        if (CPU_ISSET(c, &mine)) {
            CPU_SET(c, &use);
            ++taken;
        }
    }
    ::sched_setaffinity(0, sizeof use, &use);  // the report inherits it
    const std::string command =
        std::string(FRUIT_BINARY_DIR) + "/fruitgame --asset-root " + FRUIT_ASSET_ROOT + " --level-report 1 2>&1";
    std::vector<std::string> lines;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, pipe)) {
            std::string line(buf);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        status = ::pclose(pipe);
    }
    ::sched_setaffinity(0, sizeof mine, &mine);
    return lines;
}

TEST(LevelReport, PrintsOneLineForEveryLevelAndASummary) {
    int status = -1;
    const std::vector<std::string> lines = reportLines(status);
    ASSERT_TRUE(WIFEXITED(status));
    // A table for each profile under one header, and a summary line each.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "profile,chapter,level,games,stars0,stars1,stars2,stars3,meanScore,p10Score,p90Score");
    for (int i = 0; i < 48; ++i) {
        const std::vector<std::string> f = fields(lines[size_t(i) + 1]);
        ASSERT_EQ(f.size(), 11u) << lines[size_t(i) + 1];
        EXPECT_EQ(f[0], i < 24 ? "expert" : "casual");
        EXPECT_EQ(std::stoi(f[1]), i % 24 / 8 + 1);
        EXPECT_EQ(std::stoi(f[2]), i % 8 + 1);
        EXPECT_EQ(f[3], "1");
        EXPECT_EQ(std::stoi(f[4]) + std::stoi(f[5]) + std::stoi(f[6]) + std::stoi(f[7]), 1) << lines[size_t(i) + 1];
        // One game: its score is the mean and both percentiles, and the bot scored.
        EXPECT_EQ(std::stod(f[8]), std::stod(f[9]));
        EXPECT_EQ(f[9], f[10]);
        EXPECT_GT(std::stoi(f[9]), 0) << lines[size_t(i) + 1];
    }
    EXPECT_EQ(lines[49].rfind("summary (expert): 24 games (1 a level)", 0), 0u) << lines[49];
    EXPECT_EQ(lines[50].rfind("summary (casual): 24 games (1 a level)", 0), 0u) << lines[50];
    EXPECT_NE(lines[50].find("balance: "), std::string::npos) << lines[50];
    // The status is the verdicts': 1 when a bound of either profile breaks (with one game a
    // level some level is three stars in 100 % of its games), else 0.
    const bool outOfBalance = lines[49].find("balance: outside the bounds: ") != std::string::npos ||
                              lines[50].find("balance: outside the bounds: ") != std::string::npos;
    EXPECT_EQ(WEXITSTATUS(status), outOfBalance ? 1 : 0) << lines[49] << "\n" << lines[50];
}

// Workers take the next game when they finish one, so which worker plays which game depends on
// their speed: the table must not (every game's seed is its own, every game starts from a new
// store).
TEST(LevelReport, TheTableIsTheSameWhateverTheWorkers) {
    int one = -1, three = -1;
    std::vector<std::string> alone = reportLines(one, 1), shared = reportLines(three, 3);
    ASSERT_EQ(alone.size(), 51u);
    ASSERT_EQ(shared.size(), 51u);
    // The summaries differ in the workers and the time only.
    for (std::vector<std::string>* lines : {&alone, &shared}) {
        for (size_t i = 49; i < 51; ++i) {
            std::string& s = (*lines)[i];
            const size_t on = s.find(" on "), in = s.find(" s;", on);
            ASSERT_TRUE(on != std::string::npos && in != std::string::npos) << s;
            s.erase(on, in - on);
        }
    }
    EXPECT_EQ(alone, shared);
    EXPECT_EQ(one, three);
}

// The workers follow the CPUs the process may use (taskset), not the machine's count.
TEST(LevelReport, UsesTheCpusOfItsAffinity) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(app::usableCpus(), CPU_COUNT(&mine));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A child narrowed to the first CPU it may use.
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &mine)) {
                CPU_SET(c, &one);
                break;
            }
        }
        ::_exit(::sched_setaffinity(0, sizeof one, &one) == 0 && app::usableCpus() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LevelReport, FiguresAndBalanceVerdict) {
    std::vector<app::ReportGame> games;
    for (int score = 1; score <= 10; ++score) games.push_back({1, 1, score * 10, score <= 1 ? 0 : score <= 7 ? 2 : 3});
    const app::LevelFigures f = app::figuresOf(1, 1, games);
    EXPECT_EQ(f.games, 10);
    EXPECT_EQ(f.stars[0], 1);
    EXPECT_EQ(f.stars[2], 6);
    EXPECT_EQ(f.stars[3], 3);
    EXPECT_DOUBLE_EQ(f.meanScore, 55.0);
    EXPECT_EQ(f.p10Score, 10);
    EXPECT_EQ(f.p90Score, 90);

    // 10 games a level, stars0..3 given: a table that keeps every bound, then one fault of each kind.
    auto level = [](int c, int l, int s0, int s1, int s2, int s3) {
        app::LevelFigures x;
        x.chapter = c;
        x.level = l;
        x.games = s0 + s1 + s2 + s3;
        x.stars[0] = s0;
        x.stars[1] = s1;
        x.stars[2] = s2;
        x.stars[3] = s3;
        return x;
    };
    std::vector<app::LevelFigures> table = {level(1, 1, 0, 2, 5, 3), level(1, 2, 1, 2, 5, 2), level(2, 1, 1, 3, 4, 2),
                                            level(2, 2, 2, 3, 3, 2), level(3, 1, 2, 4, 2, 2), level(3, 2, 2, 4, 3, 1)};
    EXPECT_EQ(app::balanceVerdict(app::balanceFaults(table, app::kBotBounds)), "balance: every level within bounds");
    // The same table against bounds that allow no three stars: every level with any breaks.
    EXPECT_EQ(app::balanceFaults(table, {"strict", 0.8, 0.0}).size(), 6u);
    // Too few three stars break the bound too, unless the third star needs an item.
    std::vector<app::LevelFigures> few = table;
    few[0] = level(1, 1, 0, 2, 8, 0);
    few[5] = level(3, 2, 2, 5, 3, 0);
    EXPECT_EQ(app::balanceVerdict(app::balanceFaults(few, app::kBotBounds)),
              "balance: outside the bounds: 1-1 three stars 0.0 %, 3-2 three stars 0.0 %");
    few[0].thirdStarNeedsItem = true;
    EXPECT_EQ(app::balanceVerdict(app::balanceFaults(few, app::kBotBounds)),
              "balance: outside the bounds: 3-2 three stars 0.0 %");
    table[1] = level(1, 2, 3, 2, 3, 2);  // one star in 70 %: chapter 1's mean falls to 1.75
    table[3] = level(2, 2, 0, 1, 5, 4);  // three stars in 40 %, easier than 1-1: chapter 2's mean 2.0
    table[4] = level(3, 1, 0, 1, 6, 3);  // easier than 1-1 and 2-1
    EXPECT_EQ(app::balanceVerdict(app::balanceFaults(table, app::kBotBounds)),
              "balance: outside the bounds: 1-2 one star 70.0 %, 2-2 three stars 40.0 %, chapter 2 not harder than "
              "chapter 1, 2-2 easier than 1-1, 3-1 easier than 1-1, 3-1 easier than 2-1");
}

}  // namespace
