/*
 * Turns raw touch and key events into calls on the listeners of the nodes in the current scene. A
 * new touch gathers the listeners in reverse draw order, and those that claim it are stored under
 * the touch id; moves, ends and cancels then go to these stored claimants without walking the tree
 * again. Keys have no such record, so each press or release walks the tree afresh.
 */
#include "engine/input.h"

#include "engine/node.h"

namespace eng {
namespace {

// Reverse draw order: the last drawn node is asked first. Within one node its own
// listeners go before those of the children drawn beneath it (z < 0), after those drawn
// above it.
template <class L, class Get>
void collect(const Node* node, std::vector<RefPtr<L>>& out, Get get) {
    if (!node->visible()) return;
    const auto& order = node->childrenInDrawOrder();
    size_t split = 0;
    while (split < order.size() && order[split]->zOrder() < 0) ++split;
    // With children at z -1, 0 and 2, split is 1: indices 2 and 1 go first, then the node's own
    // listeners, then index 0. The test runs before the decrement, so the unsigned index never
    // wraps inside the body.
    for (size_t i = order.size(); i-- > split;) collect(order[i], out, get);
    const auto& own = get(node);
    for (size_t i = own.size(); i-- > 0;) out.push_back(own[i]);
    for (size_t i = split; i-- > 0;) collect(order[i], out, get);
}

// Tested just before each call, not while gathering, because an earlier handler may have disabled
// a listener or taken its node out of the scene.
bool usable(const RefPtr<TouchListener>& l) { return l->enabled && l->owner && l->owner->isRunning(); }

}  // namespace

std::vector<RefPtr<TouchListener>> InputDispatcher::collectTouchListeners() const {
    std::vector<RefPtr<TouchListener>> out;
    if (scene_) {
        collect<TouchListener>(
            scene_, out, [](const Node* n) -> const auto& { return n->touchListeners(); });
    }
    return out;
}

std::vector<Node*> InputDispatcher::claimantsOf(int id) const {
    std::vector<Node*> out;
    auto it = touches_.find(id);
    if (it == touches_.end()) return out;
    for (const auto& l : it->second.claimants) {
        // A node appears twice if two of its listeners claimed the touch.
        if (l->owner) out.push_back(l->owner);
    }
    return out;
}

void InputDispatcher::touchBegan(int id, Vec2 p) {
    notify(InputEvent::Kind::TouchBegan, id, p);
    if (!enabled_) return;
    if (touches_.count(id)) cancel(id, p);  // a lost end: close the old touch first
    Active active;
    active.touch = Touch{id, p, p, p};
    for (auto& l : collectTouchListeners()) {
        if (!usable(l) || !l->onBegan) continue;
        if (l->onBegan(active.touch)) {
            active.claimants.push_back(l);
            if (l->swallow) break;
        }
    }
    // Stored only after the handlers return, so touchActive(id) is false inside onBegan. An
    // unclaimed touch is not stored, and its later events find nothing.
    if (!active.claimants.empty()) touches_[id] = std::move(active);
}

void InputDispatcher::touchMoved(int id, Vec2 p) {
    notify(InputEvent::Kind::TouchMoved, id, p);
    // enabled_ is not consulted here or on the end: a touch claimed before input was disabled
    // still runs its course.
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.touch.previous = it->second.touch.location;
    it->second.touch.location = p;
    // Copies: a handler may end this touch (a scene switch) or add listeners.
    Touch t = it->second.touch;
    auto claimants = it->second.claimants;
    for (auto& l : claimants) {
        if (l->owner && l->owner->isRunning() && l->onMoved) l->onMoved(t);
    }
}

void InputDispatcher::touchEnded(int id, Vec2 p) {
    notify(InputEvent::Kind::TouchEnded, id, p);
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Active a = std::move(it->second);
    // Erased before the handlers run, so a cancelAll() from inside onEnded cannot also cancel this
    // touch.
    touches_.erase(it);
    a.touch.previous = a.touch.location;
    a.touch.location = p;
    for (auto& l : a.claimants) {
        if (l->owner && l->owner->isRunning() && l->onEnded) l->onEnded(a.touch);
    }
}

void InputDispatcher::touchCancelled(int id, Vec2 p) {
    notify(InputEvent::Kind::TouchCancelled, id, p);
    cancel(id, p);
}

void InputDispatcher::cancel(int id, Vec2 p) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Active a = std::move(it->second);
    touches_.erase(it);
    a.touch.previous = a.touch.location;
    a.touch.location = p;
    for (auto& l : a.claimants) {
        if (l->owner && l->owner->isRunning() && l->onCancelled) l->onCancelled(a.touch);
    }
}

void InputDispatcher::cancelAll() {
    // Handlers may change the map, so begin() is fetched anew each turn instead of keeping an
    // iterator.
    while (!touches_.empty()) {
        auto it = touches_.begin();
        cancel(it->first, it->second.touch.location);
    }
}

void InputDispatcher::keyPressed(Key k) {
    notify(InputEvent::Kind::KeyPressed, 0, {}, k);
    if (!enabled_) return;
    if (!scene_) return;
    std::vector<RefPtr<KeyListener>> out;
    collect<KeyListener>(
        scene_, out, [](const Node* n) -> const auto& { return n->keyListeners(); });
    for (auto& l : out) {
        if (l->enabled && l->owner && l->owner->isRunning() && l->onPressed) l->onPressed(k);
    }
}

void InputDispatcher::keyReleased(Key k) {
    notify(InputEvent::Kind::KeyReleased, 0, {}, k);
    if (!enabled_) return;
    if (!scene_) return;
    std::vector<RefPtr<KeyListener>> out;
    // Releases are not paired with presses: a key pressed while input was disabled still reports
    // its release once input is enabled.
    collect<KeyListener>(
        scene_, out, [](const Node* n) -> const auto& { return n->keyListeners(); });
    for (auto& l : out) {
        if (l->enabled && l->owner && l->owner->isRunning() && l->onReleased) l->onReleased(k);
    }
}

}  // namespace eng
