#pragma once
// A player that never tires (--autoplay): it plays the running game through the input
// dispatcher exactly as a finger does (touch began, at most one move a frame, ended), so the
// game cannot tell it from a person, and it looks only at what the screen shows: the objects
// on the play layer as they were drawn by the last step (their kind, place and size), the
// dialogs and their buttons, and the HUD's counters and clock. It never reads throws to
// come, timers or the game's bookkeeping.
//
// Its human limits (docs/formats.md, "Autoplay") are those of its profile:
//   - it reacts to an object, fruit or bomb, no sooner than the profile's reaction time
//     after the object came into view (expert 0.2 s, casual 0.35 s), and presses a dialog's
//     button once the button has stood still for 0.3 s;
//   - its one finger moves at most the profile's speed (expert 2,500 design units a second,
//     casual 1,200; a move event lies at most that speed times the frame time from the one
//     before);
//   - the casual player swipes in strokes: at most 0.4 s each, aimed at one to three fruits
//     (drawn by its own generator, seeded the same for every game), with the finger lifted
//     for at least a frame between them; the expert keeps its finger down;
//   - it keeps every move event out of the box of every bomb it has seen, and out of every
//     object whose centre is still below the bottom edge; a finger that does not move makes
//     no move event;
//   - it uses no item unless asked to (useItems), and never changes the blade.
//
// Call frame() once before every step. The expert keeps its finger down through a whole game
// (a long swipe collects combos) and lifts it only to press a button.
#include "desktop/DesktopOnly.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

namespace eng {
class Button;
class Node;
class InputDispatcher;
}  // namespace eng
class GameScene;

namespace app {

class Autoplay {
public:
    static constexpr float kButtonSettleSeconds = 0.3f;
    static constexpr int kFinger = 1;  // the touch id of its finger

    enum class Profile { Expert, Casual };
    struct Limits {
        float reactionSeconds;
        float fingerSpeed;    // design units per second
        float strokeSeconds;  // the longest stroke; 0: the finger stays down
        int fewestPerStroke;  // fruits a stroke aims at, drawn from this range; 0: no limit
        int mostPerStroke;
    };
    static constexpr Limits kExpert{0.2f, 2500.f, 0.f, 0, 0};
    static constexpr Limits kCasual{0.35f, 1200.f, 0.4f, 1, 3};
    static constexpr const Limits& limitsOf(Profile p) { return p == Profile::Casual ? kCasual : kExpert; }
    // Kept for the expert's figures (the tests and the report's default).
    static constexpr float kReactionSeconds = kExpert.reactionSeconds;
    static constexpr float kFingerSpeed = kExpert.fingerSpeed;

    struct Options {
        // Use the xgsy item at the start and the hourglass in the last seconds when the HUD
        // shows some, and try a revive on a loss.
        bool useItems = false;
        Profile profile = Profile::Expert;
    };

    Autoplay();
    explicit Autoplay(Options options);

    // Looks at the running scene and hands this frame's touches to the dispatcher.
    void frame();
    // A game was played and its end dialog passed: the level grid has been up for a second.
    bool done() const { return done_; }
    // Move events it made inside a bomb whose centre was above the bottom edge, each of which
    // set the bomb off (bombs it had not seen yet included).
    int bombTouches() const { return bombTouches_; }

private:
    struct Tracked {
        int type = 0;
        eng::Vec2 position;
        eng::Vec2 velocity;
        double firstInView = -1.0;  // < 0: not in view yet
    };
    struct Seen {
        const eng::Node* node = nullptr;
        int type = 0;
        eng::Vec2 position;
        eng::Vec2 velocity;
        eng::Rect box;
        bool known = false;  // in view for at least the reaction time
    };

    eng::InputDispatcher& input() const;
    void observe(eng::Node* playLayer, double now, float dt);
    eng::Button* buttonToPress(eng::Node* scene, const eng::Node* playLayer);
    void pressWhenSettled(eng::Button* button, float dt, double now);
    // Moves the lifted finger through the air towards p at its speed; true once it is there.
    bool travelTo(eng::Vec2 p);
    // A quick tap (down now, up next frame); false while the finger is still on its way.
    bool tap(eng::Node* button);
    void lift();
    void play(GameScene* game, eng::Node* scene, double now, float dt);
    bool useItem(eng::Node* scene);
    // A move event there would touch a bomb, spoil an object below the edge or leave the screen.
    bool blocked(eng::Vec2 p) const;
    bool aimInto(const eng::Rect& box, eng::Vec2& aim) const;
    bool chooseGoal(eng::Vec2& goal);
    bool stepToward(eng::Vec2 goal, eng::Vec2& next) const;
    bool startPointFree(eng::Node* scene, eng::Vec2 p) const;

    // The casual player's strokes: ends the one under way when it is long enough or has
    // sliced what it aimed at; true when the finger was lifted.
    bool endStroke(double now);
    void countSlices(eng::Vec2 at);

    Options options_;
    Limits limits_;
    // The stroke under way: when the finger came down, the fruits it aims at and those it
    // has gone through; the generator that draws the aims.
    double strokeStart_ = 0.0;
    int strokeAim_ = 0;
    std::vector<const eng::Node*> strokeSliced_;
    unsigned strokeRandom_ = 1;
    double lastNow_ = -1.0;
    float reach_ = 0.f;  // how far the finger can get this frame
    bool fingerDown_ = false;
    eng::Vec2 finger_{400.f, 240.f};
    bool tapDown_ = false;
    eng::Vec2 tapAt_;
    // The dialog button being watched, its place, and how long it has stood still.
    const eng::Node* candidate_ = nullptr;
    eng::Rect candidateBox_;
    float settled_ = 0.f;
    // Buttons pressed, and when: one press each unless it is still there much later.
    std::unordered_map<const eng::Node*, double> pressed_;
    std::unordered_map<const eng::Node*, Tracked> tracked_;
    std::vector<Seen> seen_;
    bool rubLeft_ = false;
    bool xgsyTried_ = false, shalouTried_ = false, reviveTried_ = false;
    bool playedGame_ = false;
    double gridSince_ = -1.0;
    bool done_ = false;
    int bombTouches_ = 0;
};

}  // namespace app
