// The menu screens' layouts as built into the asset root: every node the screens look up
// by name, of the widget kind they cast it to, with the visibility they expect as loaded,
// and placed so that the enter and leave moves and the code-made buttons work on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/image_view.h"
#include "engine/layout.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "support_game/game_stage.h"
#include "ui/UIUtils.h"

namespace {

using testing_support::GameStage;
using testing_support::LogCapture;

constexpr float kW = 800.f, kH = 480.f;
const eng::Rect kScreen(0, 0, kW, kH);

enum class Kind { AnyNode, Button, Image };

eng::Rect worldBox(const eng::Node* n) {
    return n->worldTransform().applyToRect(eng::Rect(0, 0, n->size().width, n->size().height));
}

// Inside, edges included.
bool within(const eng::Rect& inner, const eng::Rect& outer) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// Overlapping by more than a shared edge.
bool overlaps(const eng::Rect& a, const eng::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::string describe(const eng::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%d, %d) - (%d, %d)", int(r.minX()), int(r.minY()), int(r.maxX()), int(r.maxY()));
    return text;
}

class MenuLayouts : public ::testing::Test {
protected:
    eng::Node* load(const std::string& name) {
        held_.emplace_back(eng::loadLayout(name));
        eng::Node* root = held_.back().get();
        EXPECT_NE(root, nullptr) << name << " did not load";
        return root;
    }

    // The node the screen finds with seekNodeByName below `under`, checked for its kind. A
    // button must have a size, or no touch can reach it.
    eng::Node* expectNode(eng::Node* under, const std::string& name, Kind kind, const std::string& where) {
        eng::Node* n = UIUtils::seekNodeByName(under, name);
        if (!n) {
            ADD_FAILURE() << where << ": no node \"" << name << "\"";
            return nullptr;
        }
        if (kind == Kind::Button) {
            auto* b = dynamic_cast<eng::Button*>(n);
            EXPECT_NE(b, nullptr) << where << ": \"" << name << "\" is not a button";
            EXPECT_GT(n->size().width * n->size().height, 0.f) << where << ": \"" << name << "\" has no touch area";
        } else if (kind == Kind::Image) {
            EXPECT_NE(dynamic_cast<eng::ImageView*>(n), nullptr)
                << where << ": \"" << name << "\" is not an image view";
        }
        return n;
    }

    eng::Node* directChild(eng::Node* parent, const std::string& name, Kind kind, const std::string& where) {
        eng::Node* n = expectNode(parent, name, kind, where);
        if (n) {
            EXPECT_EQ(n->parent(), parent) << where << ": \"" << name << "\" is not a direct child";
        }
        return n;
    }

    GameStage stage;

private:
    std::vector<eng::RefPtr<eng::Node>> held_;
};

// A node moved to `start` (its parent's space) lies wholly outside the screen.
void expectOffScreenAt(eng::Node* n, eng::Vec2 start, const std::string& what) {
    eng::Vec2 home = n->position();
    n->setPosition(start);
    eng::Rect box = worldBox(n);
    EXPECT_FALSE(overlaps(box, kScreen)) << what << " still shows at its starting point: " << describe(box);
    n->setPosition(home);
}

TEST_F(MenuLayouts, MainSceneHoldsTheMenuNodesOfTheRightKinds) {
    eng::Node* root = load("res/MainScene.csb");
    ASSERT_NE(root, nullptr);
    struct Expected {
        const char* parent;  // searched below this node; null: the layout's root
        const char* name;
        Kind kind;
    };
    const Expected table[] = {
        {nullptr, "StartBtn", Kind::Button},      {nullptr, "ExitBtn", Kind::Button},
        {nullptr, "MusicBtn", Kind::Button},      {nullptr, "GameLogo", Kind::AnyNode},
        {nullptr, "XXImage", Kind::AnyNode},      {nullptr, "ExitBg", Kind::AnyNode},
        {"ExitBg", "ExitLayer", Kind::AnyNode},   {"ExitLayer", "Exit_btn", Kind::Button},
        {"ExitLayer", "Close_btn", Kind::Button}, {nullptr, "LoginLayer", Kind::AnyNode},
        {"LoginLayer", "IsOk_btn", Kind::Button}, {"LoginLayer", "Close_btn", Kind::Button},
    };
    for (const Expected& e : table) {
        eng::Node* under = e.parent ? UIUtils::seekNodeByName(root, e.parent) : root;
        ASSERT_NE(under, nullptr) << e.parent;
        expectNode(under, e.name, e.kind, e.parent ? e.parent : "MainScene");
    }
    // The two "Close_btn" are different buttons: each dialog closes itself.
    EXPECT_NE(UIUtils::seekNodeByName(UIUtils::seekNodeByName(root, "ExitLayer"), "Close_btn"),
              UIUtils::seekNodeByName(UIUtils::seekNodeByName(root, "LoginLayer"), "Close_btn"));
}

TEST_F(MenuLayouts, MainSceneDialogsAreHiddenAndPopInOverTheWholeScreen) {
    eng::Node* root = load("res/MainScene.csb");
    ASSERT_NE(root, nullptr);
    for (const char* box : {"ExitLayer", "LoginLayer"}) {
        SCOPED_TRACE(box);
        eng::Node* dialog = UIUtils::seekNodeByName(root, box);
        ASSERT_NE(dialog, nullptr);
        eng::Node* backing = dialog->parent();
        ASSERT_NE(backing, nullptr);
        // Nothing of a dialog shows until the menu pops it in.
        EXPECT_FALSE(dialog->visible());
        EXPECT_FALSE(backing->visible());
        // The pop-in shows only the box and its backing: everything above must be visible
        // already, and the backing must cover the screen.
        for (eng::Node* up = backing->parent(); up; up = up->parent()) EXPECT_TRUE(up->visible()) << up->name();
        EXPECT_TRUE(within(kScreen, worldBox(backing))) << describe(worldBox(backing));
        // The dim backing must not dim the box itself: colour and opacity cascade.
        eng::Color4 drawn = dialog->displayedColor();
        EXPECT_EQ(drawn, (eng::Color4{255, 255, 255, 255})) << "the box is drawn tinted or see-through";
        // The box grows from its middle and ends wholly on screen.
        EXPECT_EQ(dialog->anchor(), eng::Vec2(0.5f, 0.5f));
        EXPECT_TRUE(within(worldBox(dialog), kScreen)) << describe(worldBox(dialog));
        // Its buttons lie on the box, where a finger finds them once it is shown.
        for (eng::Node* c : dialog->children()) {
            if (dynamic_cast<eng::Button*>(c)) {
                EXPECT_TRUE(within(worldBox(c), kScreen)) << c->name();
            }
        }
    }
    EXPECT_EQ(UIUtils::seekNodeByName(root, "ExitLayer")->parent(), UIUtils::seekNodeByName(root, "ExitBg"));
}

// While a dialog of the menu is shown, a touch that misses its buttons reaches nothing of
// the menu beneath (the backing holds a full-screen catcher below the box).
TEST_F(MenuLayouts, AShownMenuDialogKeepsTouchesFromTheMenuBeneath) {
    eng::Node* root = load("res/MainScene.csb");
    ASSERT_NE(root, nullptr);
    stage.scene->addChild(root);
    std::vector<std::string> released;
    auto watch = [&](eng::Node* under, const char* name) {
        auto* b = dynamic_cast<eng::Button*>(UIUtils::seekNodeByName(under, name));
        EXPECT_NE(b, nullptr) << name;
        if (b) {
            b->setTouchCallback([&released](eng::Button* sender, eng::TouchEventKind kind) {
                if (kind == eng::TouchEventKind::Ended) released.push_back(sender->name());
            });
        }
        return b;
    };
    std::vector<eng::Button*> menu;
    for (const char* name : {"StartBtn", "MusicBtn", "ExitBtn"}) menu.push_back(watch(root, name));
    for (const char* box : {"ExitLayer", "LoginLayer"}) {
        SCOPED_TRACE(box);
        eng::Node* dialog = UIUtils::seekNodeByName(root, box);
        ASSERT_NE(dialog, nullptr);
        const char* own = std::string(box) == "ExitLayer" ? "Exit_btn" : "IsOk_btn";
        eng::Button* buttons[] = {watch(dialog, own), watch(dialog, "Close_btn")};
        dialog->parent()->setVisible(true);
        dialog->setVisible(true);
        released.clear();
        for (eng::Button* b : menu) {
            if (b) stage.tapNode(b);
        }
        EXPECT_TRUE(released.empty()) << released.front() << " took a touch through the dialog";
        released.clear();
        for (eng::Button* b : buttons) {
            if (!b) continue;
            stage.tapNode(b);
            ASSERT_EQ(released.size(), 1u) << b->name();
            EXPECT_EQ(released.back(), b->name());
            released.clear();
        }
        dialog->setVisible(false);
        dialog->parent()->setVisible(false);
    }
    // Hidden again, the dialogs leave the menu its touches.
    ASSERT_NE(menu[0], nullptr);
    stage.tapNode(menu[0]);
    EXPECT_EQ(released, std::vector<std::string>{"StartBtn"});
}

TEST_F(MenuLayouts, MainSceneLeavesRoomForTheMovesAndTheCodeMadeButtons) {
    eng::Node* root = load("res/MainScene.csb");
    ASSERT_NE(root, nullptr);
    const char* moving[] = {"MusicBtn", "StartBtn", "ExitBtn", "GameLogo", "XXImage"};
    for (const char* name : moving) {
        eng::Node* n = UIUtils::seekNodeByName(root, name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_TRUE(n->visible()) << name;
        EXPECT_TRUE(within(worldBox(n), kScreen)) << name << " at home: " << describe(worldBox(n));
    }
    // The enter moves start each node just outside an edge; the leave moves end there.
    auto* music = UIUtils::seekNodeByName(root, "MusicBtn");
    auto* exit = UIUtils::seekNodeByName(root, "ExitBtn");
    auto* logo = UIUtils::seekNodeByName(root, "GameLogo");
    auto* picture = UIUtils::seekNodeByName(root, "XXImage");
    expectOffScreenAt(music, {-100.f, music->position().y}, "MusicBtn");
    expectOffScreenAt(exit, {kW + 100.f, exit->position().y}, "ExitBtn");
    expectOffScreenAt(logo, {logo->position().x, kH + 100.f}, "GameLogo");
    expectOffScreenAt(picture, {picture->position().x, -100.f}, "XXImage");

    // The more-games and about buttons stand at (x of MusicBtn, 400) and (x, 200); a
    // button of up to 80 x 80 there must cover none of the layout's buttons and pictures.
    float x = music->position().x;
    for (float y : {400.f, 200.f}) {
        eng::Rect place(x - 40.f, y - 40.f, 80.f, 80.f);
        EXPECT_TRUE(within(place, kScreen)) << "y " << y;
        for (const char* name : moving) {
            eng::Rect box = worldBox(UIUtils::seekNodeByName(root, name));
            EXPECT_FALSE(overlaps(place, box))
                << "a code-made button at y " << y << " covers " << name << " " << describe(box);
        }
    }
}

TEST_F(MenuLayouts, ChapterScreenHasThreeLockedCardsThatSlideInFromTheSides) {
    eng::Node* root = load("res/BigLevelLayer.csb");
    ASSERT_NE(root, nullptr);
    eng::Node* back = expectNode(root, "BackBtn", Kind::Button, "BigLevelLayer");
    std::vector<eng::Rect> boxes;
    if (back) boxes.push_back(worldBox(back));
    for (int n = 1; n <= 3; ++n) {
        std::string name = "LevelBtn_" + std::to_string(n);
        SCOPED_TRACE(name);
        eng::Node* card = expectNode(root, name, Kind::Button, "BigLevelLayer");
        ASSERT_NE(card, nullptr);
        eng::Rect box = worldBox(card);
        EXPECT_TRUE(within(box, kScreen)) << describe(box);
        for (const eng::Rect& other : boxes) EXPECT_FALSE(overlaps(box, other)) << describe(box);
        boxes.push_back(box);
        // Each card's own lock, shown as loaded: the screen hides the open chapters' locks
        // and leaves the others as they are.
        eng::Node* lock = UIUtils::seekNodeByName(card, "Lock");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->visible());
        EXPECT_TRUE(worldBox(lock).contains({box.midX(), box.midY()})) << "the lock does not cover its card";
    }
    // Chapters 1 and 3 come in from the left and right edges (chapter 2 rises from below
    // through the bottom edge, which a card taller than 200 cannot leave entirely).
    eng::Node* first = UIUtils::seekNodeByName(root, "LevelBtn_1");
    eng::Node* third = UIUtils::seekNodeByName(root, "LevelBtn_3");
    expectOffScreenAt(first, {-100.f, first->position().y}, "LevelBtn_1");
    expectOffScreenAt(third, {kW + 100.f, third->position().y}, "LevelBtn_3");
}

TEST_F(MenuLayouts, LevelGridHasEightTilesWithNumberLockAndStars) {
    eng::Node* root = load("res/LevelLayer.csb");
    ASSERT_NE(root, nullptr);
    eng::Node* panel = expectNode(root, "LevelPanel", Kind::AnyNode, "LevelLayer");
    eng::Node* title = expectNode(root, "LevelTitle", Kind::Image, "LevelLayer");
    eng::Node* back = expectNode(root, "BackBtn", Kind::Button, "LevelLayer");
    ASSERT_TRUE(panel && title && back);
    // The title takes the size of each chapter's title picture.
    EXPECT_TRUE(static_cast<eng::ImageView*>(title)->autoSize());
    std::vector<eng::Rect> boxes{worldBox(back)};
    for (int i = 1; i <= 8; ++i) {
        std::string name = "Level_" + std::to_string(i);
        SCOPED_TRACE(name);
        eng::Node* tile = directChild(panel, name, Kind::Button, "LevelPanel");
        ASSERT_NE(tile, nullptr);
        eng::Rect box = worldBox(tile);
        EXPECT_TRUE(within(box, kScreen)) << describe(box);
        for (const eng::Rect& other : boxes) EXPECT_FALSE(overlaps(box, other)) << describe(box);
        boxes.push_back(box);
        // As loaded a tile is an open level without stars: the grid hides the number and
        // shows the lock of a locked level, and shows one star per star won.
        eng::Node* num = directChild(tile, "Num_Image", Kind::Image, name);
        eng::Node* lock = directChild(tile, "Lock", Kind::Image, name);
        EXPECT_TRUE(num && num->visible());
        EXPECT_TRUE(lock && !lock->visible());
        for (int s = 1; s <= 3; ++s) {
            eng::Node* star = directChild(tile, "Star_" + std::to_string(s), Kind::AnyNode, name);
            if (!star) continue;
            EXPECT_FALSE(star->visible()) << star->name();
            EXPECT_TRUE(within(worldBox(star), box)) << star->name() << " sticks out of its tile";
        }
    }
}

TEST_F(MenuLayouts, LoadingScreenCoversTheScreen) {
    eng::Node* root = load("res/LoadingLayer.csb");
    ASSERT_NE(root, nullptr);
    bool covered = false;
    for (eng::Node* c : root->children()) covered = covered || (c->visible() && within(kScreen, worldBox(c)));
    EXPECT_TRUE(covered) << "no picture fills the loading screen";
}

// The loader logs every picture it misses and every member it cannot use; the menu layouts
// must load without one.
TEST_F(MenuLayouts, MenuLayoutsLoadWithoutAWarning) {
    for (const char* name :
         {"res/LoadingLayer.csb", "res/MainScene.csb", "res/BigLevelLayer.csb", "res/LevelLayer.csb"}) {
        LogCapture log;
        load(name);
        for (const std::string& line : log.lines) {
            EXPECT_EQ(line.find("layout:"), std::string::npos) << line;
        }
    }
}

}  // namespace
