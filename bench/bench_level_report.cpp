// What the level report costs and how it scales: `fruitgame --level-report N` run with its
// affinity narrowed to 1, 2, 4 and 8 of the CPUs this process may use (the report starts one
// worker per CPU it may use), each twice, alternating. Per run: wall seconds, CPU seconds of
// the report and its workers, games a second per worker and CPU seconds per game.
//
//   bench_level_report [--games N] [--runs R]      (N games a level, 24 levels; default 8)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "window_bench.h"

namespace {

struct Run {
    double wall = 0, cpu = 0;
    bool ok = false;
};

// The report on the first `cpus` CPUs of this process's mask.
Run report(int cpus, int games) {
    cpu_set_t mine, use;
    CPU_ZERO(&mine);
    CPU_ZERO(&use);
    sched_getaffinity(0, sizeof mine, &mine);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
        if (CPU_ISSET(c, &mine)) {
            CPU_SET(c, &use);
            ++taken;
        }
    }
    const std::string exe = std::string(FRUIT_BINARY_DIR) + "/fruitgame";
    // Its table goes to a file: the summary line says the report was played through (it
    // ends with status 1 when the balance is outside its bounds, which is no failure here).
    char table[] = "/tmp/fruit-report-bench-XXXXXX";
    const int fd = mkstemp(table);
    if (fd < 0) return {};
    const std::string n = std::to_string(games);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof use, &use);
        dup2(fd, STDOUT_FILENO);
        execl(exe.c_str(), exe.c_str(), "--asset-root", FRUIT_ASSET_ROOT, "--level-report", n.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    Run r;
    int status = 0;
    if (pid < 0) close(fd);
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    getrusage(RUSAGE_CHILDREN, &after);
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    r.cpu = seconds(after) - seconds(before);
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(got));
    close(fd);
    unlink(table);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1 && text.find("\nsummary (") != std::string::npos;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int games = bench::intArg(argc, argv, "--games", 8);
    const int runs = bench::intArg(argc, argv, "--runs", 2);
    cpu_set_t mine;
    CPU_ZERO(&mine);
    sched_getaffinity(0, sizeof mine, &mine);
    const int available = CPU_COUNT(&mine);
    std::vector<int> counts;
    for (int w : {1, 2, 4, 8}) {
        if (w <= available) counts.push_back(w);
    }
    std::vector<std::vector<double>> perWorker(counts.size()), cpuPerGame(counts.size()), wall(counts.size());
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < counts.size(); ++i) {
            const Run run = report(counts[i], games);
            if (!run.ok) {
                std::fprintf(stderr, "the level report failed on %d CPUs\n", counts[i]);
                return 1;
            }
            const double played = 24.0 * games;
            wall[i].push_back(run.wall);
            perWorker[i].push_back(played / run.wall / counts[i]);
            cpuPerGame[i].push_back(run.cpu / played);
        }
    }
    std::printf("level report, %d games a level (%d games), median of %d runs\n", games, 24 * games, runs);
    std::printf("%8s %10s %18s %16s %18s\n", "workers", "wall_s", "games_per_s_worker", "cpu_s_per_game",
                "per_worker/1_worker");
    const double one = bench::median(perWorker[0]);
    double worst = 1.0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const double pw = bench::median(perWorker[i]);
        worst = std::min(worst, pw / one);
        std::printf("%8d %10.2f %18.2f %16.4f %18.3f\n", counts[i], bench::median(wall[i]), pw,
                    bench::median(cpuPerGame[i]), pw / one);
    }
    bench::goal(
        6,
        "level report: games a second per worker within 20 % from 1 to " + std::to_string(counts.back()) + " workers",
        "lowest " + bench::fixed(worst) + "x the one-worker rate; " + bench::fixed(bench::median(cpuPerGame[0]), 4) +
            " CPU s a game on one worker",
        worst >= 0.8);
    return 0;
}
