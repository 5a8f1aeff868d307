#include "engine/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/sprite.h"

namespace eng {
namespace {
std::vector<SpriteFrame*> withoutNulls(std::vector<SpriteFrame*> frames) {
    frames.erase(std::remove(frames.begin(), frames.end(), nullptr), frames.end());
    return frames;
}
}  // namespace

Animate::Animate(std::vector<SpriteFrame*> frames, float delayPerFrame) : TimedAction(0.f) {
    frames = withoutNulls(std::move(frames));
    frames_.assign(frames.begin(), frames.end());
    duration_ = float(frames_.size()) * (std::isfinite(delayPerFrame) ? std::max(0.f, delayPerFrame) : 0.f);
}

void Animate::start(Node* target) {
    TimedAction::start(target);
    shown_ = size_t(-1);
    show(0);
}

void Animate::update(float t) {
    if (frames_.empty()) return;
    // Frame k covers [k, k + 1) / n of the run; the end (t = 1) shows the last one. The small
    // allowance lets sixty steps of 1/60 s reach a frame boundary on the step they should.
    size_t n = frames_.size();
    size_t k = std::min(n - 1, size_t(std::max(0.f, t) * float(n) + 1e-4f));
    show(k);
}

void Animate::show(size_t index) {
    if (index >= frames_.size() || index == shown_) return;
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite) return;
    shown_ = index;
    sprite->setFrame(frames_[index].get());
}

namespace act {
TimedAction* animate(const std::vector<SpriteFrame*>& frames, float delayPerFrame) {
    return new Animate(frames, delayPerFrame);
}
}  // namespace act

}  // namespace eng
