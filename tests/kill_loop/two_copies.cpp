// The two-copy stress: two copies of the game on one save folder.
//
//   two_copies [--rounds N] [--seed S] [--game PATH] [--dir DIR]
//
// Round after round, a first copy opens the folder as a launch does and makes the kill
// loop's seeded stream of saved changes, reporting each acknowledged one through a pipe.
// While it runs, a second copy starts over the same folder and makes a seeded stream of its
// own: it must find the folder taken, write nothing and remove nothing (not even the first
// copy's temporary file of a write in progress) and say so in its log. Every few rounds the
// second copy is the game itself (--game): it must refuse to start with status 3 and say
// why on stderr. Then the first copy is killed with SIGKILL: the folder must hold exactly
// the state after its acknowledged changes (or after the one in flight too), a file that
// parses and no copy kept aside, as the kill loop checks. A first copy that logs a failed
// save (its temporary file removed under it) fails the round.
//
// Prints one line of figures and exits 1 on any failure.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "change_stream.h"
#include "desktop/Runner.h"
#include "engine/log.h"
#include "engine/store.h"
#include "state/GameManager.h"

namespace {
namespace fs = std::filesystem;
using namespace change_stream;

constexpr int kFirstFoundTaken = 5, kFirstSaveFailed = 6;

// The first copy: owns the folder and changes it until killed.
[[noreturn]] void runFirst(const std::string& dir, uint32_t seed, int ackFd) {
    eng::log::setSink([](std::string_view, std::string_view line) {
        if (line.find("cannot") != std::string_view::npos) ::_exit(kFirstSaveFailed);
    });
    eng::Store::get().setDirectory(dir);
    if (eng::Store::get().lockedByAnotherCopy()) ::_exit(kFirstFoundTaken);
    GameManager::resetForTests();
    changeUntilKilled(seed, ackFd);
}

// The second copy as the store sees it: exits 0 when it found the folder taken, said so and
// wrote nothing through a stream of changes.
[[noreturn]] void runSecond(const std::string& dir, uint32_t seed) {
    static bool told = false;
    eng::log::setSink([](std::string_view, std::string_view line) {
        if (line.find("another copy of the game") != std::string_view::npos) told = true;
    });
    eng::Store& store = eng::Store::get();
    store.setDirectory(dir);
    GameManager::resetForTests();
    std::mt19937 rng(seed);
    for (int i = 0; i < 20; ++i) change(GameManager::getInstance(), rng);
    const bool ok = told && store.lockedByAnotherCopy() && !store.writable() && store.fileWrites() == 0;
    ::_exit(ok ? 0 : 1);
}

// The second copy as a player starts it: the game itself. Returns a failure text or "".
std::string runGame(const std::string& game, const std::string& dir) {
    int errPipe[2];
    if (::pipe(errPipe) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::dup2(errPipe[1], 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(errPipe[0]);
        ::execl(game.c_str(), game.c_str(), "--headless", "--save-dir", dir.c_str(), "--seconds", "1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(errPipe[1]);
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string failure;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != app::kFolderInUseStatus) {
        failure += " the game's status was " + std::to_string(status) + ", not " +
                   std::to_string(app::kFolderInUseStatus) + ";";
    }
    if (err.find("fruitgame: another copy of the game is already running") == std::string::npos) {
        failure += " the game did not say why on stderr;";
    }
    return failure;
}

}  // namespace

int main(int argc, char** argv) {
    long rounds = 200;
    uint32_t seed = 1;
    std::string dir, game;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds") {
            rounds = std::atol(argv[i + 1]);
        } else if (flag == "--seed") {
            seed = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (flag == "--game") {
            game = argv[i + 1];
        } else if (flag == "--dir") {
            dir = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: two_copies [--rounds N] [--seed S] [--game PATH] [--dir DIR]\n");
            return 2;
        }
    }
    const bool ownDir = dir.empty();
    if (ownDir) dir = (fs::temp_directory_path() / ("fruit-two-copies-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    eng::log::setQuiet(true);
    eng::log::setSink([](std::string_view, std::string_view) {});

    std::mt19937 rng(seed);
    std::string state;  // what the folder holds, as a dump
    long changes = 0, refusals = 0, gameRefusals = 0, failures = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long round = 1; round <= rounds; ++round) {
        const uint32_t firstSeed = uint32_t(rng()), secondSeed = uint32_t(rng());
        const int acksBeforeSecond = 1 + int(rng() % 5);
        const bool asGame = !game.empty() && round % 5 == 0;
        const auto extra = std::chrono::microseconds(rng() % 1500);

        int fds[2];
        if (::pipe(fds) != 0) return 3;
        const pid_t first = ::fork();
        if (first < 0) return 3;
        if (first == 0) {
            ::close(fds[0]);
            runFirst(dir, firstSeed, fds[1]);
        }
        ::close(fds[1]);
        long acked = 0;
        char b;
        // An acknowledged change means the first copy holds the folder.
        while (acked < acksBeforeSecond && ::read(fds[0], &b, 1) == 1) ++acked;

        std::string failure;
        if (asGame) {
            failure += runGame(game, dir);
            ++gameRefusals;
        } else {
            const pid_t second = ::fork();
            if (second < 0) return 3;
            if (second == 0) {
                ::close(fds[0]);
                runSecond(dir, secondSeed);
            }
            int status = 0;
            ::waitpid(second, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                failure +=
                    " the second copy did not find the folder taken, or wrote (status " + std::to_string(status) + ");";
            }
        }
        ++refusals;
        std::this_thread::sleep_for(extra);
        ::kill(first, SIGKILL);
        int status = 0;
        ::waitpid(first, &status, 0);
        while (::read(fds[0], &b, 1) == 1) ++acked;  // reports written before the kill
        ::close(fds[0]);
        changes += acked;
        if (!WIFSIGNALED(status)) {
            failure += " the first copy ended on its own (status " + std::to_string(status) +
                       (WIFEXITED(status) && WEXITSTATUS(status) == kFirstSaveFailed ? ": a save failed" : "") +
                       (WIFEXITED(status) && WEXITSTATUS(status) == kFirstFoundTaken ? ": the folder was taken" : "") +
                       ");";
        }

        const AfterKill check = checkAfterKill(dir, state, firstSeed, acked);
        failure += check.failure;
        eng::Store::get().setDirectory("");  // a copy forked next must not share this lock
        if (!failure.empty()) {
            ++failures;
            std::fprintf(stderr, "round %ld (seeds %u, %u):%s\n", round, firstSeed, secondSeed, failure.c_str());
        }
        state = check.found;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "two copies: %ld rounds in %.1f s, %ld acknowledged changes of the first copy, %ld second copies refused "
        "(%ld of them the game), %ld failures (a lost change, a write of the second copy, a refusal not said)\n",
        rounds, seconds, changes, refusals, gameRefusals, failures);
    if (ownDir) fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
