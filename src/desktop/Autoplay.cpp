#include "desktop/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/FruitSprite.h"
#include "game/GameScene.h"
#include "ui/Toast.h"
#include "ui/UIUtils.h"

namespace app {
namespace {

constexpr float kScreenWidth = 800.f, kScreenHeight = 480.f;
const eng::Rect kScreen(0.f, 0.f, kScreenWidth, kScreenHeight);
// How far the finger keeps out of a box it avoids, and how far inside a fruit it aims.
constexpr float kAvoidMargin = 4.f;
constexpr float kAimInset = 3.f;
// The finger's reach counts at most this much of a long frame: a real screen reports a
// moving finger many times a second, so one event never spans a long jump.
constexpr float kLongestStep = 1.f / 30.f;
// A button pressed is left alone this long (its dialog is closing); still there after it,
// it is pressed again.
constexpr double kPressAgainSeconds = 1.5;
// After the game, the level grid shows this long before the bot is done.
constexpr double kGridSeconds = 1.0;
// Half the width of the rub over the big fruit: every move over it counts.
constexpr float kRubHalfWidth = 8.f;
// Objects that move further than this between two frames are taken for new ones (a node
// freed and another made at its address).
constexpr float kSameObjectDistance = 150.f;

eng::Rect worldBox(const eng::Node* n) {
    return n->worldTransform().applyToRect(eng::Rect(0.f, 0.f, n->size().width, n->size().height));
}

eng::Vec2 centre(const eng::Rect& r) { return {r.midX(), r.midY()}; }

eng::Rect inflate(const eng::Rect& r, float by) {
    return eng::Rect(r.minX() - by, r.minY() - by, r.size.width + 2 * by, r.size.height + 2 * by);
}

eng::Vec2 clampInto(eng::Vec2 p, const eng::Rect& r) {
    return {std::clamp(p.x, r.minX(), r.maxX()), std::clamp(p.y, r.minY(), r.maxY())};
}

// The first node of that name in the shown part of the tree.
eng::Node* findShown(eng::Node* n, const std::string& name) { return UIUtils::seekShownNodeByName(n, name); }

// A button that can be pressed now, with its middle on the screen, and what it is part of.
struct ShownButton {
    eng::Button* button;
    const std::string* lesson;  // the name of the lesson layer it is in, or null
    bool message;               // on the message dialog (which has no names: it is known by its look)
};

// Every such button in the shown part of the tree, in tree order. The play layer holds no
// buttons, only what flies and what it leaves behind, and is not searched.
void shownButtons(eng::Node* n, const eng::Node* skip, const std::string* lesson, bool message,
                  std::vector<ShownButton>& out) {
    if (!n || !n->visible() || n == skip) return;
    if (n->name() == "XgsyLayer" || n->name() == "ShalouLayer") lesson = &n->name();
    if (dynamic_cast<Toast*>(n)) message = true;
    if (auto* b = dynamic_cast<eng::Button*>(n);
        b && b->touchEnabled() && b->enabled() && kScreen.contains(centre(worldBox(b)))) {
        out.push_back({b, lesson, message});
    }
    for (eng::Node* c : n->children()) shownButtons(c, skip, lesson, message, out);
}

// Whether any shown, pressable button covers the point (a touch beginning there would press it).
bool onAButton(eng::Node* n, eng::Vec2 p) {
    if (!n || !n->visible()) return false;
    if (auto* b = dynamic_cast<eng::Button*>(n); b && b->touchEnabled() && b->enabled() && b->hitTest(p)) return true;
    for (eng::Node* c : n->children()) {
        if (onAButton(c, p)) return true;
    }
    return false;
}

// The number a HUD digit label shows ("3", or "00:07" for the clock: the seconds).
int shownNumber(eng::Node* label) {
    auto* digits = dynamic_cast<eng::AtlasLabel*>(label);
    if (!digits) return -1;
    const std::string& text = digits->text();
    const size_t colon = text.find(':');
    return std::atoi(text.c_str() + (colon == std::string::npos ? 0 : colon + 1));
}

GameScene* gameOn(eng::Node* scene) {
    if (!scene) return nullptr;
    for (eng::Node* c : scene->children()) {
        if (auto* g = dynamic_cast<GameScene*>(c)) return g;
    }
    return nullptr;
}

}  // namespace

Autoplay::Autoplay() : Autoplay(Options{}) {}
Autoplay::Autoplay(Options options) : options_(options), limits_(limitsOf(options.profile)) {}

eng::InputDispatcher& Autoplay::input() const { return eng::Director::get().input(); }

void Autoplay::frame() {
    eng::Director& d = eng::Director::get();
    const double now = d.totalTime();
    const float dt = lastNow_ < 0 ? 0.f : float(now - lastNow_);
    lastNow_ = now;
    reach_ = limits_.fingerSpeed * std::min(dt, kLongestStep);
    if (fingerDown_ && !input().touchActive(kFinger)) fingerDown_ = false;  // a scene switch cancelled it
    if (tapDown_) {
        input().touchEnded(kFinger, tapAt_);
        tapDown_ = false;
        return;
    }
    if (done_ || d.inTransition()) return;
    eng::Node* scene = d.runningScene();
    GameScene* game = gameOn(scene);
    if (!game) {
        if (playedGame_) {
            if (gridSince_ < 0) gridSince_ = now;
            done_ = now - gridSince_ >= kGridSeconds;
        }
        return;
    }
    playedGame_ = true;
    if (eng::Button* button = buttonToPress(scene, game->playLayer)) {
        pressWhenSettled(button, dt, now);
        return;
    }
    candidate_ = nullptr;
    play(game, scene, now, dt);
}

eng::Button* Autoplay::buttonToPress(eng::Node* scene, const eng::Node* playLayer) {
    std::vector<ShownButton> shown;
    shownButtons(scene, playLayer, nullptr, false, shown);
    auto find = [&](const char* name, const char* lesson = nullptr) -> eng::Button* {
        for (const ShownButton& s : shown) {
            if (s.button->name() != name) continue;
            if (lesson ? (s.lesson && *s.lesson == lesson) : !s.lesson) return s.button;
        }
        return nullptr;
    };
    std::vector<eng::Button*> wanted;
    // The lessons first: their buttons stand over the HUD's.
    wanted.push_back(find("Item_2", "XgsyLayer"));
    wanted.push_back(find("Item_1", "ShalouLayer"));
    for (const ShownButton& s : shown) {
        if (s.message) wanted.push_back(s.button);
    }
    for (const char* name : {"OK1_btn", "Start_btn", "ContinueBtn", "GW_Confirm"}) wanted.push_back(find(name));
    eng::Button* revive = find("GO_Return_Btn");
    wanted.push_back(revive && options_.useItems && !reviveTried_ ? revive : find("GO_Close_Btn"));
    const double now = eng::Director::get().totalTime();
    for (eng::Button* b : wanted) {
        if (!b) continue;
        auto it = pressed_.find(b);
        if (it != pressed_.end() && now - it->second < kPressAgainSeconds) continue;
        return b;
    }
    return nullptr;
}

void Autoplay::pressWhenSettled(eng::Button* button, float dt, double now) {
    const eng::Rect box = worldBox(button);
    if (button != candidate_ || !(box == candidateBox_)) {
        candidate_ = button;
        candidateBox_ = box;
        settled_ = 0.f;
    } else {
        settled_ += dt;
    }
    // The finger leaves the screen at once and travels to the button while it settles.
    if (settled_ + 1e-6f < kButtonSettleSeconds) {
        if (fingerDown_) {
            lift();
        } else {
            travelTo(centre(box));
        }
        return;
    }
    if (tap(button)) {
        pressed_[button] = now;
        if (button->name() == "GO_Return_Btn") reviveTried_ = true;
        candidate_ = nullptr;
    }
}

void Autoplay::lift() {
    input().touchEnded(kFinger, finger_);
    fingerDown_ = false;
}

bool Autoplay::travelTo(eng::Vec2 p) {
    const eng::Vec2 d = p - finger_;
    const float length = d.length();
    if (length <= reach_) {
        finger_ = p;
        return true;
    }
    finger_ += d * (reach_ / length);
    return false;
}

bool Autoplay::tap(eng::Node* button) {
    if (fingerDown_) {
        lift();
        return false;
    }
    const eng::Vec2 p = centre(worldBox(button));
    if (!travelTo(p)) return false;
    input().touchBegan(kFinger, p);
    tapDown_ = true;
    tapAt_ = p;
    return true;
}

void Autoplay::observe(eng::Node* playLayer, double now, float dt) {
    seen_.clear();
    std::unordered_map<const eng::Node*, Tracked> next;
    for (eng::Node* child : playLayer->children()) {
        auto* object = dynamic_cast<FruitSprite*>(child);
        if (!object || !object->visible()) continue;
        Seen s;
        s.type = object->getType();
        s.position = object->position();
        s.box = object->boundingBox();
        Tracked t;
        auto it = tracked_.find(object);
        if (it != tracked_.end() && it->second.type == s.type &&
            it->second.position.distance(s.position) < kSameObjectDistance) {
            t = it->second;
            if (dt > 0.f) t.velocity = (s.position - t.position) * (1.f / dt);
        }
        t.type = s.type;
        t.position = s.position;
        if (t.firstInView < 0 && s.box.intersects(kScreen)) t.firstInView = now;
        s.velocity = t.velocity;
        s.known = t.firstInView >= 0 && now - t.firstInView + 1e-6 >= limits_.reactionSeconds;
        s.node = object;
        next[object] = t;
        seen_.push_back(s);
    }
    tracked_.swap(next);
}

bool Autoplay::blocked(eng::Vec2 p) const {
    if (!kScreen.contains(p)) return true;
    for (const Seen& s : seen_) {
        if (!s.known) continue;
        // A bomb goes off; anything still below the bottom edge is spoiled (and counted).
        if ((s.type == FruitSprite::kBombType || s.position.y < 0.f) && inflate(s.box, kAvoidMargin).contains(p)) {
            return true;
        }
    }
    return false;
}

bool Autoplay::aimInto(const eng::Rect& box, eng::Vec2& aim) const {
    if (!box.intersects(kScreen)) return false;
    const eng::Rect inner = box.size.width > 2 * kAimInset && box.size.height > 2 * kAimInset
                                ? inflate(box, -kAimInset)
                                : eng::Rect(box.midX(), box.midY(), 0.f, 0.f);
    const eng::Rect onScreen(1.f, 1.f, kScreenWidth - 2.f, kScreenHeight - 2.f);
    // The nearest point of the fruit, or else the nearest of a few others that no bomb covers.
    const eng::Vec2 tries[] = {clampInto(finger_, inner),    centre(inner),
                               {inner.minX(), inner.minY()}, {inner.maxX(), inner.minY()},
                               {inner.minX(), inner.maxY()}, {inner.maxX(), inner.maxY()},
                               {inner.midX(), inner.minY()}, {inner.midX(), inner.maxY()},
                               {inner.minX(), inner.midY()}, {inner.maxX(), inner.midY()}};
    float best = std::numeric_limits<float>::max();
    for (eng::Vec2 p : tries) {
        p = clampInto(p, onScreen);
        if (!box.contains(p) || blocked(p)) continue;
        const float d = finger_.distance(p);
        if (d < best) {
            best = d;
            aim = p;
        }
    }
    return best < std::numeric_limits<float>::max();
}

bool Autoplay::chooseGoal(eng::Vec2& goal) {
    // The big fruit: every move event over it counts, so the finger rubs to and fro on it.
    for (const Seen& s : seen_) {
        if (s.type != FruitSprite::kBigFruitType || !s.known) continue;
        const eng::Vec2 p = centre(s.box) + eng::Vec2(rubLeft_ ? -kRubHalfWidth : kRubHalfWidth, 0.f);
        if (blocked(p)) continue;
        rubLeft_ = !rubLeft_;
        goal = p;
        return true;
    }
    // Else the fruit it can reach soonest, aimed where it will be by then.
    float best = std::numeric_limits<float>::max();
    for (const Seen& s : seen_) {
        if (s.type < 0 || s.type >= FruitSprite::kFruitKinds || !s.known || s.position.y <= 0.f) continue;
        eng::Vec2 aim;
        if (!aimInto(s.box, aim)) continue;
        const float distance = finger_.distance(aim);
        if (distance <= reach_) {
            if (distance / limits_.fingerSpeed < best) {
                best = distance / limits_.fingerSpeed;
                goal = aim;
            }
            continue;
        }
        const float t = distance / limits_.fingerSpeed;
        const eng::Vec2 ahead = aim + s.velocity * t;
        const eng::Vec2 centreAhead = s.position + s.velocity * t;
        // Gone below the edge or off the screen by the time the finger gets there.
        if (centreAhead.y <= 2.f || !kScreen.contains(centreAhead)) continue;
        if (t < best) {
            best = t;
            goal = clampInto(ahead, eng::Rect(1.f, 1.f, kScreenWidth - 2.f, kScreenHeight - 2.f));
        }
    }
    return best < std::numeric_limits<float>::max();
}

bool Autoplay::endStroke(double now) {
    if (limits_.strokeSeconds <= 0.f || !fingerDown_) return false;
    const bool aimMet = limits_.mostPerStroke > 0 && int(strokeSliced_.size()) >= strokeAim_;
    if (!aimMet && now - strokeStart_ + 1e-6 < limits_.strokeSeconds) return false;
    lift();
    return true;
}

void Autoplay::countSlices(eng::Vec2 at) {
    if (limits_.mostPerStroke <= 0) return;
    for (const Seen& s : seen_) {
        if (s.type < 0 || s.type >= FruitSprite::kFruitKinds || s.position.y < 0.f || !s.box.contains(at)) continue;
        if (std::find(strokeSliced_.begin(), strokeSliced_.end(), s.node) == strokeSliced_.end()) {
            strokeSliced_.push_back(s.node);
        }
    }
}

bool Autoplay::stepToward(eng::Vec2 goal, eng::Vec2& next) const {
    const eng::Vec2 d = goal - finger_;
    const float length = d.length();
    if (reach_ <= 0.f) return false;
    if (length < 0.5f) {
        // Already there (the finger came down on it): a touch slices only as it moves.
        for (eng::Vec2 nudge : {eng::Vec2(1.f, 0.f), eng::Vec2(-1.f, 0.f), eng::Vec2(0.f, 1.f), eng::Vec2(0.f, -1.f)}) {
            if (!blocked(finger_ + nudge)) {
                next = finger_ + nudge;
                return true;
            }
        }
        return false;
    }
    if (length <= reach_ && !blocked(goal)) {
        next = goal;
        return true;
    }
    // A box in the way: head for the corner of it that makes the shortest way round.
    eng::Vec2 target = goal;
    const int samples = int(length / 5.f) + 1;
    for (const Seen& s : seen_) {
        if (!s.known || (s.type != FruitSprite::kBombType && s.position.y >= 0.f)) continue;
        const eng::Rect around = inflate(s.box, kAvoidMargin);
        bool crosses = false;
        for (int i = 1; i <= samples && !crosses; ++i) crosses = around.contains(finger_ + d * (float(i) / samples));
        if (!crosses) continue;
        const eng::Rect wide = inflate(s.box, 3 * kAvoidMargin);
        const eng::Vec2 corners[] = {{wide.minX(), wide.minY()},
                                     {wide.maxX(), wide.minY()},
                                     {wide.minX(), wide.maxY()},
                                     {wide.maxX(), wide.maxY()}};
        float shortest = std::numeric_limits<float>::max();
        for (eng::Vec2 c : corners) {
            if (!kScreen.contains(c)) continue;
            const float way = finger_.distance(c) + c.distance(goal);
            if (way < shortest) {
                shortest = way;
                target = c;
            }
        }
        break;
    }
    // The step that gets nearest the target, from straight on to turning back.
    const eng::Vec2 toTarget = target - finger_;
    const float base = std::atan2(toTarget.y, toTarget.x);
    const float full = std::min(reach_, toTarget.length());
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k <= 18; ++k) {
        const float turn = float((k + 1) / 2) * (k % 2 ? 1.f : -1.f) * 3.14159265f / 9.f;  // 20 degrees a step
        for (float len : {full, full * 0.5f}) {
            const eng::Vec2 p = finger_ + eng::Vec2(std::cos(base + turn), std::sin(base + turn)) * len;
            if (blocked(p)) continue;
            const float left = p.distance(target);
            if (left < best) {
                best = left;
                next = p;
            }
        }
    }
    return best < std::numeric_limits<float>::max();
}

bool Autoplay::startPointFree(eng::Node* scene, eng::Vec2 p) const { return !blocked(p) && !onAButton(scene, p); }

bool Autoplay::useItem(eng::Node* scene) {
    if (!xgsyTried_) {
        eng::Node* button = findShown(scene, "Item_2");
        if (!button || shownNumber(findShown(button, "Num")) < 1) {
            xgsyTried_ = true;
        } else {
            if (tap(button)) xgsyTried_ = true;
            return true;
        }
    }
    if (!shalouTried_) {
        eng::Node* button = findShown(scene, "Item_1");
        const int secondsLeft = shownNumber(findShown(scene, "Time"));
        if (button && secondsLeft >= 0 && secondsLeft <= 3) {
            if (shownNumber(findShown(button, "Num")) < 1) {
                shalouTried_ = true;
            } else {
                if (tap(button)) shalouTried_ = true;
                return true;
            }
        }
    }
    return false;
}

void Autoplay::play(GameScene* game, eng::Node* scene, double now, float dt) {
    if (!game->playLayer) return;
    observe(game->playLayer, now, dt);
    if (options_.useItems && useItem(scene)) return;
    if (endStroke(now)) return;  // lifted: the next stroke starts in a later frame
    eng::Vec2 goal;
    if (!chooseGoal(goal)) return;  // nothing to slice: the finger rests (and makes no event)
    if (!fingerDown_) {
        // Down where the goal is, or else in the middle, never on a button: through the air
        // at the finger's speed first.
        eng::Vec2 start = goal;
        if (!startPointFree(scene, start)) start = {400.f, 240.f};
        if (!startPointFree(scene, start)) return;
        if (!travelTo(start)) return;
        input().touchBegan(kFinger, start);
        fingerDown_ = true;
        strokeStart_ = now;
        strokeSliced_.clear();
        if (limits_.mostPerStroke > 0) {
            strokeRandom_ = strokeRandom_ * 1103515245u + 12345u;
            const int span = limits_.mostPerStroke - limits_.fewestPerStroke + 1;
            strokeAim_ = limits_.fewestPerStroke + int((strokeRandom_ >> 16) % unsigned(span));
        }
        return;
    }
    eng::Vec2 next;
    if (!stepToward(goal, next)) return;
    input().touchMoved(kFinger, next);
    finger_ = next;
    countSlices(next);
    for (const Seen& s : seen_) {
        if (s.type == FruitSprite::kBombType && s.position.y >= 0.f && s.box.contains(next)) ++bombTouches_;
    }
}

}  // namespace app
