#include "engine/scheduler.h"

#include <algorithm>

#include "engine/node.h"

namespace eng {

void Scheduler::add(Node* node) {
    node->schedulerSlot_ = entries_.size();
    entries_.push_back(node);
}

void Scheduler::remove(Node* node) {
    // The node knows its slot, so tearing down a scene of many active nodes stays linear.
    const size_t slot = node->schedulerSlot_;
    if (slot < entries_.size() && entries_[slot] == node) {
        entries_[slot] = nullptr;
        hasDead_ = true;
    }
    node->registered_ = false;
}

size_t Scheduler::activeCount() const {
    return size_t(std::count_if(entries_.begin(), entries_.end(), [](Node* n) { return n != nullptr; }));
}

std::vector<Node*> Scheduler::activeNodes() const {
    std::vector<Node*> out;
    for (Node* n : entries_) {
        if (n) out.push_back(n);
    }
    return out;
}

void Scheduler::clear() {
    for (auto& e : entries_) {
        if (e) e->registered_ = false;
        e = nullptr;
    }
    hasDead_ = true;
}

void Scheduler::compact() {
    size_t kept = 0;
    for (Node* e : entries_) {
        if (!e) continue;
        e->schedulerSlot_ = kept;
        entries_[kept++] = e;
    }
    entries_.resize(kept);
    hasDead_ = false;
}

void Scheduler::step(float dt) {
    ++stepping_;
    const size_t n = entries_.size();
    // Each phase walks the entries that existed when the step began. A node is retained
    // while its callbacks run, since they may remove (and release) it.
    // Nodes with nothing for a phase are passed over without a reference or a call.
    auto phase = [&](auto&& has, auto&& fn) {
        for (size_t i = 0; i < n; ++i) {
            Node* node = entries_[i];
            if (!node || !has(node)) continue;
            RefPtr<Node> keep(node);
            fn(node);
        }
    };
    phase([](Node* node) { return node->frameUpdate_; }, [&](Node* node) { node->stepFrameUpdate(dt); });
    phase([](Node* node) { return !node->timers_.empty(); }, [&](Node* node) { node->stepTimers(dt); });
    phase([](Node* node) { return !node->actions_.empty(); }, [&](Node* node) { node->stepActions(dt); });
    --stepping_;
    if (stepping_ == 0) {
        // Drop dead entries and nodes whose activity has all ended.
        for (auto& e : entries_) {
            if (e && !e->hasActivity()) {
                e->registered_ = false;
                e = nullptr;
                hasDead_ = true;
            }
        }
        if (hasDead_) compact();
    }
}

}  // namespace eng
