#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/action.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"

namespace eng {
namespace {
uint64_t nextArrival = 0;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;

bool isIdentity(const Affine& m) {
    return m.a == 1.f && m.b == 0.f && m.c == 0.f && m.d == 1.f && m.tx == 0.f && m.ty == 0.f;
}
}  // namespace

Node* Node::create() { return new Node(); }

Node::Node() : arrival_(nextArrival++) {}

Node::~Node() {
    if (registered_) scheduler_->remove(this);
    for (auto& l : touchListeners_) l->owner = nullptr;
    for (auto& l : keyListeners_) l->owner = nullptr;
    for (auto& a : actions_) {
        if (a) a->stop();
    }
    for (Node* c : children_) {
        c->parent_ = nullptr;
        c->release();
    }
}

// ---------------------------------------------------------------- geometry

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    // Worked out here rather than when drawn: the cosine and sine stay valid while the node
    // only moves, and a loop of setters overlaps these calls well, where inside the draw
    // pass their latency stalls everything after them.
    if (degrees == 0.f) {
        cos_ = 1.f;
        sin_ = 0.f;
    } else {
        const float rad = -degrees * kDegToRad;  // clockwise on screen with y up
        cos_ = std::cos(rad);
        sin_ = std::sin(rad);
    }
    updateLinear();
}

void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    updateLinear();
}

void Node::setAnchor(Vec2 a) {
    if (a == anchor_) return;
    anchor_ = a;
    anchorPoint_ = {anchor_.x * size_.width, anchor_.y * size_.height};
    markTransformDirty();
}

void Node::setSize(Size s) {
    if (s == size_) return;
    size_ = s;
    anchorPoint_ = {anchor_.x * size_.width, anchor_.y * size_.height};
    markTransformDirty();
}

void Node::updateLinear() {
    // Scale, then rotate: the linear part of the local transform, kept current in local_.
    local_.a = cos_ * scaleX_;
    local_.b = sin_ * scaleX_;
    local_.c = -sin_ * scaleY_;
    local_.d = cos_ * scaleY_;
    markTransformDirty();
}

void Node::markChildrenWorldDirty() {
    for (Node* c : children_) c->markWorldDirty();
}

// Inline here, so that the visit and the getters share one body without a call.
inline Affine Node::makeLocal() const {
    // Rotate and scale about the anchor point (the linear part is kept current by the
    // setters), then place the anchor at the position.
    const float a = local_.a, b = local_.b, c = local_.c, d = local_.d;
    const float ax = anchorPoint_.x, ay = anchorPoint_.y;
    return {a, b, c, d, position_.x - (a * ax + c * ay), position_.y - (b * ax + d * ay)};
}

inline void Node::refreshLocal() const {
    const Affine m = makeLocal();
    local_.tx = m.tx;
    local_.ty = m.ty;
    localDirty_ = false;
}

inline void Node::refreshWorld() const {
    // Made in registers (read back from a fresh store it would stall on store forwarding)
    // and not cached: drawing needs only the world transform, and the getter makes and
    // keeps the local one when someone asks.
    const Affine local = localDirty_ ? makeLocal() : local_;
    if (!parent_) {
        world_ = local;
    } else {
        // A clean parent (as parents are while drawing: they come first) costs one test;
        // a dirty one is brought up to date first, so this walks up only dirty chains.
        const Node* p = parent_;
        if (p->worldDirty_) p->refreshWorld();
        world_ = p->worldIdentity_ ? local : p->world_ * local;
    }
    worldDirty_ = false;
    if (!children_.empty()) worldIdentity_ = isIdentity(world_);
}

const Affine& Node::computeLocal() const {
    refreshLocal();
    return local_;
}

const Affine& Node::computeWorld() const {
    refreshWorld();
    return world_;
}

Rect Node::boundingBox() const { return localTransform().applyToRect(Rect(0, 0, size_.width, size_.height)); }

bool Node::visibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

Color4 Node::displayedColor() const {
    // The same integer cascade as drawing uses, so a test reads what is drawn.
    Color4 c{255, 255, 255, 255};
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
    if (!child || child == this || child->parent_) return;
    child->retain();
    child->zOrder_ = z;
    child->arrival_ = nextArrival++;
    child->parent_ = this;
    child->worldDirty_ = false;  // reset so the walk below reaches the whole subtree
    child->markWorldDirty();
    children_.push_back(child);
    drawOrderDirty_ = true;
    // worldIdentity_ is not kept up to date for a node without children.
    if (!worldDirty_) worldIdentity_ = isIdentity(world_);
    if (running_) child->enterTree();
}

void Node::detachChild(size_t index, bool cleanup) {
    Node* child = children_[index];
    children_.erase(children_.begin() + index);
    drawOrderDirty_ = true;
    if (child->running_) child->exitTree();
    if (cleanup) child->cleanupActivity();
    child->parent_ = nullptr;
    child->worldDirty_ = false;
    child->markWorldDirty();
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

void Node::sortDrawOrder() const {
    drawOrderDirty_ = false;
    // Most children keep z-order 0 in order of arrival: then children_ is the draw order
    // and no copy is kept.
    drawOrderIsArrival_ = std::is_sorted(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
        return a->arrival_ < b->arrival_;
    });
    if (drawOrderIsArrival_) {
        drawOrder_.clear();
        return;
    }
    drawOrder_ = children_;
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [](const Node* a, const Node* b) {
        if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
        return a->arrival_ < b->arrival_;
    });
}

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
    if (parent_) scheduler_ = parent_->scheduler_;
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
        scheduler_->remove(this);
        registered_ = false;
    }
}

// ---------------------------------------------------------------- activity

bool Node::hasActivity() const { return !actions_.empty() || !timers_.empty() || frameUpdate_; }

void Node::registerActivity() {
    if (running_ && !registered_ && scheduler_) {
        registered_ = true;
        scheduler_->add(this);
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

size_t Node::stopActionsByTag(int tag) {
    size_t stopped = 0;
    for (auto& a : actions_) {
        if (a && a->tag() == tag) {
            stopped += a->done() ? 0 : 1;
            a->stop();
            a.reset();
        }
    }
    return stopped;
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
        if (t.gathered + 1e-6f < t.interval) continue;
        float elapsed = t.gathered;
        t.gathered = 0.f;
        if (t.once) t.dead = true;
        TimerFn fn = t.fn;  // the callback may reschedule (and so replace) this very timer
        fn(elapsed);
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }), timers_.end());
}

void Node::stepActions(float dt) {
    if (paused_) return;
    const size_t n = actions_.size();
    for (size_t i = 0; i < n && i < actions_.size(); ++i) {
        if (paused_) break;
        RefPtr<Action> a = actions_[i];  // kept alive while it runs its callbacks
        if (!a || a->done()) continue;
        a->step(dt);
        if (a->done() && i < actions_.size() && actions_[i] == a) actions_[i].reset();
    }
    // Most steps end no action: then there is nothing to compact.
    const auto ended = [](const RefPtr<Action>& a) { return !a; };
    if (std::none_of(actions_.begin(), actions_.end(), ended)) return;
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), ended), actions_.end());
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
    if (parent_) inherited = parent_->displayedColor();
    visitWith(r, inherited);
}

// The colour and world transform a visit draws with; false for a hidden node. Inline: it
// runs for every node of every frame.
inline bool Node::prepareVisit(Color4 inherited, Color4& mine) const {
    if (!visible_) return false;
    // A plain node (most are) passes the inherited colour on unchanged, as the
    // multiplication would.
    mine = inherited;
    if (!plainColor_) {
        mine = {uint8_t(tint_.r * inherited.r / 255), uint8_t(tint_.g * inherited.g / 255),
                uint8_t(tint_.b * inherited.b / 255), uint8_t(opacity_ * inherited.a / 255)};
    }
    if (worldDirty_) refreshWorld();
    return true;
}

void Node::visitWith(Renderer& r, Color4 inherited) const {
    Color4 mine;
    if (!prepareVisit(inherited, mine)) return;
    if (children_.empty()) {
        draw(r, world_, mine);
        return;
    }
    const auto& order = childrenInDrawOrder();
    size_t i = 0;
    for (; i < order.size() && order[i]->zOrder_ < 0; ++i) order[i]->visitChild(r, mine);
    draw(r, worldTransform(), mine);
    for (; i < order.size(); ++i) order[i]->visitChild(r, mine);
}

// Leaves (most nodes) are drawn in the parent's loop, without a recursive call.
inline void Node::visitChild(Renderer& r, Color4 inherited) const {
    if (!children_.empty()) {
        visitWith(r, inherited);
        return;
    }
    Color4 mine;
    if (prepareVisit(inherited, mine)) draw(r, world_, mine);
}

}  // namespace eng
