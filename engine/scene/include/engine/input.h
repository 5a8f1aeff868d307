#pragma once
// Touch and key input.
//
// Touches arrive in design units (origin bottom left). On a new touch the dispatcher asks
// the touch listeners of the scene it was handed (the running one: the director hands it
// over at every switch) topmost-drawn first (reverse draw order; hidden
// subtrees are skipped). A listener claims the touch by returning true from onBegan and
// then receives its moves and its end (or cancel). A swallowing listener that claims a touch
// hides it from every listener below it; a non-swallowing one lets it go on down.
// Key events go to every key listener of the running scene in the same order.
#include <functional>
#include <map>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;  // design units
    Vec2 previous;
    Vec2 start;
};

class TouchListener : public Ref {
public:
    static TouchListener* create() { return new TouchListener(); }
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = false;
    bool enabled = true;
    Node* owner = nullptr;  // non-owning; cleared when the owner goes away
};

enum class Key { Back, Other };

// One event as it was handed to the dispatcher, for recording a run (replays).
struct InputEvent {
    enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, KeyPressed, KeyReleased };
    Kind kind = Kind::TouchBegan;
    int id = 0;  // touches
    Vec2 at;     // touches, design units
    Key key = Key::Other;
};

class KeyListener : public Ref {
public:
    static KeyListener* create() { return new KeyListener(); }
    std::function<void(Key)> onPressed;
    std::function<void(Key)> onReleased;
    bool enabled = true;
    Node* owner = nullptr;  // non-owning
};

class InputDispatcher {
public:
    // The tree whose listeners events go to (non-owning; null: none). Its owner hands over
    // the running scene at every switch and null before the scene goes.
    void setScene(Node* scene) { scene_ = scene; }
    Node* scene() const { return scene_; }
    void touchBegan(int id, Vec2 design);
    void touchMoved(int id, Vec2 design);
    void touchEnded(int id, Vec2 design);
    void touchCancelled(int id, Vec2 design);
    void keyPressed(Key k);
    void keyReleased(Key k);
    // Forgets every touch in flight (a scene switch); their claimants get onCancelled.
    void cancelAll();
    bool touchActive(int id) const { return touches_.count(id) != 0; }
    // The nodes whose listeners claimed a touch in flight (non-owning; empty for none), for
    // checks of what a touch reached.
    std::vector<Node*> claimantsOf(int id) const;
    // While disabled (a scene transition), new touches and keys are ignored.
    void setEnabled(bool e) { enabled_ = e; }
    // Sees every event handed to the six calls above, before it is dispatched or ignored;
    // the cancels the dispatcher makes itself (a scene switch, a lost end) are not shown.
    // Empty: nobody watches.
    void setObserver(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }

private:
    struct Active {
        Touch touch;
        std::vector<RefPtr<TouchListener>> claimants;
    };
    std::vector<RefPtr<TouchListener>> collectTouchListeners() const;
    void notify(InputEvent::Kind kind, int id, Vec2 p, Key key = Key::Other) const {
        if (observer_) observer_(InputEvent{kind, id, p, key});
    }
    void cancel(int id, Vec2 p);
    std::map<int, Active> touches_;
    Node* scene_ = nullptr;
    bool enabled_ = true;
    std::function<void(const InputEvent&)> observer_;
};

}  // namespace eng
