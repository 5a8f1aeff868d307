#include "game/ThrowSchedule.h"

namespace rules {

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
    t.comboTimer += dt;
    if (t.comboTimer >= 1.0f) {
        fires.comboCheck = true;
        t.comboTimer = 0.f;
    }
    t.fruitTimer += dt;
    if (t.fruitTimer >= intervals.fruitInterval) {
        fires.fruitThrow = true;
        t.fruitTimer = 0.f;
    }
    t.bombTimer += dt;
    if (t.bombTimer > 4.f * intervals.bombIntervalBase) {
        fires.bombThrow = true;
        t.bombTimer = 0.f;
    }
    t.clockTimer += dt;
    if (t.clockTimer >= 1.0f) {
        fires.clockStep = t.clockTimer;
        t.clockTimer = 0.f;
    }
    return fires;
}

}  // namespace rules
