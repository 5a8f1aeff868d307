/*
 * Checks a node's geometry, child order and colour, then the actions and timers it runs. The first
 * group works on free-standing trees, where a RefPtr holds the root and the root keeps its
 * children. The activity tests need their nodes under the stage's scene, because stepping the
 * stage is what advances them; a plain step is a sixtieth of a second.
 */
#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "support/stage.h"

using namespace eng;
using testing_support::Stage;

namespace {

void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

}  // namespace

TEST(NodeTransform, AnchorScaleRotationAndParentChain) {
    RefPtr<Node> parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setPosition(100, 50);
    parent->setScale(2.f);
    child->setSize({20, 10});
    child->setAnchor({0.5f, 0.5f});
    child->setPosition(10, 0);

    // The anchor sits at the position: the content's centre maps to (10, 0) in the parent.
    expectNear(child->localTransform().apply({10, 5}), {10, 0});
    // The parent doubles (10, 0) to (20, 0) and then shifts it by (100, 50).
    expectNear(child->toWorld({10, 5}), {120, 50});
    // The box is in the parent's space: position (10, 0) less half the size, (10, 5), gives the
    // corner (0, -5).
    EXPECT_EQ(child->boundingBox(), Rect(0, -5, 20, 10));

    // Rotating a quarter turn clockwise swaps the box's sides around the anchor.
    child->setRotation(90);
    Rect box = child->boundingBox();
    EXPECT_NEAR(box.size.width, 10, 1e-3f);
    EXPECT_NEAR(box.size.height, 20, 1e-3f);
    // This point lies 10 to the right of the anchor. The turn puts it 10 below, at (10, -10) in
    // the parent, which scales to (20, -20) and shifts to (120, 30).
    expectNear(child->toWorld({20, 5}), {120, 30});  // the right edge now points down

    // A change of the parent reaches the cached world transform of the child.
    parent->setPosition(0, 0);
    expectNear(child->toWorld({10, 5}), {20, 0});
    expectNear(child->toLocal({20, 0}), {10, 5});
}

TEST(NodeTree, DrawOrderIsZThenArrivalButChildrenKeepArrivalOrder) {
    RefPtr<Node> root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    root->addChild(a, 5);
    root->addChild(b, -1);
    root->addChild(c, 5);
    EXPECT_EQ(root->children(), (std::vector<Node*>{a, b, c}));
    // a and c tie at z 5, so arrival decides between them; raising a to 6 below moves it past c.
    EXPECT_EQ(root->childrenInDrawOrder(), (std::vector<Node*>{b, a, c}));
    a->setZOrder(6);
    EXPECT_EQ(root->childrenInDrawOrder(), (std::vector<Node*>{b, c, a}));
}

TEST(NodeTree, OpacityAndTintCascade) {
    RefPtr<Node> root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    root->setOpacity(128);
    root->setTint({255, 0, 255});
    child->setOpacity(128);
    Color4 c = child->displayedColor();
    // The opacities multiply as fractions of 255: 128 * 128 / 255 is about 64. The root's tint has
    // no green, which removes it from the child as well.
    EXPECT_EQ(c.a, 64);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.r, 255);
}

TEST(NodeTree, RemovalWithCleanupStopsTheSubtreesActivity) {
    Stage stage;
    Node* holder = Node::create();
    Node* leaf = Node::create();
    holder->addChild(leaf);
    stage.scene->addChild(holder);
    int fired = 0;
    leaf->run(act::moveBy(10.f, {100, 0}));
    // An interval of 0 fires on every step, so any step that still reached the leaf after the
    // removal would raise the count.
    leaf->scheduleEvery("tick", 0.f, [&](float) { ++fired; });
    stage.step();
    EXPECT_EQ(fired, 1);

    RefPtr<Node> keep(holder);  // keep it alive to look at it after removal
    holder->removeFromParent(true);
    stage.steps(3);
    EXPECT_EQ(fired, 1);
    // The move lasts 10 s and only one frame has passed, so a count of 0 means the cleanup went
    // down from holder to leaf and stopped it.
    EXPECT_EQ(leaf->runningActionCount(), 0u);
    EXPECT_FALSE(leaf->isScheduled("tick"));
}

TEST(NodeActivity, PauseFreezesActionsAndTimersUntilResumed) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    n->run(act::moveBy(1.f, {60, 0}));
    int ticks = 0;
    n->scheduleEvery("t", 0.5f, [&](float) { ++ticks; });
    // Thirty frames make half a second: half of the 60 units, and the timer's first tick.
    stage.steps(30);
    EXPECT_NEAR(n->positionX(), 30, 1e-3f);
    EXPECT_EQ(ticks, 1);
    n->pauseActivity();
    // A full second passes while paused. Had it counted, the move would have finished and the
    // timer ticked twice more.
    stage.steps(60);
    EXPECT_NEAR(n->positionX(), 30, 1e-3f);
    EXPECT_EQ(ticks, 1);
    n->resumeActivity();
    stage.steps(30);
    EXPECT_NEAR(n->positionX(), 60, 1e-3f);
    EXPECT_EQ(ticks, 2);
}

TEST(NodeActivity, TimersGatherWithoutCatchUpAndOneShotsFireOnce) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    std::vector<float> every, once;
    n->scheduleEvery("every", 1.f, [&](float e) { every.push_back(e); });
    n->scheduleOnce("once", 0.5f, [&](float e) { once.push_back(e); });
    stage.step(2.5f);  // one long frame: fires once each, no catch-up
    stage.step(0.5f);
    stage.step(0.5f);
    // A timer is given the time gathered since its last call. The long frame passes 2.5 and the
    // 1.5 s beyond the interval is dropped, so the next call needs both half-second steps and gets
    // 1.0.
    EXPECT_EQ(every, (std::vector<float>{2.5f, 1.0f}));
    EXPECT_EQ(once, (std::vector<float>{2.5f}));
}

// Removal from inside callbacks: a node removing itself, a sibling or its parent must not
// crash, skip or double-run anything (run under AddressSanitizer).
TEST(NodeActivity, CallbacksMayRemoveThemselvesSiblingsAndParents) {
    Stage stage;
    Node* parent = Node::create();
    stage.scene->addChild(parent);
    Node* first = Node::create();
    Node* second = Node::create();
    Node* third = Node::create();
    parent->addChild(first);
    parent->addChild(second);
    parent->addChild(third);
    std::vector<std::string> order;

    first->scheduleOnce("a", 0.f, [&](float) {
        order.push_back("first");
        second->removeFromParent();  // a sibling that has not run yet this step
    });
    second->scheduleOnce("b", 0.f, [&](float) { order.push_back("second"); });
    third->run(act::sequence({act::call([&] {
                                  order.push_back("third");
                                  parent->removeFromParent();  // takes this node with it
                              }),
                              act::call([&] { order.push_back("after"); })}));
    stage.steps(3);
    // Second is removed before its turn, and the sequence on third stops once its parent is gone,
    // so "after" is missing. The further steps would expose a callback that ran late or twice.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(stage.scene->children().empty());
}

TEST(NodeActivity, WhatACallbackStartsBeginsNextFrame) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    int outer = 0, inner = 0;
    n->scheduleOnce("outer", 0.f, [&](float) {
        ++outer;
        n->scheduleEvery("inner", 0.f, [&](float) { ++inner; });
        Node* late = Node::create();
        stage.scene->addChild(late);
        late->scheduleEvery("late", 0.f, [&](float) { ++inner; });
    });
    stage.step();
    EXPECT_EQ(outer, 1);
    // Both new timers add to inner, so 0 shows that neither the one on the running node nor the
    // one on the node just added ran in this step. The next step brings one call from each.
    EXPECT_EQ(inner, 0);
    stage.step();
    EXPECT_EQ(inner, 2);
}
