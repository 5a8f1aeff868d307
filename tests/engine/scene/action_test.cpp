#include "engine/action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/easing.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace {

using eng::Action;
using eng::Node;
using eng::RefPtr;
using eng::TimedAction;
using eng::Vec2;
namespace act = eng::act;

constexpr float kFrame = 1.f / 60.f;

// Records every progress value it is given, as a frame animation would see them.
class ProgressRecorder : public TimedAction {
public:
    explicit ProgressRecorder(float seconds) : TimedAction(seconds) {}
    void update(float t) override { seen.push_back(t); }
    std::vector<float> seen;
};

// Tells when it is destroyed, to show a removal really freed the node.
class Probe : public Node {
public:
    static Probe* create(bool* destroyed) {
        auto* p = new Probe();
        p->destroyed_ = destroyed;
        return p;
    }

protected:
    ~Probe() override { *destroyed_ = true; }

private:
    bool* destroyed_ = nullptr;
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Director::get().reset(); }
    void TearDown() override { eng::Director::get().reset(); }

    // Starts the action on `node` (which adopts it) and steps it directly.
    RefPtr<Action> begin(Action* a) {
        RefPtr<Action> held(a);
        held->start(node.get());
        return held;
    }

    RefPtr<Node> node{Node::create()};
    std::vector<std::string> calls;
    Action* record(std::string name) {
        return act::call([this, name] { calls.push_back(name); });
    }
};

TEST_F(ActionTest, EndsOnTheStepThatGathersItsDuration) {
    struct Case {
        float seconds;
        float dt;
        int steps;  // the step on which it must end
    };
    const Case cases[] = {{1.f, kFrame, 60},     {2.5f, kFrame, 150}, {0.1f, kFrame, 6},
                          {1.f, 1.f / 30.f, 30}, {0.3f, 0.1f, 3},     {1.f, 0.4f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.dt);
        RefPtr<ProgressRecorder> rec(new ProgressRecorder(c.seconds));
        rec->start(node.get());
        int endedOn = 0;
        float leftover = -1.f;
        for (int i = 1; i <= c.steps + 5 && !endedOn; ++i) {
            float left = rec->step(c.dt);
            if (rec->done()) {
                endedOn = i;
                leftover = left;
            } else {
                EXPECT_EQ(left, 0.f);
            }
        }
        EXPECT_EQ(endedOn, c.steps);
        EXPECT_NEAR(leftover, c.steps * c.dt - c.seconds, 1e-5f);
        // Progress rises, stays below 1 until the end, and 1 comes exactly once, last.
        ASSERT_EQ(rec->seen.size(), size_t(c.steps));
        for (size_t i = 0; i + 1 < rec->seen.size(); ++i) {
            EXPECT_LT(rec->seen[i], 1.f);
            if (i > 0) {
                EXPECT_GT(rec->seen[i], rec->seen[i - 1]);
            }
        }
        EXPECT_EQ(rec->seen.back(), 1.f);
        // Done means done: further steps hand back all their time and update nothing.
        EXPECT_EQ(rec->step(0.5f), 0.5f);
        EXPECT_EQ(rec->seen.size(), size_t(c.steps));
    }
}

TEST_F(ActionTest, TimingThroughTheRunningScene) {
    auto* scene = eng::Scene::create();
    eng::Director::get().runScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    n->run(act::moveBy(1.f, {60.f, 0.f}));
    int fired = 0;
    n->run(act::sequence({act::delay(1.f), act::call([&] { ++fired; })}));
    for (int i = 1; i <= 59; ++i) eng::Director::get().step(kFrame);
    EXPECT_LT(n->positionX(), 60.f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(n->runningActionCount(), 2u);
    eng::Director::get().step(kFrame);
    EXPECT_EQ(n->positionX(), 60.f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n->runningActionCount(), 0u);
    eng::Director::get().step(kFrame);
    EXPECT_EQ(fired, 1);
}

TEST_F(ActionTest, PropertyActionsGoFromTheStartValuesToTheirTargets) {
    struct Case {
        const char* name;
        std::function<void(Node&)> setup;
        Action* action;  // one second long
        std::function<void(const Node&)> atHalf, atEnd;
    };
    auto pos = [](Vec2 expected) {
        return [expected](const Node& n) {
            EXPECT_NEAR(n.positionX(), expected.x, 1e-4f);
            EXPECT_NEAR(n.positionY(), expected.y, 1e-4f);
        };
    };
    auto opacity = [](int expected) { return [expected](const Node& n) { EXPECT_EQ(n.opacity(), expected); }; };
    Case cases[] = {
        {"moveTo", [](Node& n) { n.setPosition(10, 20); }, act::moveTo(1.f, {110, 220}), pos({60, 120}),
         pos({110, 220})},
        {"moveBy", [](Node& n) { n.setPosition(10, 20); }, act::moveBy(1.f, {-50, 30}), pos({-15, 35}), pos({-40, 50})},
        {"scaleTo", [](Node& n) { n.setScale(1.f, 2.f); }, act::scaleTo(1.f, 3.f, 4.f),
         [](const Node& n) {
             EXPECT_FLOAT_EQ(n.scaleX(), 2.f);
             EXPECT_FLOAT_EQ(n.scaleY(), 3.f);
         },
         [](const Node& n) {
             EXPECT_EQ(n.scaleX(), 3.f);
             EXPECT_EQ(n.scaleY(), 4.f);
         }},
        {"scaleTo uniform", [](Node& n) { n.setScale(0.f); }, act::scaleTo(1.f, 1.2f),
         [](const Node& n) {
             EXPECT_FLOAT_EQ(n.scaleX(), 0.6f);
             EXPECT_FLOAT_EQ(n.scaleY(), 0.6f);
         },
         [](const Node& n) {
             EXPECT_EQ(n.scaleX(), 1.2f);
             EXPECT_EQ(n.scaleY(), 1.2f);
         }},
        {"rotateBy", [](Node& n) { n.setRotation(30.f); }, act::rotateBy(1.f, -90.f),
         [](const Node& n) { EXPECT_FLOAT_EQ(n.rotation(), -15.f); },
         [](const Node& n) { EXPECT_EQ(n.rotation(), -60.f); }},
        {"fadeOut", [](Node& n) { n.setOpacity(200); }, act::fadeOut(1.f), opacity(100), opacity(0)},
        {"fadeIn", [](Node& n) { n.setOpacity(55); }, act::fadeIn(1.f), opacity(155), opacity(255)},
        {"fadeTo", [](Node& n) { n.setOpacity(0); }, act::fadeTo(1.f, 100), opacity(50), opacity(100)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> n(Node::create());
        RefPtr<Action> a(c.action);
        // Start values are read when the action starts, not when it is made.
        c.setup(*n);
        a->start(n.get());
        a->step(0.5f);
        c.atHalf(*n);
        a->step(0.5f);
        EXPECT_TRUE(a->done());
        c.atEnd(*n);
    }
}

TEST_F(ActionTest, BezierFollowsTheCubicThroughItsControlPoints) {
    node->setPosition(0, 0);
    auto a = begin(act::bezierTo(1.f, {0, 80}, {40, 80}, {80, 0}));
    // B(t) = (1-t)^3 P0 + 3(1-t)^2 t C1 + 3(1-t) t^2 C2 + t^3 P3; at 1/4 the first control
    // point weighs three times the second, so swapping them would show.
    const Vec2 expected[] = {{0, 0}, {6.875f, 45.f}, {25.f, 60.f}, {80, 0}};
    const float steps[] = {0.f, 0.25f, 0.25f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        a->step(steps[i]);
        EXPECT_NEAR(node->positionX(), expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(node->positionY(), expected[i].y, 1e-4f) << i;
    }
    EXPECT_TRUE(a->done());
    EXPECT_EQ(node->position(), Vec2(80, 0));
}

TEST_F(ActionTest, ShowAndHideAreInstant) {
    auto hide = begin(act::hide());
    EXPECT_EQ(hide->step(0.1f), 0.1f);
    EXPECT_FALSE(node->visible());
    auto show = begin(act::show());
    EXPECT_EQ(show->step(0.f), 0.f);
    EXPECT_TRUE(show->done());
    EXPECT_TRUE(node->visible());
}

TEST_F(ActionTest, ZeroAndNegativeDurationsEndAtOnceUsingNoTime) {
    node->setPosition(5, 5);
    node->setOpacity(255);
    Action* actions[] = {
        act::moveTo(0.f, {100, 100}),
        act::moveBy(-1.f, {10, 0}),
        act::bezierTo(0.f, {0, 0}, {0, 0}, {7, 7}),
        act::scaleTo(0.f, 2.f),
        act::rotateBy(0.f, 45.f),
        act::fadeOut(0.f),
        act::delay(0.f),
        act::delay(-3.f),
        act::sequence(std::vector<Action*>{}),
        act::spawn({}),
        act::ease(act::moveBy(0.f, {1, 1}), eng::ease::bounceOut),
    };
    for (Action* raw : actions) {
        auto a = begin(raw);
        EXPECT_EQ(a->duration(), 0.f);
        EXPECT_EQ(a->step(0.25f), 0.25f);
        EXPECT_TRUE(a->done());
    }
    // Each applied its end state.
    EXPECT_EQ(node->position(), Vec2(8, 8));
    EXPECT_EQ(node->scaleX(), 2.f);
    EXPECT_EQ(node->rotation(), 45.f);
    EXPECT_EQ(node->opacity(), 0);
}

TEST_F(ActionTest, BadFrameTimesMoveNothing) {
    node->setPosition(10, 0);
    auto a = begin(act::moveBy(1.f, {100, 0}));
    a->step(-0.5f);
    a->step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(node->positionX(), 10.f);
    EXPECT_FALSE(a->done());
    a->step(0.5f);
    EXPECT_FLOAT_EQ(node->positionX(), 60.f);
}

TEST_F(ActionTest, SequenceHandsItsLeftoverOnWithinTheStep) {
    // The delay uses a quarter of the step; the move gets the rest: half of its 0.5 s.
    node->setPosition(0, 0);
    auto a = begin(act::sequence({act::delay(0.25f), act::moveBy(0.5f, {100, 0})}));
    EXPECT_EQ(a->step(0.5f), 0.f);
    EXPECT_FLOAT_EQ(node->positionX(), 50.f);
    // Ending hands back what the last member left over.
    EXPECT_FLOAT_EQ(a->step(0.5f), 0.25f);
    EXPECT_TRUE(a->done());
    EXPECT_EQ(node->positionX(), 100.f);

    // A spawn ends with its longest member and passes on that member's leftover.
    node->setPosition(0, 0);
    auto b = begin(act::sequence(
        {act::spawn({act::delay(0.25f), act::delay(0.5f), act::delay(0.125f)}), act::moveBy(1.f, {100, 0})}));
    b->step(0.375f);
    EXPECT_EQ(node->positionX(), 0.f);
    b->step(0.375f);
    EXPECT_FLOAT_EQ(node->positionX(), 25.f);

    // A chain of instant actions runs in one step and hands back all of it.
    auto c = begin(act::sequence({record("a"), act::hide(), record("b"), act::delay(0.f), record("c")}));
    EXPECT_EQ(c->step(kFrame), kFrame);
    EXPECT_TRUE(c->done());
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(node->visible());
}

TEST_F(ActionTest, LaterMembersStartFromWhereEarlierOnesLeftTheNode) {
    node->setPosition(0, 0);
    auto a = begin(act::sequence({act::moveTo(0.5f, {100, 0}), act::moveBy(0.5f, {0, 50}),
                                  act::call([this] { node->setPosition(0, 0); }), act::moveBy(0.5f, {10, 0})}));
    a->step(0.75f);
    EXPECT_FLOAT_EQ(node->positionX(), 100.f);
    EXPECT_FLOAT_EQ(node->positionY(), 25.f);
    a->step(0.75f);
    EXPECT_EQ(node->position(), Vec2(10, 0));
}

TEST_F(ActionTest, DurationsOfComposites) {
    RefPtr<Action> seq(
        act::sequence({act::delay(0.5f), act::spawn({act::delay(0.25f), act::moveBy(1.f, {})}), act::call([] {})}));
    EXPECT_FLOAT_EQ(seq->duration(), 1.5f);
    RefPtr<Action> eased(act::ease(act::moveTo(0.7f, {}), eng::ease::bounceOut));
    EXPECT_FLOAT_EQ(eased->duration(), 0.7f);
    RefPtr<Action> forever(act::repeatForever(act::delay(1.f)));
    EXPECT_EQ(forever->duration(), std::numeric_limits<float>::infinity());
}

TEST_F(ActionTest, EaseRemapsProgressAndLandsOnTheTarget) {
    node->setPosition(0, 0);
    auto bounce = begin(act::ease(act::moveTo(1.f, {100, 0}), eng::ease::bounceOut));
    bounce->step(0.5f);
    EXPECT_NEAR(node->positionX(), 76.5625f, 1e-3f);
    bounce->step(0.5f);
    EXPECT_EQ(node->positionX(), 100.f);

    // An elastic curve overshoots the target on the way.
    node->setScale(0.5f);
    auto elastic = begin(act::ease(act::scaleTo(1.f, 1.f), eng::ease::elasticOutWith(0.3f)));
    elastic->step(0.15f);
    EXPECT_NEAR(node->scaleX(), 0.5f + 0.5f * 1.3535534f, 1e-4f);
    elastic->step(0.85f);
    EXPECT_EQ(node->scaleX(), 1.f);

    // Undershooting below zero opacity clamps instead of wrapping round to bright.
    node->setOpacity(0);
    auto fade = begin(act::ease(act::fadeIn(1.f), eng::ease::backInOut));
    fade->step(0.25f);
    EXPECT_EQ(node->opacity(), 0);
    fade->step(0.75f);
    EXPECT_EQ(node->opacity(), 255);
}

TEST_F(ActionTest, RepeatForeverOfSpawnedSequencesCarriesTimeAcrossCycles) {
    // Cycle of 0.75 s: A at 0.5, B at 0.25, C at 0.75.
    auto make = [this] {
        return act::repeatForever(
            act::spawn({act::sequence({act::delay(0.5f), record("A")}),
                        act::sequence({act::delay(0.25f), record("B"), act::delay(0.5f), record("C")})}));
    };
    // Small steps: every event on its own step, cycle after cycle.
    auto a = begin(make());
    std::vector<std::string> byStep;
    for (int i = 1; i <= 13; ++i) {
        calls.clear();
        EXPECT_EQ(a->step(0.125f), 0.f);
        for (auto& c : calls) byStep.push_back(c + std::to_string(i));
    }
    EXPECT_EQ(byStep, (std::vector<std::string>{"B2", "A4", "C6", "B8", "A10", "C12"}));
    EXPECT_FALSE(a->done());

    // One long step finishes a cycle and carries the rest into the next one.
    calls.clear();
    auto b = begin(make());
    b->step(1.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "C", "B"}));
    calls.clear();
    b->step(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
}

TEST_F(ActionTest, RepeatForeverRunsAtMostOneTimelessCyclePerStep) {
    struct Case {
        const char* name;
        std::function<Action*()> inner;
        float dt;
        int firstStep, laterSteps;  // calls made on each step
    };
    const float inf = std::numeric_limits<float>::infinity();
    auto every = [this](float seconds) { return act::sequence({act::delay(seconds), record("x")}); };
    const Case cases[] = {
        {"call", [this] { return record("x"); }, kFrame, 1, 1},
        {"two calls",
         [this] {
             return act::sequence({record("x"), record("x")});
         },
         kFrame, 2, 2},
        {"zero step", [this] { return record("x"); }, 0.f, 1, 1},
        {"sub-tolerance cycle", [&] { return every(1e-7f); }, 1.f, 1, 1},
        {"infinite step", [&] { return every(0.25f); }, inf, 1, 1},
        {"carried cycles", [&] { return every(0.25f); }, 1.f, 4, 4},
        {"tiny cycle, long step", [&] { return every(1e-4f); }, 10.f, 1000, 1000},
        // A cycle that ends on the step boundary starts the next one within that step.
        {"leading call",
         [this] {
             return act::sequence({record("x"), act::delay(0.5f)});
         },
         0.5f, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = begin(act::repeatForever(c.inner()));
        for (int i = 1; i <= 3; ++i) {
            calls.clear();
            EXPECT_EQ(a->step(c.dt), 0.f);
            EXPECT_EQ(int(calls.size()), i == 1 ? c.firstStep : c.laterSteps) << "step " << i;
        }
        EXPECT_FALSE(a->done());
    }
}

// ---------------------------------------------------------------- callbacks that stop their action

class ActionRemovalTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        scene = eng::Scene::create();
        eng::Director::get().runScene(scene);
        parent = Node::create();
        scene->addChild(parent);
    }
    eng::Scene* scene = nullptr;
    Node* parent = nullptr;
};

TEST_F(ActionRemovalTest, CallThatRemovesItsTargetEndsEverythingAfterIt) {
    // The removing call sits at different depths; whatever follows it must never run, and
    // the node (owned by its parent alone) is freed on that step. ASan guards the rest.
    using Wrap = std::function<Action*(Action * removeCall, Action * after)>;
    struct Case {
        const char* name;
        Wrap wrap;
    };
    const Case cases[] = {
        {"sequence",
         [](Action* rm, Action* after) {
             return act::sequence({act::delay(0.1f), rm, after});
         }},
        {"sequence in spawn",
         [](Action* rm, Action* after) {
             return act::spawn({act::sequence({act::delay(0.1f), rm, act::moveBy(1.f, {5, 5})}),
                                act::sequence({act::delay(0.1f), after})});
         }},
        {"repeat of sequence",
         [](Action* rm, Action* after) {
             return act::repeatForever(act::sequence({act::delay(0.1f), rm, after}));
         }},
        {"spawn in repeat",
         [](Action* rm, Action* after) {
             return act::repeatForever(act::spawn(
                 {act::sequence({act::delay(0.1f), rm, after}), act::repeatForever(act::rotateBy(0.05f, 10.f))}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        int after = 0;
        Node* n = Probe::create(&destroyed);
        parent->addChild(n);
        n->run(c.wrap(act::call([n] { n->removeFromParent(); }), act::call([&] { ++after; })));
        // A second action on the node, later in its list, must not run either.
        n->run(act::sequence({act::delay(0.05f), act::call([&] { ++after; })}));
        eng::Director::get().step(0.05f);
        ASSERT_FALSE(destroyed);
        eng::Director::get().step(0.25f);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(after, 1);  // only the second action's call, on the first step
        EXPECT_TRUE(parent->children().empty());
        eng::Director::get().step(0.25f);
        EXPECT_EQ(after, 1);
    }
}

TEST_F(ActionRemovalTest, StopAllActionsFromInsideACallback) {
    Node* n = Node::create();
    parent->addChild(n);
    int after = 0;
    n->run(act::sequence({act::delay(0.2f), act::call([n] { n->stopAllActions(); }), act::call([&] { ++after; })}));
    n->run(act::moveBy(1.f, {100, 0}));
    eng::Director::get().step(0.1f);
    EXPECT_FLOAT_EQ(n->positionX(), 10.f);
    eng::Director::get().step(0.1f);
    // The move, later in the list, is stopped before it gets this step.
    EXPECT_FLOAT_EQ(n->positionX(), 10.f);
    EXPECT_EQ(n->runningActionCount(), 0u);
    eng::Director::get().step(0.5f);
    EXPECT_EQ(after, 0);
    EXPECT_FLOAT_EQ(n->positionX(), 10.f);

    // Stopping a repeat from its own callback ends the carry-over loop at once.
    int cycles = 0;
    n->run(act::repeatForever(act::sequence({act::delay(0.25f), act::call([&, n] {
                                                 if (++cycles == 2) n->stopAllActions();
                                             })})));
    eng::Director::get().step(1.f);
    EXPECT_EQ(cycles, 2);
    eng::Director::get().step(1.f);
    EXPECT_EQ(cycles, 2);
}

TEST_F(ActionRemovalTest, TwoClosingSequencesRemoveTheirTargetOnce) {
    // A dialog pressed twice runs two closes; the first removal cleans up the second.
    bool destroyed = false;
    int closes = 0;
    Node* dialog = Probe::create(&destroyed);
    parent->addChild(dialog);
    auto close = [&] {
        return act::sequence({act::scaleTo(0.3f, 0.01f), act::call([&closes, dialog] {
                                  ++closes;
                                  dialog->removeFromParent();
                              })});
    };
    dialog->run(close());
    eng::Director::get().step(0.1f);
    dialog->run(close());
    for (int i = 0; i < 30 && !destroyed; ++i) eng::Director::get().step(kFrame);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(closes, 1);
    eng::Director::get().step(1.f);
    EXPECT_EQ(closes, 1);
}

}  // namespace
