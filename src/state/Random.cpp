/*
 * Seeds and scales the C library's shared rand() sequence; a seed set here waits for the next
 * reseed.
 */
#include "state/Random.h"

#include <cstdlib>
#include <ctime>

namespace app {
namespace {
std::optional<unsigned> fixedSeed;
}

void setFixedSeed(std::optional<unsigned> seed) { fixedSeed = seed; }

void reseedFromClock() { std::srand(fixedSeed ? *fixedSeed : unsigned(std::time(nullptr))); }

double uniform01() { return double(std::rand()) / 2147483648.0; }

}  // namespace app
