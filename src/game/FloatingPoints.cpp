#include "game/FloatingPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace floatpoints {

float easeOut(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return 1.f - (1.f - t) * (1.f - t);
}

float risen(float age) { return kRise * easeOut(age / kSeconds); }

namespace {
// Labels that only touch do not overlap; this keeps rounding from calling them overlapping.
constexpr float kSlack = 0.01f;

// How far apart the centres of two labels side by side and one above the other stand.
float apartX(eng::Size a, eng::Size b) { return (a.width + b.width) / 2 + kGapX; }
float apartY(eng::Size a, eng::Size b) { return (a.height + b.height) / 2 + kGapY; }

// Does a label of `size` born now at `p` overlap `other` at any time while both are shown?
bool collides(eng::Vec2 p, eng::Size size, const Shown& other) {
    if (std::abs(p.x - other.at.x) >= apartX(size, other.size) - kSlack) return false;
    const float reach = apartY(size, other.size) - kSlack;
    // The new label's height above the other one: now, and when the other one goes. The
    // rise slows down, so the newer label gains on the older one all along: the height only
    // grows from the first value to the second.
    const float left = kSeconds - other.age;
    const float now = p.y - other.at.y;
    const float last = now + risen(left) - (risen(other.age + left) - risen(other.age));
    return now < reach && last > -reach;
}
}  // namespace

eng::Vec2 place(eng::Vec2 at, eng::Size size, const std::vector<Shown>& shown, float screenWidth) {
    std::vector<const Shown*> crowd;
    for (const Shown& s : shown) {
        if (s.age < kCrowdSeconds) crowd.push_back(&s);
    }
    auto isFree = [&](eng::Vec2 p) {
        return std::none_of(crowd.begin(), crowd.end(), [&](const Shown* s) { return collides(p, size, *s); });
    };
    if (isFree(at)) return at;

    // Above the topmost label is always free, so a place is always found.
    eng::Vec2 best = at;
    float bestDistance = std::numeric_limits<float>::infinity();
    auto consider = [&](eng::Vec2 p) {
        const float dx = p.x - at.x, dy = p.y - at.y;
        const float distance = dx * dx + dy * dy;
        if (distance < bestDistance && isFree(p)) {
            best = p;
            bestDistance = distance;
        }
    };
    const float half = size.width / 2;
    for (const Shown* s : crowd) {
        consider({at.x, s->at.y + apartY(size, s->size)});
        const float apart = apartX(size, s->size);
        for (float x : {s->at.x + apart, s->at.x - apart}) {
            if (x - half >= 0.f && x + half <= screenWidth) consider({x, at.y});
        }
    }
    return best;
}

}  // namespace floatpoints
