#pragma once
// The title screen: logo and picture slide in, then the sound switch, exit and start. Start
// leads to the chapter screen (after the first-game award for a new player); the host's
// answers decide the more-games and about buttons and what Exit does.
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/math.h"
#include "menus/BaseLayer.h"

class MainScene : public BaseLayer {
public:
    static eng::Scene* createScene();
    static MainScene* create();
    // Every picture the menu may load when it is built (its layout's and the code-made
    // buttons'), for loading them ahead.
    static std::vector<std::string> images();
    // What the menu preloads as it is shown: its own pictures, its dialogs' and the chapter
    // screen's.
    static std::vector<std::string> preloadedImages();

    bool init() override;

    void initUI();
    void enterGameAction();
    void exitGameAction();
    void exitGame();
    // Shared by every button of the menu.
    void dealButtonClick(eng::Button* button, eng::TouchEventKind kind);

    // Button tags.
    enum Tag {
        kStart = 1,
        kExit = 2,
        kMusic = 3,
        kQuit = 4,
        kCloseExit = 6,
        kAcceptAward = 7,
        kCloseAward = 8,
        kMore = 9,
        kAbout = 10,
    };
    static constexpr const char* kClickSound = "btnclick.ogg";
    static constexpr const char* kMenuMusic = "mainmenu.mp3";

    // Nodes of the layout and the code-made buttons (all non-owning: the layout and the menu
    // hold them). Null where the layout lacks the node or the host's answers made no button.
    eng::Button* musicBtn = nullptr;
    eng::Button* startBtn = nullptr;
    eng::Button* exitBtn = nullptr;
    eng::Node* gameLogo = nullptr;
    eng::Node* xxImage = nullptr;
    eng::Node* exitLayer = nullptr;
    eng::Node* loginLayer = nullptr;
    eng::Button* moreBtn = nullptr;
    eng::Button* aboutBtn = nullptr;

protected:
    friend struct eng::Create;
    MainScene() = default;

private:
    eng::Button* findButton(eng::Node* root, const char* name, int tag);
    eng::Button* makeCodeButton(const char* normal, const char* pressed, int tag, float y);

    eng::Node* layout_ = nullptr;  // non-owning: a child of the menu
    eng::Size size_;
    int sdkKind_ = 0;
    eng::Vec2 musicHome_, startHome_, exitHome_, logoHome_, xxHome_, moreHome_, aboutHome_;
};
