#pragma once
// The scene tree.
//
// A parent owns its children (one reference each). Everything else that points at a node
// (game fields, listeners, actions) holds a plain non-owning pointer that stays valid while
// the tree holds the node. Transforms are computed lazily behind dirty flags; the getters
// are const and cache their result. Drawing makes each world transform once, parents
// first; only the cosine and sine of a rotation are worked out at once, when it is set.
//
// Children are kept in order of arrival (what children() returns and what name searches
// walk); drawing and touch dispatch use draw order: by z-order, then by order of arrival.
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Action;
class Renderer;
class Scheduler;
class TouchListener;
class KeyListener;

class Node : public Ref {
public:
    static Node* create();

    // ---- geometry (design units, parent space)
    void setPosition(Vec2 p) {
        if (p == position_) return;
        position_ = p;
        markTransformDirty();
    }
    void setPosition(float x, float y) { setPosition({x, y}); }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    Vec2 position() const { return position_; }
    float positionX() const { return position_.x; }
    float positionY() const { return position_.y; }

    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }

    // Degrees, clockwise on screen.
    void setRotation(float degrees);
    float rotation() const { return rotation_; }

    // (0, 0) bottom left of the content, (1, 1) top right.
    void setAnchor(Vec2 a);
    Vec2 anchor() const { return anchor_; }

    virtual void setSize(Size s);
    Size size() const { return size_; }

    // Box of the content in the parent's space (axis-aligned around the transformed content).
    Rect boundingBox() const;

    // Content space -> parent space.
    const Affine& localTransform() const { return localDirty_ ? computeLocal() : local_; }
    // Content space -> world (scene) space.
    const Affine& worldTransform() const { return worldDirty_ ? computeWorld() : world_; }
    Vec2 toWorld(Vec2 local) const { return worldTransform().apply(local); }
    Vec2 toLocal(Vec2 world) const { return worldTransform().inverse().apply(world); }

    // ---- appearance; tint and opacity cascade to the children
    void setVisible(bool v) { visible_ = v; }
    bool visible() const { return visible_; }
    // True when this node and every ancestor are visible.
    bool visibleInTree() const;
    void setTint(Color3 c) {
        tint_ = c;
        plainColor_ = opacity_ == 255 && tint_ == Color3::white();
    }
    Color3 tint() const { return tint_; }
    void setOpacity(uint8_t o) {
        opacity_ = o;
        plainColor_ = opacity_ == 255 && tint_ == Color3::white();
    }
    uint8_t opacity() const { return opacity_; }
    // Opacity and tint as drawn, multiplied down from the ancestors.
    Color4 displayedColor() const;

    // ---- identity
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& name() const { return name_; }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }

    // ---- tree
    void setZOrder(int z);
    int zOrder() const { return zOrder_; }
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    // Removes the child; with cleanup its subtree's actions and timers are stopped too.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    Node* parent() const { return parent_; }
    const std::vector<Node*>& children() const { return children_; }
    // Children sorted by z-order, then order of arrival.
    const std::vector<Node*>& childrenInDrawOrder() const {
        if (drawOrderDirty_) sortDrawOrder();
        return drawOrderIsArrival_ ? children_ : drawOrder_;
    }
    Node* childByName(const std::string& n) const;
    Node* childByTag(int t) const;

    // True while the node is part of the running scene.
    bool isRunning() const { return running_; }
    // Entering, a node takes its parent's scheduler, which steps its activity while it runs;
    // the root of a tree is given one before it enters (the director gives its own to every
    // scene it runs). A tree entered without one keeps its activity unstepped.
    virtual void onEnter();
    virtual void onExit();
    void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }
    Scheduler* scheduler() const { return scheduler_; }

    // ---- activity: actions, per-frame update, timers
    // Runs the action on this node (the node adopts it). Returns it, non-owning.
    Action* run(Action* action);
    void stopAction(Action* action);
    // Returns how many were stopped (0: none of that tag was running).
    size_t stopActionsByTag(int tag);
    void stopAllActions();
    size_t runningActionCount() const;

    // Calls update(dt) once per frame from now on.
    void scheduleFrameUpdate();
    void unscheduleFrameUpdate();
    virtual void update(float dt) {}

    using TimerFn = std::function<void(float elapsed)>;
    // Repeating timer: fires once every `interval` seconds of running time (0: every frame).
    // Seconds are gathered, not caught up, so a long frame fires once. Rescheduling a key
    // replaces its timer.
    void scheduleEvery(const std::string& key, float interval, TimerFn fn);
    // One-shot timer after `delay` seconds.
    void scheduleOnce(const std::string& key, float delay, TimerFn fn);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAll();

    // Pauses this node's own actions and timers (not its children's).
    void pauseActivity();
    void resumeActivity();
    bool activityPaused() const { return paused_; }

    // Stops the actions and timers of this node and its whole subtree.
    void cleanupActivity();

    // ---- input
    void addTouchListener(TouchListener* l);
    void addKeyListener(KeyListener* l);
    void removeInputListeners();
    const std::vector<RefPtr<TouchListener>>& touchListeners() const { return touchListeners_; }
    const std::vector<RefPtr<KeyListener>>& keyListeners() const { return keyListeners_; }

    // ---- drawing
    // Visits the subtree in draw order: z < 0 children, this node, the other children.
    void visit(Renderer& r) const;
    // Draws this node alone; `color` is the cascaded tint and opacity.
    virtual void draw(Renderer& r, const Affine& world, Color4 color) const {}

    // Called by the scheduler, each phase for every active node in turn: the frame update,
    // then the timers, then the actions. What a callback adds starts next frame.
    void stepFrameUpdate(float dt);
    void stepTimers(float dt);
    void stepActions(float dt);
    bool hasActivity() const;

protected:
    Node();
    ~Node() override;

private:
    struct Timer {
        std::string key;
        float interval = 0.f;
        float gathered = 0.f;
        bool once = false;
        bool dead = false;
        TimerFn fn;
    };

    void visitWith(Renderer& r, Color4 inherited) const;
    void visitChild(Renderer& r, Color4 inherited) const;
    bool prepareVisit(Color4 inherited, Color4& mine) const;
    const Affine& computeLocal() const;
    const Affine& computeWorld() const;
    Affine makeLocal() const;
    void refreshLocal() const;
    void refreshWorld() const;
    void sortDrawOrder() const;
    void markTransformDirty() {
        localDirty_ = true;
        markWorldDirty();
    }
    // Invariant: a node whose world transform is dirty has dirty descendants, so the walk
    // stops at the first node that is already dirty (inline: most calls stop right here).
    void markWorldDirty() {
        if (worldDirty_) return;
        worldDirty_ = true;
        if (!children_.empty()) markChildrenWorldDirty();
    }
    void markChildrenWorldDirty();
    void updateLinear();
    void enterTree();
    void exitTree();
    void registerActivity();
    void detachChild(size_t index, bool cleanup);

    // The fields a frame reads for every node come first, so that drawing touches few
    // cache lines per node; names, activity and listeners follow.
    mutable Affine local_;  // a..d kept current by the setters; tx, ty valid unless localDirty_
    mutable Affine world_;
    mutable bool localDirty_ = true;
    mutable bool worldDirty_ = true;
    mutable bool drawOrderDirty_ = false;
    mutable bool drawOrderIsArrival_ = true;  // children_ is already in draw order
    // True when world_ is the identity (scenes, full-screen layers), so children skip the
    // multiplication. Kept only while the node has children: nobody else reads it.
    mutable bool worldIdentity_ = false;
    bool visible_ = true;
    bool plainColor_ = true;  // white tint, full opacity: the inherited colour passes unchanged
    Color3 tint_;
    uint8_t opacity_ = 255;
    Vec2 position_;
    Vec2 anchorPoint_;  // anchor_ in content units (anchor times size)
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    float cos_ = 1.f, sin_ = 0.f;  // of the rotation, worked out when it changes
    Vec2 anchor_;
    Size size_;
    int zOrder_ = 0;
    Node* parent_ = nullptr;                // non-owning
    std::vector<Node*> children_;           // owning (one reference each)
    mutable std::vector<Node*> drawOrder_;  // unused while drawOrderIsArrival_

    std::string name_;
    int tag_ = -1;
    uint64_t arrival_ = 0;

    bool running_ = false;
    bool paused_ = false;
    bool frameUpdate_ = false;
    bool registered_ = false;
    size_t schedulerSlot_ = 0;        // index in the scheduler's entries while registered_
    Scheduler* scheduler_ = nullptr;  // non-owning; the one registered with while registered_
    std::vector<RefPtr<Action>> actions_;
    std::vector<Timer> timers_;

    std::vector<RefPtr<TouchListener>> touchListeners_;
    std::vector<RefPtr<KeyListener>> keyListeners_;

    friend class Scheduler;
};

}  // namespace eng
