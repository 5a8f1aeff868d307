#pragma once
// Where the floating "+N" of a cut goes. Several fruits cut in one stroke, or close together,
// would put their points on top of each other ("+1", "+4", "+3" read "+143"), so a new label
// moves to the nearest place beside or above the labels still on show where it overlaps none
// of them for as long as both are shown. Every label follows the same rise, so where two will
// be is known when the second is born: the newer one rises faster at first (the rise slows
// down), and a place just beneath an older label is taken only if the newer one never
// catches it up.
#include <vector>

#include "engine/math.h"

namespace floatpoints {

// How far a label rises, in how long, and the fade at the end of that time.
constexpr float kRise = 60.f, kSeconds = 0.8f, kFade = 0.3f;
// Labels keep others away while they are fully shown; fading ones are passed over.
constexpr float kCrowdSeconds = kSeconds - kFade;
// The space kept between two labels side by side and one above the other: the glyphs fill
// their cells, and "+5+8" would read as one.
constexpr float kGapX = 12.f, kGapY = 4.f;

// The rise's easing: fast at first, slowing to a stop (progress 0 to 1).
float easeOut(float t);
// Height risen `age` seconds after birth (kRise from kSeconds on).
float risen(float age);

// A label on show: its centre and size now, and its age.
struct Shown {
    eng::Vec2 at;
    eng::Size size;
    float age = 0.f;
};

// The birth place of a label of `size` for points won at `at`: `at` itself when that
// comes within the gaps of none of `shown` over their common time, else the nearest free place directly
// above one of them (same x as `at`) or beside one (same y), beside only where the label
// stays within [0, screenWidth]. Labels older than kCrowdSeconds are passed over.
eng::Vec2 place(eng::Vec2 at, eng::Size size, const std::vector<Shown>& shown, float screenWidth);

}  // namespace floatpoints
