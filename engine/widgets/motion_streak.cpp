/*
 * Draws a fading ribbon behind a moving node. update() ages the stored points, drops those past
 * the fade time and adds the node's position once it is far enough from the last point; draw()
 * turns the points into triangles. points_ runs from oldest to newest, which the trimming relies
 * on.
 */
#include "engine/motion_streak.h"

#include <cmath>

namespace eng {

namespace {
constexpr size_t kMaxPoints = 1024;  // a ribbon fades long before this; bounds a stuck timer
}

MotionStreak::MotionStreak(float fadeTime, float minSegment, float strokeWidth, Color3 color,
                           const std::string& texture)
    : fade_(fadeTime > 0.f ? fadeTime : 0.01f),
      minSeg_(std::max(0.f, minSegment)),
      stroke_(std::max(0.f, strokeWidth)) {
    setTint(color);
    if (!texture.empty()) texture_ = TextureCache::get().load(texture);
    scheduleFrameUpdate();
}

MotionStreak* MotionStreak::create(float fadeTime, float minSegment, float strokeWidth, Color3 color,
                                   const std::string& texture) {
    return new MotionStreak(fadeTime, minSegment, strokeWidth, color, texture);
}

void MotionStreak::reset() { points_.clear(); }

void MotionStreak::update(float dt) {
    if (dt > 0.f) {
        for (Point& p : points_) p.age += dt;
        // Points are appended with age 0 and age together, so the expired ones are all at the
        // front.
        size_t dead = 0;
        while (dead < points_.size() && points_[dead].age >= fade_) ++dead;
        points_.erase(points_.begin(), points_.begin() + long(dead));
    }
    Vec2 head = position();
    // With a minimum segment of 0 each update adds a point, even while the node stands still.
    if (points_.empty() || points_.back().pos.distance(head) >= minSeg_) {
        if (points_.size() >= kMaxPoints) points_.erase(points_.begin());
        points_.push_back({head, 0.f});
    }
}

void MotionStreak::draw(Renderer& r, const Affine&, Color4 color) const {
    // Points are kept in the parent's space; the head is wherever the node is now.
    std::vector<Point> pts = points_;
    if (!pts.empty() && pts.back().pos.distance(position()) > 0.5f) pts.push_back({position(), 0.f});
    if (pts.size() < 2 || stroke_ <= 0.f) return;
    const Affine toWorld = parent() ? parent()->worldTransform() : Affine::identity();
    const float half = stroke_ * 0.5f;
    const size_t n = pts.size();
    // u and v run over the whole picture, which may be a region of a sheet.
    const Rect uv = texture_ ? texture_->uv() : Rect(0, 0, 1, 1);

    // Left and right edge vertices of every point, perpendicular to the local direction.
    std::vector<SDL_Vertex> edge(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // The direction comes from the neighbours on both sides, or from the single one at an end.
        // For (0, 0), (10, 0), (10, 10) the middle point gets the direction (10, 10), which mitres
        // the corner.
        Vec2 a = pts[i == 0 ? 0 : i - 1].pos, b = pts[i + 1 < n ? i + 1 : n - 1].pos;
        Vec2 d = b - a;
        float len = d.length();
        Vec2 normal = len > 1e-6f ? Vec2(-d.y / len, d.x / len) : Vec2(0, 1);
        // At age 0.25 with a fade time of 0.5 this is 0.5, so a colour alpha of 200 becomes 100.
        float alpha = std::clamp(1.f - pts[i].age / fade_, 0.f, 1.f);
        SDL_Color c{color.r, color.g, color.b, uint8_t(float(color.a) * alpha)};
        // n is at least 2 after the check above, so the divisor is not zero.
        const float v = uv.minY() + uv.size.height * float(i) / float(n - 1);
        Vec2 left = toWorld.apply(pts[i].pos + normal * half);
        Vec2 right = toWorld.apply(pts[i].pos - normal * half);
        edge[2 * i] = SDL_Vertex{{left.x, left.y}, c, {uv.minX(), v}};
        edge[2 * i + 1] = SDL_Vertex{{right.x, right.y}, c, {uv.maxX(), v}};
    }
    scratch_.clear();
    // Two triangles for each gap between points: 3 points give 12 vertices.
    scratch_.reserve((n - 1) * 6);
    for (size_t i = 0; i + 1 < n; ++i) {
        const SDL_Vertex &l0 = edge[2 * i], &r0 = edge[2 * i + 1], &l1 = edge[2 * i + 2], &r1 = edge[2 * i + 3];
        scratch_.insert(scratch_.end(), {l0, r0, r1, l0, r1, l1});
    }
    SDL_Texture* tex = texture_ && texture_->sdl() ? texture_->sdl() : nullptr;
    r.drawTriangles(tex, scratch_, blend_);
}

}  // namespace eng
