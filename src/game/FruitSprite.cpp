/*
 * Builds the fruits, the bomb and the big fruit, throws the first two on a random arc and splits a
 * sliced fruit into falling halves. The fruit and bomb factories end in popFruitSprite(), which
 * reads the current chapter from GameManager, so the chapter must be set before an object is made;
 * the end of the flight removes the object from its parent. The type number ties the rest
 * together: it indexes the name tables, gives the colour group and tells cut() whether there are
 * halves.
 */
#include "game/FruitSprite.h"

#include "engine/action.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "state/Random.h"
#include "ui/UIUtils.h"

const char* const FruitSprite::fruitNames[kFruitKinds] = {
    "Fruit_Qpg", "Fruit_Hgl", "Fruit_Hm",  "Fruit_Hbl", "Fruit_Hg", "Fruit_Tc", "Fruit_Sm",
    "Fruit_Xg",  "Fruit_Yt",  "Fruit_Hpg", "Fruit_Xj",  "Fruit_Cm", "Fruit_Xl", "Fruit_Nm"};
// Integer division puts types 0 to 2 in group 0, type 5 in group 1 and types 12 and 13 in group 4.
// One index reads this table and particleNames, so both must keep the same colour order.
const char* const FruitSprite::markNames[5] = {"Fruit_Mark_Green_", "Fruit_Mark_Orange_", "Fruit_Mark_Red_",
                                               "Fruit_Mark_White_", "Fruit_Mark_Yellow_"};
const char* const FruitSprite::particleNames[5] = {"green.plist", "orange.plist", "red.plist", "white.plist",
                                                   "yellow.plist"};
const char* const FruitSprite::bombFrames[4] = {"Fruit_Bmob_Jfzd_1.png", "Fruit_Bmob_Jfzd_2.png",
                                                "Fruit_Bmob_Jfzd_3.png", "Fruit_Bmob_Jfzd_4.png"};
const char* const FruitSprite::bigFruitFrames[5] = {"Fruit_Lz_Frame_1.png", "Fruit_Lz_Frame_2.png",
                                                    "Fruit_Lz_Frame_3.png", "Fruit_Lz_Frame_4.png",
                                                    "Fruit_Lz_Frame_5.png"};
const bool FruitSprite::leftHalfOnTop[kFruitKinds] = {false, true,  true, false, false, false, true,
                                                      true,  false, true, false, true,  true,  false};

namespace {
constexpr const char* kLogChannel = "FruitSprite";
// Uniform in [-1, 1) from the game's rand().
float signedRandom() { return float(app::uniform01() * 2.0 - 1.0); }
}  // namespace

FruitSprite* FruitSprite::create() { return eng::Create::initialised<FruitSprite>(); }

bool FruitSprite::init() { return Sprite::init(); }

FruitSprite* FruitSprite::createFruitSprite(int type) {
    if (type < 0 || type >= kFruitKinds) {
        eng::log::debugf(kLogChannel, "no fruit of type %d", type);
        return nullptr;
    }
    FruitSprite* f = create();
    if (!f) return nullptr;
    f->setFrame(std::string(fruitNames[type]) + ".png");
    f->setType(type);
    f->setIsCut(false);
    f->setParticleName(particleNames[type / 3]);
    f->setMarkName(markNames[type / 3]);
    f->popFruitSprite();
    return f;
}

FruitSprite* FruitSprite::createBomSprite() {
    FruitSprite* b = create();
    if (!b) return nullptr;
    b->setFrame(bombFrames[0]);
    b->setType(kBombType);
    b->setIsCut(false);
    b->run(UIUtils::getEffectAction(4, bombFrames, 0.2f));
    b->popFruitSprite();
    return b;
}

// Starts 100 below the bottom edge and climbs to the middle of the 800 by 480 layer in one second.
// No removal step follows, so it stays there until other code takes it away.
FruitSprite* FruitSprite::createBigLZSprite() {
    FruitSprite* b = create();
    if (!b) return nullptr;
    b->setFrame(bigFruitFrames[0]);
    b->setType(kBigFruitType);
    b->setIsCut(false);
    b->setParticleName("red.plist");
    b->setMarkName("Fruit_Mark_Red_");
    b->setPosition(400.f, -100.f);
    b->setScale(2.f);
    b->run(eng::act::moveTo(1.f, {400.f, 240.f}));
    return b;
}

void FruitSprite::changeDLZImage(int index) {
    if (index < 0 || index > 4) return;
    setFrame(bigFruitFrames[index]);
}

void FruitSprite::popFruitSprite() {
    using namespace eng;
    const chapters::Arc kind = chapters::chapter(GameManager::getInstance()->getBigLevelId()).arc;
    // The draws keep this order, so a seeded game throws the same arcs.
    const float x0 = 400.f + 100.f * signedRandom();
    const float dx = 150.f * signedRandom();
    float y0 = -100.f, e = 0.f, h;
    Action* secondJump = nullptr;
    // x0 lies between 300 and 500 and dx within 150 of zero, so the end stays between 0 and 800,
    // the layer's width. With x0 = 450 and dx = 100 the arc bends over x = 350 and ends at 250.
    const float endX = x0 - 2.f * dx;
    if (kind == chapters::Arc::DoubleJump) {
        // The arc ends at y0 - e = -100 + 340 = 240, in mid-screen, which is where the second jump
        // takes over before it drops to -100.
        e = -340.f;
        h = 800.f + 100.f * signedRandom();
        secondJump = act::bezierTo(kSecondJumpSeconds, {endX, 240.f}, {endX, 800.f}, {endX, -100.f});
    } else if (kind == chapters::Arc::Fall) {
        y0 = 580.f;  // from above the top edge
        // The control height is far below the layer, but a cubic curve only leans towards it: with
        // h = -420 the path dips from 580 to about 136 and leaves over the top again.
        h = 100.f * signedRandom() - 420.f;
    } else {
        // Rise: chapter 1's, and the arc any other chapter number falls back to.
        h = 900.f + 100.f * signedRandom();
    }
    Action* spin = act::rotateBy(kFlightSeconds, 360.f * signedRandom());
    Action* arc = act::bezierTo(kFlightSeconds, {x0, y0}, {x0 - dx, h}, {endX, y0 - e});
    setPosition(x0, y0);
    setAnchor({0.5f, 0.5f});
    Action* remove = act::call([this] { removeFromParent(true); });
    Action* flight = secondJump ? act::sequence({arc, secondJump, remove}) : act::sequence({arc, remove});
    // The spin first: the flight's last step removes the object, which stops what is left.
    run(act::spawn({spin, flight}));
}

// Reads the fruit's position and angle, so call it before the fruit is removed. It does not look
// at isCut: a second call adds a second set of pieces.
void FruitSprite::cut(eng::Node* layer) {
    using namespace eng;
    if (!layer || type < 0 || type >= kFruitKinds) return;
    const std::string stem = fruitNames[type];
    const Vec2 at = position();
    Sprite* left = Sprite::createWithFrameName(stem + "_Left.png");
    left->setPosition(at + Vec2(-30.f, 0.f));
    left->setRotation(rotation());
    Sprite* right = Sprite::createWithFrameName(stem + "_Right.png");
    right->setPosition(at + Vec2(30.f, 0.f));
    right->setRotation(rotation());
    const Vec2 lp = left->position(), rp = right->position();
    ParticleSystem* juice = ParticleSystem::create(particleName);
    juice->setPosition(at);
    // A child added later is drawn over the ones before it.
    if (leftHalfOnTop[type]) {
        layer->addChild(right);
        layer->addChild(juice);
        layer->addChild(left);
    } else {
        layer->addChild(left);
        layer->addChild(juice);
        layer->addChild(right);
    }
    // The halves keep the fruit's angle as they fall. A fall ends wholly below the bottom edge,
    // where nothing sees or touches a half, so it goes then instead of piling up on the layer;
    // the burst goes when its last particle dies.
    juice->setAutoRemoveOnFinish(true);
    // For a fruit cut at (400, 300) the left half goes from (370, 300) to (270, -100), the right
    // one from (430, 300) to (530, -100).
    left->run(
        act::sequence({act::bezierTo(1.f, lp + Vec2(-10.f, 10.f), lp + Vec2(-120.f, -10.f), {lp.x - 100.f, -100.f}),
                       act::call([left] { left->removeFromParent(true); })}));
    right->run(
        act::sequence({act::bezierTo(1.f, rp + Vec2(10.f, 10.f), rp + Vec2(120.f, -10.f), {rp.x + 100.f, -100.f}),
                       act::call([right] { right->removeFromParent(true); })}));
}
