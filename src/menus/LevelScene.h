#pragma once
// The level grid of one chapter: the chapter's background and title, and eight level buttons
// showing their number and the stars won so far, or a lock. An open level starts its game;
// the back button and the back key return to the chapter screen.
#include <array>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/image_view.h"
#include "menus/BaseLayer.h"
#include "state/Chapters.h"

class LevelScene : public BaseLayer {
public:
    static eng::Scene* createScene();
    static LevelScene* create();
    // The pictures the grid of the chapter may load.
    static std::vector<std::string> images(int chapter);
    // What the grid preloads as it is shown: its own pictures, the chapter screen's (back)
    // and a game's of the chapter.
    static std::vector<std::string> preloadedImages(int chapter);

    bool init() override;

    void initUI();
    void setTitleImage(int chapter);
    void loadLevelData(int chapter);
    void enterGameAction() {}
    void exitGameAction() {}
    // The level buttons, and the back button.
    void dealLevelClick(eng::Button* button, eng::TouchEventKind kind);
    void dealButtonClick(eng::Button* button, eng::TouchEventKind kind);

    static constexpr int kBackTag = 100;
    static constexpr const char* kClickSound = "btnclick.mp3";

    // Layout nodes (non-owning; the layout holds them). Null where the layout lacks one.
    eng::Node* levelPanel = nullptr;
    eng::ImageView* levelTitle = nullptr;
    eng::Button* backBtn = nullptr;
    std::array<eng::Button*, chapters::kLevelsPerChapter> levelButtons{};

    int chapter() const { return chapter_; }
    int openLevel() const { return open_; }

protected:
    friend struct eng::Create;
    LevelScene() = default;

private:
    eng::Node* layout_ = nullptr;  // non-owning: a child of the grid
    eng::Size size_;
    int chapter_ = 1;
    int open_ = 1;  // read when the grid is built
};
