#pragma once
// The seeded stream of saved changes that the kill loop and the two-copy stress make, and
// the states it must leave: what a folder must hold after a number of acknowledged changes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "engine/log.h"
#include "engine/store.h"
#include "state/GameManager.h"

namespace change_stream {

// One change of the stream, drawn from the round's generator.
inline void change(GameManager* gm, std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 9)) {
        case 0:
        case 1:
            gm->setIsHaveMusic(!gm->getIsHaveMusic());
            break;
        case 2:
        case 3:
            gm->award(pick(-2, 5), pick(-2, 5), pick(-2, 5));
            break;
        case 4:
            gm->getFirstGameAward();
            break;
        case 5:
            gm->getFreePayResultById(pick(0, 9));  // 7 opens every level, 9 is the super big gift
            break;
        default:  // a won game
            gm->setBigLevelId(pick(1, 3));
            gm->setLevelId(pick(1, 8));
            gm->setStarAndUnLock(pick(1, 3));
            break;
    }
}

// Makes the stream's changes until killed, writing one byte to ackFd for each change that
// came back acknowledged (a child process of the kill loop and of the two-copy stress).
[[noreturn]] inline void changeUntilKilled(uint32_t seed, int ackFd) {
    std::mt19937 rng(seed);
    for (;;) {
        change(GameManager::getInstance(), rng);
        const char b = 1;
        if (::write(ackFd, &b, 1) != 1) ::_exit(4);
    }
}

// Makes the process-wide store a memory-only one holding `dump` ("key=value" lines) and
// GameManager a fresh launch over it.
inline void launchInMemory(const std::string& dump) {
    eng::Store& s = eng::Store::get();
    s.setDirectory("");
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (value == "true" || value == "false") {
            s.setBool(key, value == "true");
        } else {
            s.setInt(key, std::stoi(value));
        }
    }
    GameManager::resetForTests();
}

// The states after `acked` and after `acked + 1` changes of the stream, from `start`.
inline std::pair<std::string, std::string> expected(const std::string& start, uint32_t seed, long acked) {
    launchInMemory(start);
    std::mt19937 rng(seed);
    GameManager* gm = GameManager::getInstance();
    for (long i = 0; i < acked; ++i) change(gm, rng);
    std::string before = eng::Store::get().dump();
    change(gm, rng);
    return {before, eng::Store::get().dump()};
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a folder holds after its writer was killed.
struct AfterKill {
    std::string failure;  // empty when the folder holds what it must
    std::string found;    // its state, as a dump
    bool inFlightKept = false;
    int unfinishedWrites = 0;
};

// Checks `dir` after the writer that started from `start` (a dump) with the stream of
// `seed` was killed having acknowledged `acked` changes: no copy kept aside, a file that
// parses, and a restart (of this process's store, which holds the folder afterwards) that
// logs no problem and finds exactly the state after `acked` changes or after `acked + 1`.
inline AfterKill checkAfterKill(const std::string& dir, const std::string& start, uint32_t seed, long acked) {
    namespace fs = std::filesystem;
    AfterKill out;
    // A writer killed before it made the folder leaves none: nothing was saved yet.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".tmp") != std::string::npos) ++out.unfinishedWrites;
        if (name.find(".damaged") != std::string::npos) out.failure += " a copy was kept aside: " + name + ";";
    }
    const fs::path file = fs::path(dir) / eng::Store::kFileName;
    if (fs::exists(file)) {
        const eng::Store::Parsed parsed = eng::Store::parse(readFile(file));
        if (!parsed.problem.empty()) out.failure += " the file does not parse (" + parsed.problem + ");";
    }
    const auto [before, after] = expected(start, seed, acked);
    std::string problems;
    eng::log::Sink previous = eng::log::setSink([&](std::string_view tag, std::string_view line) {
        for (const char* bad : {"damaged", "unreadable", "cannot", "another copy"}) {
            if (line.find(bad) != std::string_view::npos) {
                problems += std::string(tag) + ": " + std::string(line) + "\n";
                break;
            }
        }
    });
    eng::Store::get().setDirectory(dir);  // the restart
    eng::log::setSink(previous);
    out.found = eng::Store::get().dump();
    if (!problems.empty()) out.failure += " the restart logged: " + problems;
    if (out.found == after && out.found != before) {
        out.inFlightKept = true;
    } else if (out.found != before) {
        out.failure += " after " + std::to_string(acked) + " acknowledged changes the folder holds\n" + out.found +
                       "expected\n" + before + "or\n" + after;
    }
    return out;
}

}  // namespace change_stream
