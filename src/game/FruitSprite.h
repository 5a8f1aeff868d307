#pragma once
// Everything that flies across the play layer: the fourteen fruits, the bomb and the big
// fruit. Each knows its pictures, the juice it spills, the arc it is thrown on (which depends
// on the chapter being played) and how it falls apart in two halves when sliced.
//
// The factories return an object nobody owns yet; the play layer that it is added to and the
// game scene's list of flying objects each hold a reference.
#include <string>

#include "engine/sprite.h"

class FruitSprite : public eng::Sprite {
public:
    static constexpr int kFruitKinds = 14;
    static constexpr int kBombType = 14;
    static constexpr int kBigFruitType = 50;

    // Frame-name stems of the fruits by type: whole "<stem>.png", halves "<stem>_Left.png"
    // and "<stem>_Right.png".
    static const char* const fruitNames[kFruitKinds];
    // By colour group (type / 3): the juice stain stem ("<mark>1.png" / "<mark>2.png") and
    // the juice burst.
    static const char* const markNames[5];
    static const char* const particleNames[5];
    static const char* const bombFrames[4];
    static const char* const bigFruitFrames[5];
    // Which half of a cut fruit of each type is drawn over the other.
    static const bool leftHalfOnTop[kFruitKinds];

    static FruitSprite* create();
    // A fruit of type 0 to 13, already thrown; null for any other type (logged).
    static FruitSprite* createFruitSprite(int type);
    // An animated bomb, already thrown.
    static FruitSprite* createBomSprite();
    // The big fruit, rising into the middle of the play layer; never thrown.
    static FruitSprite* createBigLZSprite();

    bool init() override;

    virtual int getType() const { return type; }
    virtual void setType(int t) { type = t; }
    virtual bool getIsCut() const { return isCut; }
    virtual void setIsCut(bool c) { isCut = c; }
    virtual std::string getParticleName() const { return particleName; }
    virtual void setParticleName(std::string n) { particleName = std::move(n); }
    virtual std::string getMarkName() const { return markName; }
    virtual void setMarkName(std::string n) { markName = std::move(n); }

    // Shows state `index` (0 to 4) of the big fruit.
    void changeDLZImage(int index);
    // Places the object at its launch point and starts its flight on the chapter's arc.
    void popFruitSprite();
    // Adds the two falling halves and the juice burst of this fruit to `layer`. The caller
    // removes the fruit itself and leaves the stain.
    void cut(eng::Node* layer);

    // Seconds of the main arc, and of chapter 2's second jump.
    static constexpr float kFlightSeconds = 2.5f;
    static constexpr float kSecondJumpSeconds = 2.0f;

protected:
    friend struct eng::Create;
    FruitSprite() = default;
    ~FruitSprite() override = default;

private:
    int type = 0;
    bool isCut = false;
    std::string particleName;
    std::string markName;
};
