#include "game/ThrowSchedule.h"

#include <algorithm>
#include <cmath>

namespace rules {

int64_t toTicks(float seconds) {
    // About 31 years either way; a NaN counts as no time.
    constexpr double kMost = 1e9;
    const double s = std::isnan(seconds) ? 0.0 : std::clamp(double(seconds), -kMost, kMost);
    return std::llround(s * double(kTicksPerSecond));
}

float toSeconds(int64_t ticks) { return float(double(ticks) / double(kTicksPerSecond)); }

namespace {
// Adds dt to a timer; true (and the timer back at zero) when it reaches `due`, or passes
// it where `strictly`. `gathered` is what the timer held when it fired.
bool gather(float& timer, int64_t dt, int64_t due, bool strictly, int64_t* gathered = nullptr) {
    const int64_t t = toTicks(timer) + dt;
    if (strictly ? t > due : t >= due) {
        if (gathered) *gathered = t;
        timer = 0.f;
        return true;
    }
    timer = toSeconds(t);
    return false;
}
}  // namespace

ThrowIntervals intervalsFor(ThrowMode mode, float chapterInterval) {
    switch (mode) {
        case ThrowMode::Rush:
            return {kRushFruitInterval, kNoThrows};
        case ThrowMode::Stopped:
            return {kNoThrows, kNoThrows};
        case ThrowMode::Normal:
            break;
    }
    return {chapterInterval, 1.0f};
}

FrameFires stepFrame(FrameTimers& t, float dt, const ThrowIntervals& intervals) {
    FrameFires fires;
    const int64_t d = toTicks(dt);
    fires.comboCheck = gather(t.comboTimer, d, kTicksPerSecond, false);
    fires.fruitThrow = gather(t.fruitTimer, d, toTicks(intervals.fruitInterval), false);
    fires.bombThrow = gather(t.bombTimer, d, 4 * toTicks(intervals.bombIntervalBase), true);
    int64_t clock = 0;
    if (gather(t.clockTimer, d, kTicksPerSecond, false, &clock)) fires.clockStep = toSeconds(clock);
    return fires;
}

}  // namespace rules
