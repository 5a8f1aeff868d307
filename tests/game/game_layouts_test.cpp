// The game scene's layouts in the built asset root hold every node the scene looks up, of
// the kind it casts to, hidden or shown as the scene expects them when loaded, and at the
// places the scene's animations start from; and they look right where that can be checked
// by geometry: on screen, not covering each other, one help page in view at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/files.h"
#include "engine/image_view.h"
#include "engine/layout.h"
#include "engine/particles.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/FruitSprite.h"
#include "support/stage.h"
#include "support_game/game_files.h"
#include "ui/UIUtils.h"

namespace {

using eng::Node;
using eng::Rect;
using eng::Vec2;

const char* const kLayouts[] = {"res/GameLayer.csb", "res/GameDialogLayer.csb", "res/WirthLayer.csb",
                                "res/NewHelpLayer.csb", "res/TeachLayer.csb"};
constexpr Rect kScreen{0.f, 0.f, 800.f, 480.f};

enum class Kind { Any, Button, Image, Atlas };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Button:
            return "button";
        case Kind::Image:
            return "image view";
        case Kind::Atlas:
            return "digit label";
        default:
            return "node";
    }
}

bool isKind(Node* n, Kind k) {
    switch (k) {
        case Kind::Button:
            return dynamic_cast<eng::Button*>(n) != nullptr;
        case Kind::Image:
            return dynamic_cast<eng::ImageView*>(n) != nullptr;
        case Kind::Atlas:
            return dynamic_cast<eng::AtlasLabel*>(n) != nullptr;
        default:
            return n != nullptr;
    }
}

// The content rectangle in scene space (the layout root standing at the scene's origin).
Rect worldRect(Node* n) {
    Vec2 c[4] = {n->toWorld({0, 0}), n->toWorld({n->size().width, 0}), n->toWorld({0, n->size().height}),
                 n->toWorld({n->size().width, n->size().height})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool inside(const Rect& inner, const Rect& outer) {
    constexpr float e = 0.5f;
    return inner.minX() >= outer.minX() - e && inner.maxX() <= outer.maxX() + e && inner.minY() >= outer.minY() - e &&
           inner.maxY() <= outer.maxY() + e;
}

// Overlap of more than a pixel, so that neighbours that merely touch pass.
bool overlaps(const Rect& a, const Rect& b) {
    return std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX()) > 1.f &&
           std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()) > 1.f;
}

std::string show(const Rect& r) {
    std::ostringstream out;
    out << "(" << int(r.minX()) << ", " << int(r.minY()) << ") - (" << int(r.maxX()) << ", " << int(r.maxY()) << ")";
    return out.str();
}

Node* directChild(Node* parent, const std::string& name) {
    for (Node* c : parent->children()) {
        if (c->name() == name) return c;
    }
    return nullptr;
}

class GameLayouts : public ::testing::Test {
protected:
    void SetUp() override { testing_support::useGameFiles(); }
    void TearDown() override { eng::FileSystem::get().reset(); }

    // Loads a layout; any log line while loading (a missing picture, a damaged member) fails.
    eng::RefPtr<Node> load(const std::string& name) {
        testing_support::LogCapture log;
        eng::RefPtr<Node> root(eng::loadLayout(name));
        EXPECT_TRUE(root) << name << " does not load";
        for (const std::string& line : log.lines) ADD_FAILURE() << name << ": " << line;
        return root;
    }

    // The node the scene finds by name below `root`, checked for its kind; null (and a
    // failure) when it is missing or of another kind.
    Node* need(Node* root, const std::string& name, Kind kind, const std::string& where) {
        Node* n = UIUtils::seekNodeByName(root, name);
        if (!n) {
            ADD_FAILURE() << where << ": no node \"" << name << "\"";
            return nullptr;
        }
        if (!isKind(n, kind)) {
            ADD_FAILURE() << where << ": \"" << name << "\" is not a " << kindName(kind);
            return nullptr;
        }
        // Tint and opacity cascade: a tinted or faded ancestor would dim what the scene shows.
        eng::Color4 c = n->displayedColor();
        EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255)
            << where << ": \"" << name << "\" is drawn tinted or faded by its ancestors";
        return n;
    }

    testing_support::Stage stage;  // textures are made for the headless renderer
};

// Every picture a layout names is in the asset root and decodes.
void expectPictures(Node* n, const std::string& layout) {
    if (auto* iv = dynamic_cast<eng::ImageView*>(n); iv && !iv->imageFile().empty()) {
        EXPECT_NE(iv->texture(), nullptr) << layout << ": \"" << n->name() << "\" has no picture";
    }
    // A button without pictures that covers the screen (and beyond, for a host that makes the
    // design area taller) is a dialog's touch shield: it only keeps taps from what lies
    // beneath.
    if (auto* b = dynamic_cast<eng::Button*>(n); b && b->size().width < 800.f) {
        EXPECT_NE(b->normalTexture(), nullptr) << layout << ": button \"" << n->name() << "\" has no picture";
    }
    if (auto* a = dynamic_cast<eng::AtlasLabel*>(n)) {
        EXPECT_NE(a->texture(), nullptr) << layout << ": label \"" << n->name() << "\" has no glyphs";
    }
    if (auto* s = dynamic_cast<eng::Sprite*>(n)) {
        EXPECT_NE(s->texture(), nullptr) << layout << ": sprite \"" << n->name() << "\" has no picture";
    }
    for (Node* c : n->children()) expectPictures(c, layout);
}

TEST_F(GameLayouts, EveryLayoutLoadsWithoutAComplaintAndHasItsPictures) {
    for (const char* name : kLayouts) {
        eng::RefPtr<Node> root = load(name);
        if (root) expectPictures(root.get(), name);
    }
}

// The HUD lies around the glows of the item buttons, frames of "effect.png": every picture
// it shows comes from that sheet too, or the HUD splits into a draw call per picture. The
// juice bursts fly between fruit halves, so their drop is in the fruit sheet.
TEST_F(GameLayouts, HudIsPackedWithTheGlows) {
    eng::TextureCache& cache = eng::TextureCache::get();
    std::vector<std::string> hud = eng::layoutImages("res/GameLayer.csb");
    ASSERT_FALSE(hud.empty());
    for (int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 50, 100, 111}) {
        hud.push_back("task_" + std::to_string(number) + ".png");
    }
    for (const std::string& picture : hud) EXPECT_EQ(cache.packedSheetOf(picture), "effect.png") << picture;
    for (const char* juice : FruitSprite::particleNames) {
        eng::ParticleConfig config;
        ASSERT_TRUE(eng::ParticleConfig::load(juice, config));
        EXPECT_EQ(cache.packedSheetOf(config.texture), "fruits.png") << juice;
    }
}

TEST_F(GameLayouts, GameLayerHoldsTheHudOnScreenWithoutOverlaps) {
    eng::RefPtr<Node> root = load("res/GameLayer.csb");
    ASSERT_TRUE(root);
    struct Row {
        const char* name;
        Kind kind;
        bool visible;
    };
    const Row rows[] = {
        {"Task_1", Kind::Image, false},  {"Task_2", Kind::Image, false},  {"Task_3", Kind::Image, false},
        {"Score", Kind::Atlas, true},    {"Time", Kind::Atlas, true},     {"BackBtn", Kind::Button, true},
        {"Equip_1", Kind::Button, true}, {"Equip_2", Kind::Button, true}, {"Item_1", Kind::Button, true},
        {"Item_2", Kind::Button, true},  {"Level2T", Kind::Any, false},   {"Right_head", Kind::Any, false},
        {"Left_head", Kind::Any, false},
    };
    for (const Row& r : rows) {
        Node* n = need(root.get(), r.name, r.kind, "GameLayer");
        if (!n) continue;
        EXPECT_EQ(n->visible(), r.visible) << r.name << " as loaded";
        if (r.kind != Kind::Any) {
            EXPECT_TRUE(inside(worldRect(n), kScreen)) << r.name << " lies off screen: " << show(worldRect(n));
        }
    }
    // Each goal picture carries its own progress label.
    for (const char* task : {"Task_1", "Task_2", "Task_3"}) {
        Node* t = UIUtils::seekNodeByName(root.get(), task);
        ASSERT_NE(t, nullptr);
        Node* num = directChild(t, "Num");
        EXPECT_TRUE(num && isKind(num, Kind::Atlas)) << task << " has no direct digit label \"Num\"";
    }
    // The clock shows "00:30": its glyph strip must hold the colon after the ten digits.
    auto* time = dynamic_cast<eng::AtlasLabel*>(UIUtils::seekNodeByName(root.get(), "Time"));
    ASSERT_TRUE(time && time->texture());
    EXPECT_EQ(time->firstChar(), '0');
    EXPECT_GE(time->texture()->width(), int(11 * time->glyphSize().width));

    // The buttons, and the free-gift button the scene adds at (x of "Equip_1", 330), must
    // not cover one another.
    std::vector<std::pair<std::string, Rect>> hud;
    for (const char* b : {"BackBtn", "Equip_1", "Equip_2", "Item_1", "Item_2"}) {
        if (Node* n = UIUtils::seekNodeByName(root.get(), b)) hud.emplace_back(b, worldRect(n));
    }
    // The in-use marks stick out of their buttons.
    for (const char* b : {"Equip_1", "Equip_2"}) {
        if (Node* have = UIUtils::seekNodeByName(UIUtils::seekNodeByName(root.get(), b), "Have")) {
            hud.emplace_back(std::string(b) + " > Have", worldRect(have));
        }
    }
    Node* equip1 = UIUtils::seekNodeByName(root.get(), "Equip_1");
    ASSERT_NE(equip1, nullptr);
    EXPECT_EQ(equip1->parent()->toWorld({0, 0}), Vec2(0, 0)) << "Equip_1's x is read as a screen x";
    eng::RefPtr<eng::Button> gift(eng::Button::create("freeGift/mfdj.png"));
    ASSERT_NE(gift->normalTexture(), nullptr);
    Vec2 g(equip1->position().x, 330.f);
    hud.emplace_back("free gift", Rect(g.x - gift->size().width / 2, g.y - gift->size().height / 2, gift->size().width,
                                       gift->size().height));
    for (size_t i = 0; i < hud.size(); ++i) {
        for (size_t j = i + 1; j < hud.size(); ++j) {
            // A mark may sit on its own button.
            if (hud[j].first.rfind(hud[i].first + " >", 0) == 0) continue;
            EXPECT_FALSE(overlaps(hud[i].second, hud[j].second))
                << hud[i].first << " " << show(hud[i].second) << " covers " << hud[j].first << " "
                << show(hud[j].second);
        }
    }
}

TEST_F(GameLayouts, HudButtonsCarryTheirDecorations) {
    eng::RefPtr<Node> root = load("res/GameLayer.csb");
    ASSERT_TRUE(root);
    struct Row {
        const char* button;
        const char* child;
        Kind kind;
    };
    const Row rows[] = {
        {"Equip_1", "Effect", Kind::Image}, {"Equip_1", "Tips", Kind::Image}, {"Equip_1", "Have", Kind::Image},
        {"Equip_2", "Effect", Kind::Image}, {"Equip_2", "Tips", Kind::Image}, {"Equip_2", "Have", Kind::Image},
        {"Item_1", "Effect", Kind::Image},  {"Item_1", "Num", Kind::Atlas},   {"Item_2", "Effect", Kind::Image},
        {"Item_2", "Num", Kind::Atlas},
    };
    for (const Row& r : rows) {
        Node* button = UIUtils::seekNodeByName(root.get(), r.button);
        ASSERT_NE(button, nullptr) << r.button;
        Node* n = need(button, r.child, r.kind, r.button);
        if (!n) continue;
        // On screen at its place; the prompt starts each slide 150 to the left, under the
        // button.
        Rect rect = worldRect(n);
        EXPECT_TRUE(inside(rect, kScreen)) << r.button << " > " << r.child << " lies off screen: " << show(rect);
        if (std::string(r.child) == "Tips") {
            EXPECT_LT(n->zOrder(), 0) << r.button << "'s prompt must slide out from behind the button";
        }
    }
}

TEST_F(GameLayouts, HeadsRestBelowTheBottomCornersAndPeekInWhenMoved) {
    eng::RefPtr<Node> root = load("res/GameLayer.csb");
    ASSERT_TRUE(root);
    struct Row {
        const char* name;
        Vec2 rest;
        Vec2 peek;  // the move of the xgsy item
    };
    const Row rows[] = {{"Left_head", {-45, -110}, {100, 100}}, {"Right_head", {845, -110}, {-100, 100}}};
    for (const Row& r : rows) {
        Node* head = need(root.get(), r.name, Kind::Any, "GameLayer");
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->position(), r.rest) << r.name;
        EXPECT_EQ(head->parent()->toWorld({0, 0}), Vec2(0, 0)) << r.name << " must rest in screen coordinates";
        ASSERT_GT(head->size().width, 0.f) << r.name << " has no picture";
        EXPECT_LE(worldRect(head).maxY(), 0.f) << r.name << " shows at rest: " << show(worldRect(head));
        head->setPosition(r.rest.x + r.peek.x, r.rest.y + r.peek.y);
        Rect peek = worldRect(head);
        EXPECT_TRUE(overlaps(peek, kScreen) && peek.maxY() > 60.f) << r.name << " hardly peeks in: " << show(peek);
    }
}

TEST_F(GameLayouts, DialogLayerHoldsFourHiddenDialogsWithTheirWidgets) {
    eng::RefPtr<Node> root = load("res/GameDialogLayer.csb");
    ASSERT_TRUE(root);
    struct Row {
        const char* dialog;
        const char* name;
        Kind kind;
        bool direct;  // the scene reads it as a direct child of the dialog
    };
    const Row rows[] = {
        {"PauseLayer", "ContinueBtn", Kind::Button, false},
        {"PauseLayer", "MainBtn", Kind::Button, false},
        {"PauseLayer", "ExitBtn", Kind::Button, false},
        {"TaskLayer", "Start_btn", Kind::Button, false},
        {"TaskLayer", "Double_btn", Kind::Button, false},
        {"TaskLayer", "TaskImage", Kind::Image, false},
        {"OverLayer", "GO_Return_Btn", Kind::Button, false},
        {"OverLayer", "GO_Close_Btn", Kind::Button, false},
        {"OverLayer", "GO_Score_TA", Kind::Atlas, true},
        {"WinLayer", "GW_Confirm", Kind::Button, false},
        {"WinLayer", "GW_Close", Kind::Button, false},
        {"WinLayer", "GW_Score", Kind::Atlas, true},
        {"WinLayer", "Star_2", Kind::Any, true},
        {"WinLayer", "Star_3", Kind::Any, true},
    };
    for (const char* d : {"PauseLayer", "TaskLayer", "OverLayer", "WinLayer"}) {
        Node* dialog = need(root.get(), d, Kind::Any, "GameDialogLayer");
        ASSERT_NE(dialog, nullptr);
        // The pop-in shows the dialog's parent: that must be the root the scene hides.
        EXPECT_EQ(dialog->parent(), root.get()) << d;
        EXPECT_FALSE(dialog->visible()) << d << " as loaded";
        EXPECT_TRUE(inside(worldRect(dialog), kScreen)) << d << " does not fit the screen: " << show(worldRect(dialog));
    }
    for (const Row& r : rows) {
        Node* dialog = UIUtils::seekNodeByName(root.get(), r.dialog);
        ASSERT_NE(dialog, nullptr);
        Node* n = need(dialog, r.name, r.kind, r.dialog);
        if (!n) continue;
        if (r.direct) {
            EXPECT_EQ(n->parent(), dialog) << r.name << " must be a direct child of " << r.dialog;
        }
        Rect rect = worldRect(n);
        Vec2 mid(rect.midX(), rect.midY());
        EXPECT_TRUE(worldRect(dialog).contains(mid)) << r.name << " lies outside " << r.dialog;
    }
    Node* win = UIUtils::seekNodeByName(root.get(), "WinLayer");
    ASSERT_NE(win, nullptr);
    for (const char* hidden : {"Star_2", "Star_3"}) {
        Node* s = directChild(win, hidden);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->visible()) << hidden << " as loaded";
    }
    Node* first = directChild(win, "Star_1");
    ASSERT_NE(first, nullptr) << "every win shows a first star";
    EXPECT_TRUE(first->visible());
}

TEST_F(GameLayouts, GoalPicturesAndTheAdvertButtonFitTheGoalDialog) {
    eng::RefPtr<Node> root = load("res/GameDialogLayer.csb");
    ASSERT_TRUE(root);
    Node* task = UIUtils::seekNodeByName(root.get(), "TaskLayer");
    ASSERT_NE(task, nullptr);
    auto* image = dynamic_cast<eng::ImageView*>(UIUtils::seekNodeByName(task, "TaskImage"));
    ASSERT_NE(image, nullptr);
    image->setAutoSize(true);
    for (int chapter = 1; chapter <= 3; ++chapter) {
        for (int level = 1; level <= 8; ++level) {
            std::string file = std::to_string(chapter) + "/GamePrompt_" + std::to_string(level) + ".png";
            ASSERT_TRUE(image->loadImage(file)) << file;
            Rect r = worldRect(image);
            EXPECT_TRUE(inside(r, worldRect(task))) << file << " spills out of the goal dialog: " << show(r);
            for (const char* b : {"Start_btn", "Double_btn"}) {
                Node* button = UIUtils::seekNodeByName(task, b);
                ASSERT_NE(button, nullptr);
                EXPECT_FALSE(overlaps(r, worldRect(button))) << file << " covers " << b;
            }
        }
    }
    // With adverts the scene gives the doubling button a picture of its own.
    auto* doubling = dynamic_cast<eng::Button*>(UIUtils::seekNodeByName(task, "Double_btn"));
    Node* start = UIUtils::seekNodeByName(task, "Start_btn");
    ASSERT_TRUE(doubling && start);
    ASSERT_TRUE(doubling->loadNormalImage("freeGift/GamePrompt_Dialog_Btn_DoubScore.png"));
    EXPECT_FALSE(overlaps(worldRect(doubling), worldRect(start))) << show(worldRect(doubling));
    EXPECT_TRUE(inside(worldRect(doubling), worldRect(task))) << show(worldRect(doubling));
}

TEST_F(GameLayouts, FlashCoversTheWholeScreenAtFullStrength) {
    eng::RefPtr<Node> root = load("res/WirthLayer.csb");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->visible());
    EXPECT_EQ(root->opacity(), 255) << "the fade-out starts from full strength";
    bool covered = false;
    std::vector<Node*> todo{root.get()};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (!n->visibleInTree()) continue;
        auto* layer = dynamic_cast<eng::ColorLayer*>(n);
        auto* image = dynamic_cast<eng::ImageView*>(n);
        if ((layer || (image && image->texture())) && inside(kScreen, worldRect(n))) covered = true;
        todo.insert(todo.end(), n->children().begin(), n->children().end());
    }
    EXPECT_TRUE(covered) << "no visible layer or picture covers the screen";
}

// The names of the pages that are shown and overlap the screen.
std::vector<std::string> pagesInView(const std::vector<Node*>& pages) {
    std::vector<std::string> out;
    for (Node* p : pages) {
        if (p->visibleInTree() && overlaps(worldRect(p), kScreen)) out.push_back(p->name());
    }
    return out;
}

TEST_F(GameLayouts, HelpPagesSlideInOneAtATimeAndPageFiveShowsAlone) {
    auto pagesOf = [&](Node* root, std::vector<Node*>& pages) {
        for (int i = 1; i <= 5; ++i) {
            std::string name = "Help_" + std::to_string(i);
            Node* p = need(root, name, Kind::Any, "NewHelpLayer");
            ASSERT_NE(p, nullptr);
            for (const char* b : {"OK1_btn", "Ok2_btn"}) {
                Node* button = directChild(p, b);
                EXPECT_TRUE(button && isKind(button, Kind::Button)) << name << " has no direct button " << b;
            }
            pages.push_back(p);
        }
        for (Node* p : pages) EXPECT_EQ(p->parent(), pages[0]->parent()) << p->name() << " has its own parent";
    };
    // Level 1: page 1 pops in, then each press moves all five pages by (-800, 0).
    {
        eng::RefPtr<Node> root = load("res/NewHelpLayer.csb");
        ASSERT_TRUE(root);
        std::vector<Node*> pages;
        pagesOf(root.get(), pages);
        ASSERT_EQ(pages.size(), 5u);
        EXPECT_EQ(directChild(pages[2], "Ok2_btn")->tag(), 2012) << "page 3 leads on to page 4";
        pages[0]->parent()->setVisible(true);
        pages[0]->setVisible(true);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(pagesInView(pages), std::vector<std::string>{"Help_" + std::to_string(k + 1)})
                << "after " << k << " slides";
            Rect r = worldRect(pages[k]);
            EXPECT_TRUE(inside(r, kScreen)) << pages[k]->name() << " is cut off: " << show(r);
            for (const char* b : {"OK1_btn", "Ok2_btn"}) {
                EXPECT_TRUE(inside(worldRect(directChild(pages[k], b)), kScreen)) << pages[k]->name() << " " << b;
            }
            for (Node* p : pages) p->setPosition(p->position().x - 800.f, p->position().y);
        }
    }
    // Level 2: page 5 pops in on its own.
    {
        eng::RefPtr<Node> root = load("res/NewHelpLayer.csb");
        ASSERT_TRUE(root);
        std::vector<Node*> pages;
        pagesOf(root.get(), pages);
        ASSERT_EQ(pages.size(), 5u);
        pages[4]->parent()->setVisible(true);
        pages[4]->setVisible(true);
        EXPECT_EQ(pagesInView(pages), std::vector<std::string>{"Help_5"});
        EXPECT_TRUE(inside(worldRect(pages[4]), kScreen)) << show(worldRect(pages[4]));
    }
}

TEST_F(GameLayouts, LessonsShowTheirButtonWhereTheHudHasIt) {
    eng::RefPtr<Node> teach = load("res/TeachLayer.csb");
    eng::RefPtr<Node> game = load("res/GameLayer.csb");
    ASSERT_TRUE(teach && game);
    struct Row {
        const char* lesson;
        bool visible;
        const char* button;
        Vec2 pointerRest;
    };
    const Row rows[] = {{"XgsyLayer", true, "Item_2", {810, 215}}, {"ShalouLayer", false, "Item_1", {810, 240}}};
    for (const Row& r : rows) {
        Node* lesson = directChild(teach.get(), r.lesson);
        ASSERT_NE(lesson, nullptr) << r.lesson << " must be a direct child of the root";
        EXPECT_EQ(lesson->visible(), r.visible) << r.lesson << " as loaded";
        Node* button = directChild(lesson, r.button);
        Node* pointer = directChild(lesson, "F_1");
        Node* marker = directChild(lesson, "F_2");
        ASSERT_TRUE(button && isKind(button, Kind::Button)) << r.lesson << " has no direct button " << r.button;
        ASSERT_TRUE(pointer && marker) << r.lesson << " lacks F_1 or F_2";
        need(lesson, r.button, Kind::Button, r.lesson);
        EXPECT_EQ(pointer->position(), r.pointerRest) << r.lesson << " F_1";
        // The pointer travels to the marker, which marks the lesson's button, which stands
        // where the player finds the real one.
        EXPECT_TRUE(worldRect(button).contains(marker->toWorld({marker->size().width / 2, marker->size().height / 2})))
            << r.lesson << ": F_2 is not on the button";
        Node* hud = UIUtils::seekNodeByName(game.get(), r.button);
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(worldRect(button), worldRect(hud)) << r.lesson << "'s " << r.button << " is not over the HUD's";
    }
}

}  // namespace
