/*
 * Keeps a tree of reference-counted nodes that are placed, drawn and stepped over time. Setters
 * mark transforms dirty, and the matrices are rebuilt when something reads them. A parent retains
 * its children; adding one to a running parent enters its subtree, which signs nodes with actions,
 * timers or a frame update up with the Director's scheduler, and detaching undoes this. Callbacks
 * may change the lists being stepped, so entries are emptied or marked dead first and erased after
 * the walk. Drawing goes through the children in z order, multiplying tint and opacity downwards.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/renderer.h"

namespace eng {
namespace {
// Shared by all nodes and only ever counting up, so of two siblings with equal z the one added
// later draws later.
uint64_t nextArrival = 0;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
}  // namespace

Node* Node::create() { return new Node(); }

Node::Node() : arrival_(nextArrival++) {}

Node::~Node() {
    if (registered_) Director::get().scheduler().remove(this);
    // A listener may outlive the node through another reference, so its plain back pointer must
    // not be left dangling.
    for (auto& l : touchListeners_) l->owner = nullptr;
    for (auto& l : keyListeners_) l->owner = nullptr;
    for (auto& a : actions_) {
        // Slots emptied by the stop methods stay in the list until the next compaction, hence the
        // null check.
        if (a) a->stop();
    }
    for (Node* c : children_) {
        // A child that someone else still holds lives on as a root, so its link goes before the
        // reference does.
        c->parent_ = nullptr;
        c->release();
    }
}

// ---------------------------------------------------------------- geometry

void Node::setPosition(Vec2 p) {
    if (p == position_) return;
    position_ = p;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setAnchor(Vec2 a) {
    if (a == anchor_) return;
    anchor_ = a;
    markTransformDirty();
}

void Node::setSize(Size s) {
    if (s == size_) return;
    size_ = s;
    markTransformDirty();
}

// A change here spoils this node's local matrix, but only the world matrices of its descendants;
// their local ones stay cached.
void Node::markTransformDirty() {
    localDirty_ = true;
    markWorldDirty();
}

// Invariant: a node whose world transform is dirty has dirty descendants, so the walk can
// stop at the first node that is already dirty.
void Node::markWorldDirty() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Node* c : children_) c->markWorldDirty();
}

const Affine& Node::localTransform() const {
    if (localDirty_) {
        // Scale and rotate about the anchor point, then place the anchor at the position.
        float ax = anchor_.x * size_.width, ay = anchor_.y * size_.height;
        float rad = -rotation_ * kDegToRad;  // clockwise on screen with y up
        float cs = std::cos(rad), sn = std::sin(rad);
        Affine m;
        m.a = cs * scaleX_;
        m.b = sn * scaleX_;
        m.c = -sn * scaleY_;
        m.d = cs * scaleY_;
        // Solves for the translation that puts the anchor at the position. With size 100 x 50,
        // anchor (0.5, 0.5), scale 2, no rotation and position (200, 100), the anchor offset is
        // (50, 25) and the translation (100, 50).
        m.tx = position_.x - (m.a * ax + m.c * ay);
        m.ty = position_.y - (m.b * ax + m.d * ay);
        local_ = m;
        localDirty_ = false;
    }
    return local_;
}

const Affine& Node::worldTransform() const {
    if (worldDirty_) {
        // Recurses upwards, refreshing dirty ancestors on the way. This clears them together with
        // this node, which keeps the invariant that a dirty node has no clean descendants.
        world_ = parent_ ? parent_->worldTransform() * localTransform() : localTransform();
        worldDirty_ = false;
    }
    return world_;
}

// The box is in the parent's space, since only the local transform is applied.
Rect Node::boundingBox() const {
    return localTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

bool Node::visibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

Color4 Node::displayedColor() const {
    // The same integer cascade as drawing uses, so a test reads what is drawn.
    Color4 c{255, 255, 255, 255};
    // The chain is collected from the node up to the root, then multiplied from the root down.
    // Integer division truncates at each level, so order matters: 128 under 128 gives 128 * 128 /
    // 255 = 64.
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node* n = *it;
        c = {uint8_t(n->tint_.r * c.r / 255), uint8_t(n->tint_.g * c.g / 255), uint8_t(n->tint_.b * c.b / 255),
             uint8_t(n->opacity_ * c.a / 255)};
    }
    return c;
}

// ---------------------------------------------------------------- tree

void Node::setZOrder(int z) {
    if (z == zOrder_) return;
    zOrder_ = z;
    if (parent_) parent_->drawOrderDirty_ = true;
}

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int z, int tag) {
    if (child) child->tag_ = tag;
    addChild(child, z);
}

void Node::addChild(Node* child, int z) {
    // A child that already has a parent is refused, not moved; detach it first.
    if (!child || child == this || child->parent_) return;
    child->retain();
    child->zOrder_ = z;
    child->arrival_ = nextArrival++;
    child->parent_ = this;
    child->worldDirty_ = false;  // reset so the walk below reaches the whole subtree
    child->markWorldDirty();
    children_.push_back(child);
    drawOrderDirty_ = true;
    // Entering comes last, so that onEnter already sees the parent link, the new z order and a
    // dirty world transform.
    if (running_) child->enterTree();
}

void Node::detachChild(size_t index, bool cleanup) {
    Node* child = children_[index];
    // Taken off the list before the exit callbacks run, so a removeFromParent from within onExit
    // finds nothing and returns. The parent link stays valid until those callbacks are over.
    children_.erase(children_.begin() + index);
    drawOrderDirty_ = true;
    if (child->running_) child->exitTree();
    // Without cleanup, actions and timers stay in their lists and carry on when the node is added
    // again and onEnter registers it.
    if (cleanup) child->cleanupActivity();
    child->parent_ = nullptr;
    child->worldDirty_ = false;
    child->markWorldDirty();
    // Balances the retain in addChild and may destroy the child, so nothing may touch it
    // afterwards.
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(size_t(it - children_.begin()), cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

// Sorted on demand and cached. Children with (z, arrival) of (1, 7), (0, 9) and (1, 8) come out
// with arrivals 9, 7, 8.
const std::vector<Node*>& Node::childrenInDrawOrder() const {
    if (drawOrderDirty_ || drawOrder_.size() != children_.size()) {
        drawOrder_ = children_;
        std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [](const Node* a, const Node* b) {
            if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
            return a->arrival_ < b->arrival_;
        });
        drawOrderDirty_ = false;
    }
    return drawOrder_;
}

// Looks at direct children only; with duplicate names the one added first wins.
Node* Node::childByName(const std::string& n) const {
    for (Node* c : children_) {
        if (c->name_ == n) return c;
    }
    return nullptr;
}

Node* Node::childByTag(int t) const {
    for (Node* c : children_) {
        if (c->tag_ == t) return c;
    }
    return nullptr;
}

void Node::enterTree() {
    // Hold a reference: onEnter of a subclass may remove this node.
    RefPtr<Node> keep(this);
    onEnter();
}

void Node::exitTree() {
    RefPtr<Node> keep(this);
    onExit();
}

void Node::onEnter() {
    // Set before the callbacks: registration requires it, and a child added during the walk is
    // then entered by addChild itself. The running check below keeps such a child from being
    // entered twice.
    running_ = true;
    if (hasActivity()) registerActivity();
    // A child's onEnter may add or remove siblings: walk a snapshot of retained children.
    std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
    for (auto& c : snapshot) {
        if (c->parent_ == this && !c->running_) c->enterTree();
    }
}

void Node::onExit() {
    std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
    for (auto& c : snapshot) {
        if (c->running_) c->exitTree();
    }
    running_ = false;
    if (registered_) {
        Director::get().scheduler().remove(this);
        registered_ = false;
    }
}

// ---------------------------------------------------------------- activity

bool Node::hasActivity() const { return !actions_.empty() || !timers_.empty() || frameUpdate_; }

// Work started outside a running tree just waits in its list; onEnter calls this again once the
// node runs.
void Node::registerActivity() {
    if (running_ && !registered_) {
        registered_ = true;
        Director::get().scheduler().add(this);
    }
}

Action* Node::run(Action* action) {
    if (!action) return nullptr;
    actions_.emplace_back(action);
    action->start(this);
    registerActivity();
    return action;
}

void Node::stopAction(Action* action) {
    for (auto& a : actions_) {
        if (a.get() == action) {
            a->stop();
            a.reset();  // compacted after the step that walks the list
        }
    }
}

void Node::stopActionsByTag(int tag) {
    for (auto& a : actions_) {
        if (a && a->tag() == tag) {
            a->stop();
            a.reset();
        }
    }
}

void Node::stopAllActions() {
    for (auto& a : actions_) {
        if (a) {
            a->stop();
            a.reset();
        }
    }
}

size_t Node::runningActionCount() const {
    return size_t(std::count_if(actions_.begin(), actions_.end(), [](auto& a) { return a && !a->done(); }));
}

void Node::scheduleFrameUpdate() {
    frameUpdate_ = true;
    registerActivity();
}

void Node::unscheduleFrameUpdate() { frameUpdate_ = false; }

void Node::scheduleEvery(const std::string& key, float interval, TimerFn fn) {
    // The old timer under this key is only marked dead, so both entries may sit in the list until
    // the next stepTimers. Lookups therefore have to skip dead ones.
    unschedule(key);
    timers_.push_back(Timer{key, std::max(0.f, interval), 0.f, false, false, std::move(fn)});
    registerActivity();
}

void Node::scheduleOnce(const std::string& key, float delay, TimerFn fn) {
    unschedule(key);
    timers_.push_back(Timer{key, std::max(0.f, delay), 0.f, true, false, std::move(fn)});
    registerActivity();
}

void Node::unschedule(const std::string& key) {
    for (auto& t : timers_) {
        if (!t.dead && t.key == key) t.dead = true;
    }
}

bool Node::isScheduled(const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return !t.dead && t.key == key; });
}

void Node::unscheduleAll() {
    for (auto& t : timers_) t.dead = true;
    frameUpdate_ = false;
}

// Stops this node's own stepping and not its children's. Paused time is not gathered, so timers
// resume where they stood.
void Node::pauseActivity() { paused_ = true; }
void Node::resumeActivity() { paused_ = false; }

void Node::cleanupActivity() {
    stopAllActions();
    unscheduleAll();
    for (Node* c : children_) c->cleanupActivity();
}

void Node::stepFrameUpdate(float dt) {
    if (!paused_ && frameUpdate_) update(dt);
}

void Node::stepTimers(float dt) {
    if (paused_) return;
    // Timers added by a callback start next frame; removed ones are only marked dead.
    const size_t n = timers_.size();
    for (size_t i = 0; i < n && i < timers_.size(); ++i) {
        if (paused_) break;
        Timer& t = timers_[i];
        if (t.dead) continue;
        t.gathered += dt;
        // The tolerance lets a sum of steps that falls a rounding error short still fire. An
        // interval of 0 fires on every step.
        if (t.gathered + 1e-6f < t.interval) continue;
        float elapsed = t.gathered;
        // The excess is passed on as elapsed, not carried over: interval 0.5 with steps of 0.2
        // fires at 0.6 and starts again from 0.
        t.gathered = 0.f;
        // Marked before the call, so a callback that schedules the same key adds a fresh timer
        // that survives the erase below. The reference t may dangle once the callback grows the
        // list and is not used after it.
        if (t.once) t.dead = true;
        TimerFn fn = t.fn;  // the callback may reschedule (and so replace) this very timer
        fn(elapsed);
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }),
                  timers_.end());
}

void Node::stepActions(float dt) {
    if (paused_) return;
    // Actions started by a callback lie beyond this count and get their first step next time.
    const size_t n = actions_.size();
    for (size_t i = 0; i < n && i < actions_.size(); ++i) {
        if (paused_) break;
        RefPtr<Action> a = actions_[i];  // kept alive while it runs its callbacks
        if (!a || a->done()) continue;
        a->step(dt);
        // A callback may already have emptied this slot through stopAction, so it is cleared only
        // if it still holds the same action.
        if (a->done() && i < actions_.size() && actions_[i] == a) actions_[i].reset();
    }
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](const RefPtr<Action>& a) { return !a; }),
                   actions_.end());
}

// ---------------------------------------------------------------- input

void Node::addTouchListener(TouchListener* l) {
    if (!l) return;
    l->owner = this;
    touchListeners_.emplace_back(l);
}

void Node::addKeyListener(KeyListener* l) {
    if (!l) return;
    l->owner = this;
    keyListeners_.emplace_back(l);
}

void Node::removeInputListeners() {
    for (auto& l : touchListeners_) l->owner = nullptr;
    for (auto& l : keyListeners_) l->owner = nullptr;
    touchListeners_.clear();
    keyListeners_.clear();
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer& r) const {
    Color4 inherited{255, 255, 255, 255};
    // Starting from the parent's colour lets a subtree drawn on its own look as it does within the
    // full tree.
    if (parent_) inherited = parent_->displayedColor();
    visitWith(r, inherited);
}

void Node::visitWith(Renderer& r, Color4 inherited) const {
    if (!visible_) return;
    Color4 mine{uint8_t(tint_.r * inherited.r / 255), uint8_t(tint_.g * inherited.g / 255),
                uint8_t(tint_.b * inherited.b / 255), uint8_t(opacity_ * inherited.a / 255)};
    const auto& order = childrenInDrawOrder();
    size_t i = 0;
    // Children with negative z go behind this node's own drawing: with z values -1, 0 and 5 the
    // order is -1, the node, 0, 5.
    for (; i < order.size() && order[i]->zOrder_ < 0; ++i) order[i]->visitWith(r, mine);
    draw(r, worldTransform(), mine);
    for (; i < order.size(); ++i) order[i]->visitWith(r, mine);
}

}  // namespace eng
