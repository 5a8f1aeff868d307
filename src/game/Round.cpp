/*
 * Computes score, points, clock text, goal progress and combo pictures from plain values, leaving
 * display to the caller.
 */
#include "game/Round.h"

#include <algorithm>
#include <cstdint>

#include "game/ThrowSchedule.h"

namespace rules {

int addScore(int score, int delta) {
    // Summed in 64 bits, since an int could overflow before the clamp.
    const long long sum = (long long)score + delta;
    return int(std::clamp<long long>(sum, 0, INT32_MAX));
}

int fruitPoints(int kind, int scoreFactor, int equipId) {
    // Truncated last: kind 3 with factor 2 gives 9.6, so 9.
    if (equipId == 1) return int((kind + 1) * 1.2 * scoreFactor);
    return (kind + 1) * scoreFactor;
}

ClockFace clockFace(float remaining) {
    const int64_t ticks = toTicks(remaining);
    if (ticks <= 0) return {true, false, "00:00"};
    const int64_t s = ticks / kTicksPerSecond;
    // Under ten seconds s has one digit, hence the extra 0: 9.5 s reads "00:09".
    if (ticks < toTicks(kWarningSeconds)) return {false, true, "00:0" + std::to_string(s)};
    return {false, false, "00:" + std::to_string(s)};
}

float addTime(float remaining, float delta) { return toSeconds(toTicks(remaining) + toTicks(delta)); }

unsigned advanceGoals(const std::array<int, 3>& kinds, int count, int kind, std::array<int, 3>& progress) {
    unsigned advanced = 0;
    for (int i = 0; i < count && i < 3; ++i) {
        if (kinds[i] != kind) continue;
        ++progress[i];
        advanced |= 1u << i;
    }
    return advanced;
}

int comboFrameIndex(int count) {
    if (count < 5) return -1;
    // 12 fruits give index 1; 73 are capped to 9.
    return std::min(count / 5, 10) - 1;
}

}  // namespace rules
