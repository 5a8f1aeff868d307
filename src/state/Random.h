#pragma once
// The game's random numbers come from the standard rand(), reseeded from the clock in
// seconds whenever the main menu or a game scene is built. A fixed seed (--seed N) replaces
// the clock's value at every reseed, so a scripted run is reproducible.
#include <optional>

namespace app {

void setFixedSeed(std::optional<unsigned> seed);
// srand(fixed seed or time(nullptr)).
void reseedFromClock();
// rand() / 2^31: uniform in [0, 1).
double uniform01();

}  // namespace app
