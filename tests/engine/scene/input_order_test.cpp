// The order listeners are asked in, across parents and children: the reverse of draw order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"
#include "support/stage.h"

using namespace eng;
using testing_support::Stage;

namespace {

// Returning false leaves the touch unclaimed, so one touch goes on to be offered to every probe.
// Both callbacks push the bare name, which lets a single expected list serve for touches and keys.
// The name is captured by copy because the callbacks run after this function has returned.
Node* probe(Node* parent, const std::string& name, int z, std::vector<std::string>& log) {
    Node* n = Node::create();
    parent->addChild(n, z);
    auto* l = TouchListener::create();
    l->onBegan = [&log, name](const Touch&) {
        log.push_back(name);
        return false;
    };
    n->addTouchListener(l);
    auto* k = KeyListener::create();
    k->onPressed = [&log, name](Key) { log.push_back(name); };
    n->addKeyListener(k);
    return n;
}

}  // namespace

TEST(InputOrder, ChildrenAboveThenTheParentThenChildrenBeneathForTouchesAndKeys) {
    Stage stage;
    std::vector<std::string> log;
    Node* parent = probe(stage.scene, "parent", 0, log);
    probe(parent, "beneath", -1, log);
    probe(parent, "above-first", 0, log);
    probe(parent, "above-later", 0, log);  // same z, later arrival: drawn later, asked earlier
    Node* top = probe(parent, "top", 2, log);
    probe(top, "top-child", 0, log);
    probe(stage.scene, "sibling-over", 1, log);
    // At z 1 sibling-over is drawn after the whole parent subtree, so it comes first. Beneath, at
    // z -1, is drawn before its own parent and so comes last.
    const std::vector<std::string> expected{"sibling-over", "top-child", "top",    "above-later",
                                            "above-first",  "parent",    "beneath"};
    stage.driver->touchDown({1, 1});
    EXPECT_EQ(log, expected);
    log.clear();
    stage.driver->key();
    EXPECT_EQ(log, expected);
}
