// The kill loop: the game's saves under SIGKILL.
//
//   kill_loop [--kills N] [--seed S] [--dir DIR]
//
// Round after round, a child process opens the saved folder as a launch does and makes a
// seeded stream of the changes the game saves (the sound switch, item grants, the first-game
// award and the other multi-key gifts, won games with their stars and unlocks), reporting
// through a pipe each change that came back acknowledged. The parent kills it with SIGKILL
// after a random number of them and a random fraction of a save more, then restarts: the
// folder must hold a file that parses, and exactly the state after the acknowledged changes,
// or after the one in flight too (a kill between its write and its report). A multi-key change
// torn in half, a lost acknowledged change, a damaged file or a copy kept aside is a failure.
// The same stream replayed over a memory-only store gives the two states to compare with.
//
// Prints one line of figures and exits 1 on any failure.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "change_stream.h"
#include "engine/log.h"
#include "engine/store.h"
#include "state/GameManager.h"

namespace {
namespace fs = std::filesystem;
using namespace change_stream;

[[noreturn]] void runChild(const std::string& dir, uint32_t seed, int ackFd) {
    eng::Store::get().setDirectory(dir);
    GameManager::resetForTests();
    changeUntilKilled(seed, ackFd);
}

}  // namespace

int main(int argc, char** argv) {
    long kills = 1000;
    uint32_t seed = 1;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--kills") {
            kills = std::atol(argv[i + 1]);
        } else if (flag == "--seed") {
            seed = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (flag == "--dir") {
            dir = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: kill_loop [--kills N] [--seed S] [--dir DIR]\n");
            return 2;
        }
    }
    const bool ownDir = dir.empty();
    if (ownDir) dir = (fs::temp_directory_path() / ("fruit-kill-loop-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    eng::log::setQuiet(true);
    eng::log::setSink([](std::string_view, std::string_view) {});

    std::mt19937 rng(seed);
    std::string state;  // what the folder holds, as a dump
    long changes = 0, inFlightKept = 0, unfinishedWrites = 0, failures = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long round = 1; round <= kills; ++round) {
        const uint32_t roundSeed = uint32_t(rng());
        const int acksBeforeKill = int(rng() % 6);
        const auto extra = std::chrono::microseconds(rng() % 1500);  // about two saves

        int fds[2];
        if (::pipe(fds) != 0) return 3;
        const pid_t child = ::fork();
        if (child < 0) return 3;
        if (child == 0) {
            ::close(fds[0]);
            runChild(dir, roundSeed, fds[1]);
        }
        ::close(fds[1]);
        long acked = 0;
        char b;
        while (acked < acksBeforeKill && ::read(fds[0], &b, 1) == 1) ++acked;
        std::this_thread::sleep_for(extra);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(fds[0], &b, 1) == 1) ++acked;  // reports written before the kill
        ::close(fds[0]);
        changes += acked;

        const AfterKill check = checkAfterKill(dir, state, roundSeed, acked);
        std::string failure = check.failure;
        if (!WIFSIGNALED(status)) failure += " the child ended on its own (status " + std::to_string(status) + ");";
        unfinishedWrites += check.unfinishedWrites;
        inFlightKept += check.inFlightKept ? 1 : 0;
        if (!failure.empty()) {
            ++failures;
            std::fprintf(stderr, "kill %ld (round seed %u):%s\n", round, roundSeed, failure.c_str());
        }
        state = check.found;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "kill loop: %ld kills in %.1f s, %ld acknowledged changes, %ld kills left an unfinished write, %ld kept the "
        "change in flight, %ld failures (lost, torn or damaged)\n",
        kills, seconds, changes, unfinishedWrites, inFlightKept, failures);
    if (ownDir) fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
