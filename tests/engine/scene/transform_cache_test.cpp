// The cached transforms (made while drawing, or lazily by the getters) against the same
// arithmetic done from scratch, through random edits of a small tree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/director.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "support/stage.h"

using namespace eng;
using testing_support::Stage;

namespace {

Affine freshLocal(const Node* n) {
    const float rad = -n->rotation() * 3.14159265358979323846f / 180.f;
    const float cs = n->rotation() == 0.f ? 1.f : std::cos(rad), sn = n->rotation() == 0.f ? 0.f : std::sin(rad);
    const float ax = n->anchor().x * n->size().width, ay = n->anchor().y * n->size().height;
    Affine m{cs * n->scaleX(), sn * n->scaleX(), -sn * n->scaleY(), cs * n->scaleY(), 0.f, 0.f};
    m.tx = n->position().x - (m.a * ax + m.c * ay);
    m.ty = n->position().y - (m.b * ax + m.d * ay);
    return m;
}

Affine freshWorld(const Node* n) { return n->parent() ? freshWorld(n->parent()) * freshLocal(n) : freshLocal(n); }

void expectSame(const Affine& got, const Affine& want, const char* what, int step) {
    const float g[6] = {got.a, got.b, got.c, got.d, got.tx, got.ty};
    const float w[6] = {want.a, want.b, want.c, want.d, want.tx, want.ty};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(g[i], w[i], 1e-3f * (1.f + std::fabs(w[i]))) << what << " element " << i << " at step " << step;
    }
}

bool inSubtree(const Node* n, const Node* root) {
    for (; n; n = n->parent()) {
        if (n == root) return true;
    }
    return false;
}

}  // namespace

TEST(NodeTransformCache, DrawnAndAskedTransformsMatchAFreshComputation) {
    Stage stage;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-200.f, 900.f), angle(-720.f, 720.f), scale(0.25f, 3.f), unit(0.f, 1.f),
        side(0.f, 64.f);
    std::vector<RefPtr<Node>> nodes;
    for (int i = 0; i < 12; ++i) {
        Node* n = Node::create();
        nodes.emplace_back(n);
        // A few levels deep, under the scene (at the identity) and under each other.
        Node* parent = i < 3 ? static_cast<Node*>(stage.scene) : nodes[size_t(rng() % size_t(i))].get();
        parent->addChild(n);
    }
    auto pick = [&] { return nodes[size_t(rng() % nodes.size())].get(); };

    for (int step = 0; step < 400; ++step) {
        Node* n = pick();
        switch (rng() % 8) {
            case 0:
                n->setPosition(pos(rng), pos(rng));
                break;
            case 1:
                n->setRotation(rng() % 4 == 0 ? 0.f : angle(rng));
                break;
            case 2:
                n->setScale(scale(rng), scale(rng));
                break;
            case 3:
                n->setAnchor({unit(rng), unit(rng)});
                break;
            case 4:
                n->setSize({side(rng), side(rng)});
                break;
            case 5: {  // move a node (and its subtree) under another one, or under the scene
                Node* to = rng() % 3 == 0 ? static_cast<Node*>(stage.scene) : pick();
                if (inSubtree(to, n)) break;
                n->removeFromParent(false);
                to->addChild(n);
                break;
            }
            case 6:
                stage.scene->setPosition(rng() % 2 ? Vec2{} : Vec2{pos(rng), pos(rng)});
                break;
            default:
                n->setZOrder(int(rng() % 3) - 1);
                break;
        }
        if (rng() % 3 == 0) {
            // Drawing makes the world transforms in its own pass; the getters then return them.
            Director::get().render(stage.driver->renderer());
            for (auto& m : nodes) expectSame(m->worldTransform(), freshWorld(m.get()), "drawn world", step);
        } else {
            // Asked between frames: made lazily, whichever node is asked first.
            Node* asked = pick();
            expectSame(asked->worldTransform(), freshWorld(asked), "asked world", step);
            expectSame(asked->localTransform(), freshLocal(asked), "asked local", step);
        }
    }
    for (auto& m : nodes) {
        expectSame(m->localTransform(), freshLocal(m.get()), "final local", -1);
        expectSame(m->worldTransform(), freshWorld(m.get()), "final world", -1);
    }
}

TEST(NodeTransformCache, ChildAddedUnderACleanParentSeesWhereTheParentIs) {
    // A parent at the identity lets its children skip the multiplication; the parent must not
    // keep believing it is there once it moved while it had no children.
    Stage stage;
    Node* parent = Node::create();
    stage.scene->addChild(parent);
    RefPtr<Node> child = Node::create();
    parent->addChild(child.get());
    Director::get().render(stage.driver->renderer());  // parent drawn at the identity
    child->removeFromParent(false);
    parent->setPosition(30, 40);
    Director::get().render(stage.driver->renderer());  // parent clean again, childless
    parent->addChild(child.get());
    EXPECT_EQ(child->toWorld({1, 2}), Vec2(31, 42));
    Director::get().render(stage.driver->renderer());
    EXPECT_EQ(child->toWorld({1, 2}), Vec2(31, 42));

    // And the other way round: moved back onto the identity, the children follow exactly.
    parent->setPosition(0, 0);
    Director::get().render(stage.driver->renderer());
    EXPECT_EQ(child->toWorld({1, 2}), Vec2(1, 2));
}
