#pragma once
// A ribbon that follows the position the node is moved to: every frame the position is
// sampled, a new point is kept once it lies `minSegment` units from the last one, and
// points fade out over `fadeTime` seconds. Drawn as one triangle strip of `strokeWidth`
// in the parent's space (the node's own transform only supplies the head position).
//
// Texture coordinates: u runs across the stroke (0 on the left of the direction of
// travel, 1 on the right), v along it from 0 at the tail to 1 at the head.
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace eng {

class MotionStreak : public Node {
public:
    // A missing texture is logged; the ribbon is then drawn in flat colour.
    static MotionStreak* create(float fadeTime, float minSegment, float strokeWidth, Color3 color,
                                const std::string& texture);

    // Forgets every point: the next sample starts a new ribbon.
    void reset();
    size_t pointCount() const { return points_.size(); }
    struct Point {
        Vec2 pos;
        float age = 0.f;
    };
    const std::vector<Point>& points() const { return points_; }
    float fadeTime() const { return fade_; }
    float minSegment() const { return minSeg_; }
    float strokeWidth() const { return stroke_; }
    Texture* texture() const { return texture_.get(); }
    void setBlend(Blend b) { blend_ = b; }

    void update(float dt) override;
    void draw(Renderer& r, const Affine& world, Color4 color) const override;

protected:
    MotionStreak(float fadeTime, float minSegment, float strokeWidth, Color3 color, const std::string& texture);

private:
    std::vector<Point> points_;  // oldest first
    float fade_, minSeg_, stroke_;
    RefPtr<Texture> texture_;
    Blend blend_ = Blend::Normal;
    mutable std::vector<SDL_Vertex> scratch_;
};

}  // namespace eng
