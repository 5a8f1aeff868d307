/*
 * Sends touches and keys through the stage's driver and compares what the listeners logged, in
 * order, with what they should have received. Each probe writes its name and the event into a log
 * shared by the test, so one list shows both who was called and when. A touch is first offered
 * through onBegan, and the answer given there decides whether its later events arrive.
 */
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/node.h"
#include "support/stage.h"

using namespace eng;
using testing_support::Stage;

namespace {

// A node with a listener that records what it receives.
struct Probe {
    Node* node;
    TouchListener* listener;
};

// Claiming and swallowing are set separately: claims is what onBegan returns, while swallows is a
// flag on the listener. The tests combine them to tell a listener that lets a touch through from
// one that keeps it.
Probe addProbe(Node* parent, const std::string& name, int z, bool claims, bool swallows,
               std::vector<std::string>& log) {
    Node* n = Node::create();
    n->setName(name);
    parent->addChild(n, z);
    auto* l = TouchListener::create();
    l->swallow = swallows;
    l->onBegan = [&log, name, claims](const Touch&) {
        log.push_back(name + ":began");
        return claims;
    };
    l->onMoved = [&log, name](const Touch&) { log.push_back(name + ":moved"); };
    l->onEnded = [&log, name](const Touch&) { log.push_back(name + ":ended"); };
    l->onCancelled = [&log, name](const Touch&) { log.push_back(name + ":cancelled"); };
    n->addTouchListener(l);
    return {n, l};
}

}  // namespace

TEST(Input, TopmostDrawnIsAskedFirstAndSwallowingHidesTheTouchBelow) {
    Stage stage;
    std::vector<std::string> log;
    addProbe(stage.scene, "bottom", 0, true, false, log);
    addProbe(stage.scene, "top", 5, true, false, log);    // drawn last: asked first, lets it through
    addProbe(stage.scene, "middle", 1, true, true, log);  // claims and swallows
    stage.driver->touchDown({10, 10});
    stage.driver->touchMove({20, 20});
    stage.driver->touchUp({20, 20});
    // Bottom claims too, but middle swallowed the touch before bottom was asked, so it has no
    // entry for began or for anything later.
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "middle:began", "top:moved", "middle:moved", "top:ended",
                                             "middle:ended"}));
}

TEST(Input, UnclaimedTouchesGetNothingMoreAndHiddenSubtreesAreSkipped) {
    Stage stage;
    std::vector<std::string> log;
    // Swallowing counts only together with a claim: this probe has the flag set but returns false,
    // so the touch still reaches takes.
    addProbe(stage.scene, "declines", 2, false, true, log);
    Probe hidden = addProbe(stage.scene, "hidden", 3, true, true, log);
    Probe takes = addProbe(stage.scene, "takes", 1, true, false, log);
    hidden.node->setVisible(false);
    stage.driver->touchDown({0, 0});
    stage.driver->touchUp({0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"declines:began", "takes:began", "takes:ended"}));
    (void)takes;
}

TEST(Input, ListenerRemovedMidTouchIsForgottenAndSceneSwitchCancels) {
    Stage stage;
    std::vector<std::string> log;
    Probe a = addProbe(stage.scene, "a", 0, true, false, log);
    Probe b = addProbe(stage.scene, "b", 1, true, false, log);
    stage.driver->touchDown({0, 0});
    a.node->removeFromParent();  // destroyed while it holds a claim
    stage.driver->touchMove({1, 1});
    // b has the higher z and is called before a, so a move still delivered to a would be logged
    // after this one and fail the check.
    EXPECT_EQ(log.back(), "b:moved");
    // The touch is still down, so b holds its claim when the scene goes and gets cancelled instead
    // of ended.
    Director::get().replaceScene(Scene::create());
    stage.step();
    EXPECT_EQ(log.back(), "b:cancelled");
    (void)b;
}

TEST(Input, KeysReachListenersOfTheRunningScene) {
    Stage stage;
    std::vector<Key> got;
    Node* n = Node::create();
    stage.scene->addChild(n);
    auto* k = KeyListener::create();
    // Only releases are recorded, so the two entries show that each key call of the driver
    // includes a release, the first of Back and the second of Other.
    k->onReleased = [&](Key key) { got.push_back(key); };
    n->addKeyListener(k);
    stage.driver->key(true);
    stage.driver->key(false);
    EXPECT_EQ(got, (std::vector<Key>{Key::Back, Key::Other}));
}
