#pragma once
// Steps the activity (frame updates, timers, actions) of the nodes of the running scene.
//
// A node registers when it enters the running scene with some activity, or gets some
// while running; it leaves when it exits or is destroyed. Each step walks a snapshot of
// the registry's end, so what a callback starts begins next frame, and a removal only
// marks its entry dead, so the walk never skips or double-runs anyone.
#include <cstddef>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    // Order within a step: every frame update, then every timer, then every action,
    // each phase in order of registration.
    void step(float dt);
    void add(Node* node);
    void remove(Node* node);
    size_t activeCount() const;
    // The nodes registered now (non-owning), for checks that every active node belongs to
    // the running scene.
    std::vector<Node*> activeNodes() const;
    void clear();

private:
    // Drops the removed entries and tells the others their new slots.
    void compact();

    std::vector<Node*> entries_;  // non-owning; nullptr marks a removed entry
    int stepping_ = 0;
    bool hasDead_ = false;
};

}  // namespace eng
