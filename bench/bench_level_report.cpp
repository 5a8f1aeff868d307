// What the level report costs and how it scales: `fruitgame --level-report N` run with its
// affinity narrowed to 1, 2, 4 and 8 distinct CPUs of those this process may use (the report
// starts one worker per CPU it may use), with N and with 2N games a level, alternating. The
// extra games of the longer report over its extra wall time give what a worker plays a second
// (and its extra CPU time the CPU a game) without what does not grow with the games: the
// start of the report and its workers, the end of the last game, the report's own reading of
// the level files. The load average before and after says what else the machine ran (narrow
// the CPUs with taskset to keep clear of busy ones).
//
//   bench_level_report [--games N] [--runs R] [--game EXE]
//       N games a level, both players (default 16), R runs (default 3), EXE's report (default
//       the build's fruitgame, on the build's asset root)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_bench.h"

namespace {

// Games in a report of one game a level: 24 levels, each for both players.
constexpr double kGamesPerN = 48;

// The executable whose report is measured (--game; the build's own by default).
std::string game = std::string(FRUIT_BINARY_DIR) + "/fruitgame";

struct Run {
    double wall = 0, cpu = 0;
    bool ok = false;
};

// The first `cpus` CPUs of this process's mask: distinct CPUs, one for each worker.
cpu_set_t firstCpus(int cpus) {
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
    return use;
}

std::string cpuList(int cpus) {
    const cpu_set_t use = firstCpus(cpus);
    std::string out;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &use)) continue;
        if (!out.empty()) out += ',';
        out += std::to_string(c);
    }
    return out;
}

// Reports started together, each on its own set of CPUs (it starts a worker for each CPU),
// each timed from the common start to its own end; empty when one failed.
std::vector<Run> reportsAtOnce(const std::vector<cpu_set_t>& sets, int games) {
    const std::string& exe = game;
    const std::string n = std::to_string(games);
    struct Child {
        pid_t pid = -1;
        int fd = -1;
        std::string table;
        Run run;
        int status = 0;
    };
    std::vector<Child> children(sets.size());
    const auto start = std::chrono::steady_clock::now();
    bool started = true;
    for (size_t i = 0; i < sets.size(); ++i) {
        // Its table goes to a file: the summary line says the report was played through (it
        // ends with status 1 when the balance is outside its bounds, which is no failure here).
        char table[] = "/tmp/fruit-report-bench-XXXXXX";
        Child& c = children[i];
        c.fd = mkstemp(table);
        if (c.fd < 0) {
            started = false;
            break;
        }
        c.table = table;
        c.pid = fork();
        if (c.pid == 0) {
            sched_setaffinity(0, sizeof sets[i], &sets[i]);
            dup2(c.fd, STDOUT_FILENO);
            execl(exe.c_str(), exe.c_str(), "--asset-root", FRUIT_ASSET_ROOT, "--level-report", n.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (c.pid < 0) {
            started = false;
            break;
        }
    }
    auto seconds = [](const rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    for (size_t left = std::count_if(children.begin(), children.end(), [](const Child& c) { return c.pid > 0; });
         left > 0; --left) {
        int status = 0;
        rusage u{};
        const pid_t pid = wait4(-1, &status, 0, &u);
        if (pid < 0) break;
        for (Child& c : children) {
            if (c.pid != pid) continue;
            c.run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            c.run.cpu = seconds(u);
            c.status = status;
        }
    }
    std::vector<Run> runs;
    for (Child& c : children) {
        if (c.fd < 0) continue;
        std::string text;
        char buf[4096];
        lseek(c.fd, 0, SEEK_SET);
        for (ssize_t got; (got = read(c.fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(got));
        close(c.fd);
        unlink(c.table.c_str());
        c.run.ok = c.pid > 0 && WIFEXITED(c.status) && WEXITSTATUS(c.status) <= 1 &&
                   text.find("\nsummary (") != std::string::npos;
        runs.push_back(c.run);
    }
    const bool ok = started && std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.ok; });
    return ok ? runs : std::vector<Run>{};
}

// The report on the first `cpus` CPUs of this process's mask, one worker on each.
Run report(int cpus, int games) {
    const std::vector<Run> runs = reportsAtOnce({firstCpus(cpus)}, games);
    return runs.empty() ? Run{} : runs.front();
}

// As many one-worker reports as `cpus`, at once, one on each of the first `cpus` CPUs: what
// a worker plays a second when that many run side by side without sharing anything (the
// machine's own share of the falloff, against which the report's is judged).
std::vector<Run> separateReports(int cpus, int games) {
    const cpu_set_t all = firstCpus(cpus);
    std::vector<cpu_set_t> sets;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &all)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        sets.push_back(one);
    }
    return reportsAtOnce(sets, games);
}

// The load average over the last minute (what else the machine runs).
double loadNow() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int games = bench::intArg(argc, argv, "--games", 16);
    const int runs = bench::intArg(argc, argv, "--runs", 3);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--game") game = argv[i + 1];
    }
    cpu_set_t mine;
    CPU_ZERO(&mine);
    sched_getaffinity(0, sizeof mine, &mine);
    const int available = CPU_COUNT(&mine);
    std::vector<int> counts;
    for (int w : {1, 2, 4, 8}) {
        if (w <= available) counts.push_back(w);
    }
    // Every report is made twice, with N and 2N games a level: the second's extra games over
    // the extra time are what a worker plays a second once it runs, without the start of the
    // report and of its workers and the wait for the last game, which a short report is mostly
    // made of (and which do not grow with the games).
    const double small = kGamesPerN * games, big = 2 * small;
    struct Figures {
        std::vector<double> wallSmall, wallBig, rate, cpuPerGame, whole;
    };
    std::vector<Figures> f(counts.size());
    // A worker's games a second and CPU a game, the most workers as separate reports.
    std::vector<double> separate, separateCpu;
    const double loadBefore = loadNow();
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < counts.size(); ++i) {
            const Run a = report(counts[i], games), b = report(counts[i], 2 * games);
            if (!a.ok || !b.ok) {
                std::fprintf(stderr, "the level report failed on %d CPUs\n", counts[i]);
                return 1;
            }
            f[i].wallSmall.push_back(a.wall);
            f[i].wallBig.push_back(b.wall);
            f[i].rate.push_back(b.wall > a.wall ? (big - small) / (b.wall - a.wall) / counts[i] : 0);
            f[i].cpuPerGame.push_back((b.cpu - a.cpu) / (big - small));
            f[i].whole.push_back(big / b.wall / counts[i]);
        }
        // Each plays as many games as one worker of the report on that many CPUs.
        const int each = std::max(1, games / counts.back());
        const std::vector<Run> a = separateReports(counts.back(), each), b = separateReports(counts.back(), 2 * each);
        if (a.empty() || b.empty()) {
            std::fprintf(stderr, "the separate reports failed\n");
            return 1;
        }
        for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
            if (b[k].wall > a[k].wall) separate.push_back(kGamesPerN * each / (b[k].wall - a[k].wall));
            separateCpu.push_back((b[k].cpu - a[k].cpu) / (kGamesPerN * each));
        }
    }
    const double loadAfter = loadNow();
    std::printf("level report, %d and %d games a level (%.0f and %.0f games, both players), median of %d runs\n", games,
                2 * games, small, big, runs);
    std::printf("one worker a CPU, CPUs %s of this process's; load average %.1f before, %.1f after\n",
                cpuList(counts.back()).c_str(), loadBefore, loadAfter);
    std::printf("%8s %8s %8s %9s %18s %15s %12s %18s\n", "workers", "wall_N", "wall_2N", "fixed_s",
                "games_per_s_worker", "cpu_ms_per_game", "ratio_to_1", "whole_run_per_wkr");
    const double one = bench::median(f[0].rate);
    double worst = 1.0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const double rate = bench::median(f[i].rate);
        // What the small report took beyond its games at that rate.
        const double fixed = bench::median(f[i].wallSmall) - small / (rate * counts[i]);
        worst = std::min(worst, one > 0 ? rate / one : 0);
        std::printf("%8d %8.2f %8.2f %9.2f %18.1f %15.2f %12.3f %18.1f\n", counts[i], bench::median(f[i].wallSmall),
                    bench::median(f[i].wallBig), fixed, rate, 1e3 * bench::median(f[i].cpuPerGame),
                    one > 0 ? rate / one : 0, bench::median(f[i].whole));
    }
    const double apart = bench::median(separate);
    std::printf(
        "%d separate one-worker reports side by side: %.1f games a second each, %.3f of the one-worker rate, "
        "%.2f CPU ms a game (what the machine alone takes off)\n",
        counts.back(), apart, one > 0 ? apart / one : 0, 1e3 * bench::median(separateCpu));
    bench::goal(
        6,
        "level report: games a second per worker within 20 % from 1 to " + std::to_string(counts.back()) + " workers",
        "lowest " + bench::fixed(worst) + "x the one-worker rate (" + bench::fixed(one, 1) + " games/s; " +
            std::to_string(counts.back()) + " separate one-worker reports side by side " +
            bench::fixed(one > 0 ? apart / one : 0) + "x); load " + bench::fixed(loadBefore, 1) + "-" +
            bench::fixed(loadAfter, 1) + "; " + bench::fixed(1e3 * bench::median(f[0].cpuPerGame), 2) +
            " CPU ms a game on one worker",
        worst >= 0.8);
    return 0;
}
