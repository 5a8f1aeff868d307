#include "engine/easing.h"

#include <cmath>

namespace eng::ease {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Overshoot of the back curve; the in-out form stretches it so each half overshoots alike.
constexpr float kBackOvershoot = 1.70158f * 1.525f;
// Used when a caller passes no usable period (a zero period would divide by zero).
constexpr float kElasticOutPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.3f * 1.5f;

// Endpoints are exact so an eased action lands precisely on its target; out-of-range and
// NaN inputs are clamped into [0, 1]. Returns true when `t` was an endpoint (or outside).
bool clampEnd(float& t) {
    if (!(t > 0.f)) {  // also catches NaN
        t = 0.f;
        return true;
    }
    if (t >= 1.f) {
        t = 1.f;
        return true;
    }
    return false;
}

float usablePeriod(float period, float fallback) { return (period > 0.f && std::isfinite(period)) ? period : fallback; }

}  // namespace

float linear(float t) {
    clampEnd(t);
    return t;
}

float bounceOut(float t) {
    if (clampEnd(t)) return t;
    // Four parabolas of the same curvature, each touching 1 at its end: a drop and three
    // ever smaller bounces.
    constexpr float k = 7.5625f;
    constexpr float w = 2.75f;
    if (t < 1.f / w) return k * t * t;
    if (t < 2.f / w) {
        t -= 1.5f / w;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / w) {
        t -= 2.25f / w;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / w;
    return k * t * t + 0.984375f;
}

float backInOut(float t) {
    if (clampEnd(t)) return t;
    constexpr float s = kBackOvershoot;
    t *= 2.f;
    if (t < 1.f) return 0.5f * (t * t * ((s + 1.f) * t - s));
    t -= 2.f;
    return 0.5f * (t * t * ((s + 1.f) * t + s) + 2.f);
}

float elasticOut(float t, float period) {
    if (clampEnd(t)) return t;
    const float p = usablePeriod(period, kElasticOutPeriod);
    const float s = p / 4.f;  // phase so the curve leaves 0 rising
    return std::pow(2.f, -10.f * t) * std::sin((t - s) * 2.f * kPi / p) + 1.f;
}

float elasticInOut(float t, float period) {
    if (clampEnd(t)) return t;
    const float p = usablePeriod(period, kElasticInOutPeriod);
    const float s = p / 4.f;
    t = t * 2.f - 1.f;
    if (t < 0.f) return -0.5f * std::pow(2.f, 10.f * t) * std::sin((t - s) * 2.f * kPi / p);
    return 0.5f * std::pow(2.f, -10.f * t) * std::sin((t - s) * 2.f * kPi / p) + 1.f;
}

Curve elasticOutWith(float period) {
    return [period](float t) { return elasticOut(t, period); };
}

Curve elasticInOutWith(float period) {
    return [period](float t) { return elasticInOut(t, period); };
}

}  // namespace eng::ease
