#include "engine/action.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/node.h"

namespace eng {
namespace {

// An action ends once its duration has been gathered to within this much, so that sixty
// float steps of 1/60 s end a one-second action on the sixtieth step, whichever way the
// rounding goes.
constexpr double kEndTolerance = 1e-6;

// Negative or NaN frame times would run actions backwards or poison every value they touch.
float usableStep(float dt) { return dt > 0.f ? dt : 0.f; }

// Exact at both ends (a at t = 0, b at t = 1), so an action lands precisely on its target.
float lerp(float a, float b, float t) { return a * (1.f - t) + b * t; }
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

// ---------------------------------------------------------------- timed actions

class MoveTo : public TimedAction {
public:
    MoveTo(float seconds, Vec2 to) : TimedAction(seconds), to_(to) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (target_) from_ = target_->position();
    }
    void update(float t) override {
        if (target_) target_->setPosition(lerp(from_, to_, t));
    }

private:
    Vec2 from_, to_;
};

class MoveBy : public TimedAction {
public:
    MoveBy(float seconds, Vec2 delta) : TimedAction(seconds), delta_(delta) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (!target_) return;
        from_ = target_->position();
        to_ = from_ + delta_;
    }
    void update(float t) override {
        if (target_) target_->setPosition(lerp(from_, to_, t));
    }

private:
    Vec2 delta_, from_, to_;
};

class BezierTo : public TimedAction {
public:
    BezierTo(float seconds, Vec2 c1, Vec2 c2, Vec2 end) : TimedAction(seconds), c1_(c1), c2_(c2), end_(end) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (target_) from_ = target_->position();
    }
    void update(float t) override {
        if (!target_) return;
        // Bernstein form: the weights are exactly (1, 0, 0, 0) at t = 0 and (0, 0, 0, 1) at 1.
        const float u = 1.f - t;
        const float w0 = u * u * u, w1 = 3.f * u * u * t, w2 = 3.f * u * t * t, w3 = t * t * t;
        target_->setPosition({w0 * from_.x + w1 * c1_.x + w2 * c2_.x + w3 * end_.x,
                              w0 * from_.y + w1 * c1_.y + w2 * c2_.y + w3 * end_.y});
    }

private:
    Vec2 c1_, c2_, end_, from_;
};

class ScaleTo : public TimedAction {
public:
    ScaleTo(float seconds, float sx, float sy) : TimedAction(seconds), toX_(sx), toY_(sy) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (!target_) return;
        fromX_ = target_->scaleX();
        fromY_ = target_->scaleY();
    }
    void update(float t) override {
        if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
    }

private:
    float toX_, toY_, fromX_ = 1.f, fromY_ = 1.f;
};

class RotateBy : public TimedAction {
public:
    RotateBy(float seconds, float degrees) : TimedAction(seconds), degrees_(degrees) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (target_) from_ = target_->rotation();
    }
    void update(float t) override {
        if (target_) target_->setRotation(lerp(from_, from_ + degrees_, t));
    }

private:
    float degrees_, from_ = 0.f;
};

class FadeTo : public TimedAction {
public:
    FadeTo(float seconds, uint8_t to) : TimedAction(seconds), to_(to) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (target_) from_ = target_->opacity();
    }
    void update(float t) override {
        if (!target_) return;
        // An overshooting easing may leave [0, 255]: clamp rather than wrap around.
        const float v = std::clamp(lerp(float(from_), float(to_), t), 0.f, 255.f);
        target_->setOpacity(uint8_t(std::lround(v)));
    }

private:
    uint8_t to_, from_ = 255;
};

class Delay : public TimedAction {
public:
    explicit Delay(float seconds) : TimedAction(seconds) {}
    void update(float) override {}
};

class Call : public TimedAction {
public:
    explicit Call(std::function<void()> fn) : TimedAction(0.f), fn_(std::move(fn)) {}
    void update(float t) override {
        // Whoever steps this holds a reference to it, so fn_ outlives the call even when the
        // function removes the target and with it the action.
        if (t >= 1.f && fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

class SetVisible : public TimedAction {
public:
    explicit SetVisible(bool visible) : TimedAction(0.f), visible_(visible) {}
    void update(float t) override {
        if (t >= 1.f && target_) target_->setVisible(visible_);
    }

private:
    bool visible_;
};

class Ease : public TimedAction {
public:
    Ease(TimedAction* inner, ease::Curve curve)
        : TimedAction(inner ? inner->duration() : 0.f), inner_(inner), curve_(std::move(curve)) {}
    void start(Node* target) override {
        TimedAction::start(target);
        if (inner_) inner_->start(target);
    }
    void stop() override {
        TimedAction::stop();
        if (inner_) inner_->stop();
    }
    void update(float t) override {
        if (!inner_) return;
        // The last update is exactly 1 whatever the curve returns, so the inner action ends
        // on its target.
        inner_->update(t >= 1.f ? 1.f : curve_ ? curve_(t) : t);
    }

private:
    RefPtr<TimedAction> inner_;
    ease::Curve curve_;
};

// ---------------------------------------------------------------- composites
//
// A callback run by a member (a call action) may stop the composite (its target removed
// with clean-up, stopAllActions) or even restart it. Every start and stop bumps `run_`;
// after stepping a member the composite compares it and returns at once when it changed,
// touching neither its members' state nor the target again.

class Sequence : public Action {
public:
    explicit Sequence(const std::vector<Action*>& actions) {
        for (Action* a : actions) {
            if (a) actions_.emplace_back(a);
        }
    }
    void start(Node* target) override {
        Action::start(target);
        ++run_;
        index_ = 0;
        if (!actions_.empty()) actions_[0]->start(target);
    }
    void stop() override {
        Action::stop();
        ++run_;
        for (auto& a : actions_) a->stop();
    }
    float duration() const override {
        float d = 0.f;
        for (auto& a : actions_) d += a->duration();
        return d;
    }
    float step(float dt) override {
        if (done_) return dt;
        const unsigned run = run_;
        float left = usableStep(dt);
        // The time a member leaves over goes to the next one within this step, so chains of
        // instant actions run together and nothing drifts.
        while (index_ < actions_.size()) {
            Action* a = actions_[index_].get();
            left = a->step(left);
            if (run != run_) return 0.f;
            if (!a->done()) return 0.f;
            if (++index_ < actions_.size()) actions_[index_]->start(target_);
        }
        done_ = true;
        return left;
    }

private:
    std::vector<RefPtr<Action>> actions_;
    size_t index_ = 0;
    unsigned run_ = 0;
};

class Spawn : public Action {
public:
    explicit Spawn(std::initializer_list<Action*> actions) {
        for (Action* a : actions) {
            if (a) actions_.emplace_back(a);
        }
    }
    void start(Node* target) override {
        Action::start(target);
        ++run_;
        for (auto& a : actions_) a->start(target);
    }
    void stop() override {
        Action::stop();
        ++run_;
        for (auto& a : actions_) a->stop();
    }
    float duration() const override {
        float d = 0.f;
        for (auto& a : actions_) d = std::max(d, a->duration());
        return d;
    }
    float step(float dt) override {
        if (done_) return dt;
        const unsigned run = run_;
        dt = usableStep(dt);
        bool allDone = true;
        // Members that end on this step: the longest of them leaves the least time over.
        float left = dt;
        for (auto& a : actions_) {
            if (a->done()) continue;  // ended on an earlier step
            const float l = a->step(dt);
            if (run != run_) return 0.f;
            if (a->done()) {
                left = std::min(left, l);
            } else {
                allDone = false;
            }
        }
        if (!allDone) return 0.f;
        done_ = true;
        return left;
    }

private:
    std::vector<RefPtr<Action>> actions_;
    unsigned run_ = 0;
};

class RepeatForever : public Action {
public:
    static constexpr int kMaxCyclesPerStep = 1000;

    explicit RepeatForever(Action* inner) : inner_(inner) {}
    void start(Node* target) override {
        Action::start(target);
        ++run_;
        if (inner_) inner_->start(target);
    }
    void stop() override {
        Action::stop();
        ++run_;
        if (inner_) inner_->stop();
    }
    float duration() const override { return inner_ ? std::numeric_limits<float>::infinity() : 0.f; }
    float step(float dt) override {
        if (done_) return dt;
        if (!inner_) {  // nothing to repeat: ends at once
            done_ = true;
            return dt;
        }
        const unsigned run = run_;
        float left = usableStep(dt);
        int cycles = 0;
        for (;;) {
            const float before = left;
            left = inner_->step(left);
            if (run != run_) return 0.f;
            if (!inner_->done()) return 0.f;
            // The cycle ended: the next one starts at once and gets what this one left over.
            inner_->start(target_);
            // A cycle that used (next to) no time would repeat endlessly within this step, as
            // would any cycle under an infinite step (the difference is NaN then): one such
            // cycle per step. The cap keeps a huge step over a tiny cycle from freezing the
            // frame; the time beyond it is dropped.
            if (!(before - left >= float(kEndTolerance))) return 0.f;
            if (++cycles >= kMaxCyclesPerStep) return 0.f;
        }
    }

private:
    RefPtr<Action> inner_;
    unsigned run_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- Action, TimedAction

void Action::start(Node* target) {
    target_ = target;
    done_ = false;
}

void Action::stop() {
    target_ = nullptr;
    done_ = true;
}

TimedAction::TimedAction(float duration) : duration_(duration > 0.f ? duration : 0.f) {}

void TimedAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
}

float TimedAction::step(float dt) {
    if (done_) return dt;
    dt = usableStep(dt);
    const double remaining = double(duration_) - elapsed_;
    if (double(dt) + kEndTolerance >= remaining) {
        // Marked done before the last update: that update may run a callback that removes
        // the target, and nothing here touches anything afterwards.
        elapsed_ = duration_;
        done_ = true;
        const float left = duration_ > 0.f ? float(std::max(0.0, double(dt) - remaining)) : dt;
        update(1.f);
        return left;
    }
    elapsed_ += dt;
    update(float(elapsed_ / duration_));
    return 0.f;
}

// ---------------------------------------------------------------- factories

namespace act {

TimedAction* moveTo(float seconds, Vec2 to) { return new MoveTo(seconds, to); }
TimedAction* moveBy(float seconds, Vec2 delta) { return new MoveBy(seconds, delta); }
TimedAction* bezierTo(float seconds, Vec2 control1, Vec2 control2, Vec2 end) {
    return new BezierTo(seconds, control1, control2, end);
}
TimedAction* scaleTo(float seconds, float scale) { return new ScaleTo(seconds, scale, scale); }
TimedAction* scaleTo(float seconds, float sx, float sy) { return new ScaleTo(seconds, sx, sy); }
TimedAction* rotateBy(float seconds, float degrees) { return new RotateBy(seconds, degrees); }
TimedAction* fadeIn(float seconds) { return new FadeTo(seconds, 255); }
TimedAction* fadeOut(float seconds) { return new FadeTo(seconds, 0); }
TimedAction* fadeTo(float seconds, uint8_t opacity) { return new FadeTo(seconds, opacity); }
TimedAction* delay(float seconds) { return new Delay(seconds); }
TimedAction* call(std::function<void()> fn) { return new Call(std::move(fn)); }
TimedAction* show() { return new SetVisible(true); }
TimedAction* hide() { return new SetVisible(false); }
TimedAction* ease(TimedAction* inner, ease::Curve curve) { return new Ease(inner, std::move(curve)); }

Action* sequence(std::initializer_list<Action*> actions) { return new Sequence(std::vector<Action*>(actions)); }
Action* sequence(const std::vector<Action*>& actions) { return new Sequence(actions); }
Action* spawn(std::initializer_list<Action*> actions) { return new Spawn(actions); }
Action* repeatForever(Action* inner) { return new RepeatForever(inner); }

}  // namespace act
}  // namespace eng
