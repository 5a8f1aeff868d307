#pragma once
// Actions: changes of a node over time.
//
// An action is stepped with the frame time and consumes what it needs; step() returns the
// time it did not use, so a sequence hands the overshoot of one action to the next within
// the same step and chains run without drift. An action of d seconds ends on the step at
// which d seconds have been gathered (within a microsecond, so that sixty steps of 1/60 s
// end a one-second action). A zero duration finishes on its first step, using no time.
//
// Actions are created by the functions of namespace act and adopted by the node that runs
// them (or by the composite that holds them).
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/easing.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    // (Re)starts the action on the target (non-owning; valid while the target runs it).
    virtual void start(Node* target);
    // Advances by dt seconds; returns the unused part of dt (0 while still running).
    virtual float step(float dt) = 0;
    // Detaches from the target; a stopped action does nothing more.
    virtual void stop();
    virtual float duration() const = 0;  // infinity for endless actions
    bool done() const { return done_; }
    Node* target() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    bool done_ = false;
    int tag_ = -1;
};

// An action with a fixed duration that maps progress t in [0, 1] onto its target.
class TimedAction : public Action {
public:
    explicit TimedAction(float duration);
    void start(Node* target) override;
    float step(float dt) override;
    float duration() const override { return duration_; }
    // Applies progress t (0 at the start, 1 at the end). Called with 1 exactly once, last.
    virtual void update(float t) = 0;

protected:
    float duration_;
    double elapsed_ = 0.0;
};

namespace act {

TimedAction* moveTo(float seconds, Vec2 to);
TimedAction* moveBy(float seconds, Vec2 delta);
// Cubic Bezier from the position at start through two control points to `end`.
TimedAction* bezierTo(float seconds, Vec2 control1, Vec2 control2, Vec2 end);
TimedAction* scaleTo(float seconds, float scale);
TimedAction* scaleTo(float seconds, float sx, float sy);
TimedAction* rotateBy(float seconds, float degrees);
TimedAction* fadeIn(float seconds);
TimedAction* fadeOut(float seconds);
TimedAction* fadeTo(float seconds, uint8_t opacity);
TimedAction* delay(float seconds);
// Zero-duration action that runs fn once. The target may be removed from inside fn.
TimedAction* call(std::function<void()> fn);
TimedAction* show();
TimedAction* hide();
// The inner action with its progress remapped by an easing curve.
TimedAction* ease(TimedAction* inner, ease::Curve curve);
// Runs the actions one after the other.
Action* sequence(std::initializer_list<Action*> actions);
Action* sequence(const std::vector<Action*>& actions);
// Runs the actions together; done when the longest is.
Action* spawn(std::initializer_list<Action*> actions);
// Restarts the inner action every time it ends, forever.
Action* repeatForever(Action* inner);

}  // namespace act
}  // namespace eng
