#pragma once
// The seeded stream of saved changes that the kill loop and the two-copy stress make, and
// the states it must leave: what a folder must hold after a number of acknowledged changes.
#include <random>
#include <sstream>
#include <string>
#include <utility>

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

}  // namespace change_stream
