#pragma once
// The chapter screen: three chapter buttons bounce in, locked chapters show their lock, an
// open chapter leads to its level grid; the back button and the back key return to the
// main menu.
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/math.h"
#include "menus/BaseLayer.h"

class BigLevelScene : public BaseLayer {
public:
    static eng::Scene* createScene();
    static BigLevelScene* create();
    // Every picture the screen loads when it is built (its layout's), for loading them ahead.
    static std::vector<std::string> images();
    // What the screen preloads as it is shown: its own pictures, the main menu's (back) and
    // the level grids of the open chapters.
    static std::vector<std::string> preloadedImages();

    bool init() override;

    void initUI();
    void setLockStatus();
    void enterGameAction();
    void exitGameAction();
    void dealButtonClick(eng::Button* button, eng::TouchEventKind kind);

    enum Tag { kBack = 100, kChapter1 = 101, kChapter2 = 102, kChapter3 = 103 };
    static constexpr const char* kClickSound = "btnclick.mp3";

    // Layout nodes (non-owning; the layout holds them). Null where the layout lacks one.
    eng::Button* backBtn = nullptr;
    eng::Button* levelBtn[3] = {};
    eng::Node* lock[3] = {};

    int openBigLevel() const { return openBigLevel_; }
    int chosenChapter() const { return chosen_; }

protected:
    friend struct eng::Create;
    BigLevelScene() = default;

private:
    eng::Node* layout_ = nullptr;  // non-owning: a child of the screen
    eng::Size size_;
    int openBigLevel_ = 1;  // read once, when the screen is built
    int chosen_ = 0;
    eng::Vec2 backHome_, levelHome_[3];
};
