#include "engine/scheduler.h"

#include <algorithm>

#include "engine/node.h"

namespace eng {

void Scheduler::add(Node* node) { entries_.push_back(node); }

void Scheduler::remove(Node* node) {
    for (auto& e : entries_) {
        if (e == node) {
            e = nullptr;
            hasDead_ = true;
        }
    }
    node->registered_ = false;
}

size_t Scheduler::activeCount() const {
    return size_t(std::count_if(entries_.begin(), entries_.end(), [](Node* n) { return n != nullptr; }));
}

void Scheduler::clear() {
    for (auto& e : entries_) {
        if (e) e->registered_ = false;
        e = nullptr;
    }
    hasDead_ = true;
}

void Scheduler::step(float dt) {
    ++stepping_;
    const size_t n = entries_.size();
    // Each phase walks the entries that existed when the step began. A node is retained
    // while its callbacks run, since they may remove (and release) it.
    auto phase = [&](auto&& fn) {
        for (size_t i = 0; i < n; ++i) {
            Node* node = entries_[i];
            if (!node) continue;
            RefPtr<Node> keep(node);
            fn(node);
        }
    };
    phase([&](Node* node) { node->stepFrameUpdate(dt); });
    phase([&](Node* node) { node->stepTimers(dt); });
    phase([&](Node* node) { node->stepActions(dt); });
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
        if (hasDead_) {
            entries_.erase(std::remove(entries_.begin(), entries_.end(), nullptr), entries_.end());
            hasDead_ = false;
        }
    }
}

}  // namespace eng
