/*
 * Checks how the widgets size themselves, take touches and draw. Touches are sent through
 * stage.driver as points and find their widget through the scene, so a button or menu is added
 * under stage.scene before it is touched. Buttons and menu items answer through callbacks that
 * record what they hear; images, labels and layers are judged by size, texture and the renderer's
 * count of quads. In every test the MediaStage comes first, since the scene and the driver are
 * reached through it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/image_view.h"
#include "engine/menu.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/text_label.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

namespace {

// Strings let a failed comparison print the events in words. The switch has no default, so a
// compiler can warn when a kind lacks a case; a value outside them gives "?".
const char* kindName(TouchEventKind k) {
    switch (k) {
        case TouchEventKind::Began:
            return "began";
        case TouchEventKind::Moved:
            return "moved";
        case TouchEventKind::Ended:
            return "ended";
        case TouchEventKind::Cancelled:
            return "cancelled";
    }
    return "?";
}

// A button of 40 x 20 centred at (100, 100), recording what its callback hears.
struct ButtonFixture {
    // The callback captures this, so the fixture must not be copied or moved and has to live as
    // long as touches are sent to the button.
    explicit ButtonFixture(Node* parent) {
        button = Button::create("button_normal.png", "button_pressed.png", "button_disabled.png");
        button->setPosition(100, 100);
        button->setTouchCallback([this](Button* sender, TouchEventKind k) {
            EXPECT_EQ(sender, button);
            events.push_back(kindName(k));
        });
        parent->addChild(button);
    }
    // A plain pointer that the fixture does not free. Once a handler has taken the button off its
    // parent, a test must not use it again.
    Button* button;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

}  // namespace

TEST(AtlasLabel, LaysOutFixedSizeGlyphsFromTheAtlasRow) {
    MediaStage stage;
    AtlasLabel* l = AtlasLabel::create("30:1", "digits.png", 8, 12, '0');
    stage.scene->addChild(l);
    EXPECT_EQ(l->size(), Size(32, 12));
    l->setText("9:05");
    EXPECT_EQ(l->size(), Size(32, 12));
    l->setText("7x2");  // 'x' is not in the atlas: a blank cell keeps the width
    EXPECT_EQ(l->size(), Size(24, 12));

    // A renderer of the test's own, so pendingVertices holds this label's quads and nothing from
    // the stage.
    Renderer r(nullptr);
    r.setRasterize(false);
    r.beginFrame({800, 480}, {800, 480});
    l->setText("0:9");
    l->draw(r, Affine::identity(), {255, 255, 255, 255});
    const auto& v = r.pendingVertices();
    ASSERT_EQ(v.size(), 12u);  // three quads
    // Glyph i of the text sits at x = 8 i; its u range is the glyph's cell of the 88 pixels.
    const float cells[3] = {0, 10, 9};
    // A cell is the character's distance from '0'; ':' follows '9' in ASCII, so it is cell 10. For
    // q = 1 that means x = 8 and u from 80 / 88 to 88 / 88, the last cell of the row.
    for (int q = 0; q < 3; ++q) {
        const SDL_Vertex& bottomLeft = v[size_t(q) * 4];
        const SDL_Vertex& bottomRight = v[size_t(q) * 4 + 1];
        EXPECT_FLOAT_EQ(bottomLeft.position.x, 8.f * q) << q;
        EXPECT_FLOAT_EQ(bottomLeft.tex_coord.x, cells[q] * 8 / 88) << q;
        EXPECT_FLOAT_EQ(bottomRight.tex_coord.x, (cells[q] + 1) * 8 / 88) << q;
        EXPECT_FLOAT_EQ(bottomLeft.tex_coord.y, 1.f) << q;
    }
}

TEST(AtlasLabel, MissingAtlasOrUnusableGlyphKeepsTextAndDrawsNothing) {
    MediaStage stage;
    LogCapture log;
    // Three causes with one outcome: no image, a glyph of 40 pixels in an image too low for it,
    // and a width of 0.
    AtlasLabel* missing = AtlasLabel::create("12", "no_digits.png", 8, 12);
    AtlasLabel* tooBig = AtlasLabel::create("12", "digits.png", 8, 40);
    AtlasLabel* zero = AtlasLabel::create("12", "digits.png", 0, 12);
    for (AtlasLabel* l : {missing, tooBig, zero}) {
        stage.scene->addChild(l);
        // On screen, so that a count of 0 quads below cannot come from the labels being out of
        // view.
        l->setPosition(100, 100);
        EXPECT_EQ(l->text(), "12");
        EXPECT_EQ(l->texture(), nullptr);
    }
    EXPECT_TRUE(log.contains("does not fit the image"));
    Director::get().render(stage.driver->renderer());
    EXPECT_EQ(stage.driver->renderer().quadsDrawn(), 0);
}

TEST(Button, PressMoveOffAndReleaseOutsideCancels) {
    MediaStage stage;
    ButtonFixture f(stage.scene);
    EXPECT_EQ(f.button->size(), Size(40, 20));
    // The button covers x 80 to 120 and y 90 to 110, so (110, 105) is inside.
    stage.driver->touchDown({110, 105});
    EXPECT_TRUE(f.button->highlighted());
    // The button keeps the touch after the finger has left it: it still hears the move, drops its
    // highlight, and the release out there becomes cancelled instead of ended.
    stage.driver->touchMove({300, 300});
    EXPECT_FALSE(f.button->highlighted());
    stage.driver->touchUp({300, 300});
    EXPECT_EQ(f.events, (Events{"began", "moved", "cancelled"}));

    // Back over it before lifting: ended.
    f.events.clear();
    stage.driver->touchDown({90, 95});
    stage.driver->touchMove({300, 300});
    stage.driver->touchMove({101, 101});
    EXPECT_TRUE(f.button->highlighted());
    stage.driver->touchUp({101, 101});
    EXPECT_EQ(f.events, (Events{"began", "moved", "moved", "ended"}));

    // A touch that begins outside is not the button's at all.
    f.events.clear();
    // 130 is past the right edge at 120. The later release at the centre brings nothing, because
    // whose touch it is was settled when it began.
    stage.driver->touchDown({130, 100});
    stage.driver->touchUp({100, 100});
    EXPECT_TRUE(f.events.empty());
}

TEST(Button, OnlyTouchableButtonsUnderVisibleParentsTakeTouches) {
    MediaStage stage;
    Node* parent = Node::create();
    stage.scene->addChild(parent);
    ButtonFixture f(parent);
    // Clears first and returns a copy of the events, so each call answers for one tap alone.
    auto tap = [&] {
        f.events.clear();
        stage.driver->touchDown({100, 100});
        stage.driver->touchUp({100, 100});
        return f.events;
    };
    const Events tapped{"began", "ended"};
    EXPECT_EQ(tap(), tapped);
    // Each switch is put back before the next one is tried, so a single cause stands behind each
    // empty result.
    parent->setVisible(false);
    EXPECT_TRUE(tap().empty());
    parent->setVisible(true);
    f.button->setVisible(false);
    EXPECT_TRUE(tap().empty());
    f.button->setVisible(true);
    f.button->setTouchEnabled(false);
    EXPECT_TRUE(tap().empty());
    f.button->setTouchEnabled(true);
    f.button->setEnabled(false);
    EXPECT_TRUE(tap().empty());
    f.button->setEnabled(true);
    // Its box follows its transform: scaled to 0.5 it is 20 x 10.
    f.button->setScale(0.5f);
    f.events.clear();
    // At half scale the button covers x 90 to 110; 115 would have hit it at full size.
    stage.driver->touchDown({115, 100});
    EXPECT_TRUE(f.events.empty());
    stage.driver->touchUp({115, 100});
    EXPECT_EQ(tap(), tapped);
}

TEST(Button, SwallowsItsTouchAndCancelsOnASceneSwitch) {
    MediaStage stage;
    int below = 0;
    Node* under = Node::create();
    auto* l = TouchListener::create();
    l->onBegan = [&](const Touch&) {
        ++below;
        return true;
    };
    under->addTouchListener(l);
    stage.scene->addChild(under);
    ButtonFixture f(stage.scene);  // added later: drawn on top, asked first
    stage.driver->touchDown({100, 100});
    EXPECT_EQ(below, 0);
    stage.driver->touchUp({100, 100});
    stage.driver->touchDown({400, 400});  // not on the button: goes on down
    EXPECT_EQ(below, 1);
    stage.driver->touchUp({400, 400});

    f.events.clear();
    stage.driver->touchDown({100, 100});
    // The scene is replaced while the finger is still down. No release is sent, so the cancelled
    // event must come from the switch itself, by the end of the next step.
    Director::get().replaceScene(Scene::create());
    stage.step();
    EXPECT_EQ(f.events, (Events{"began", "cancelled"}));
}

TEST(Button, HandlerMayRemoveTheButton) {
    MediaStage stage;
    ButtonFixture f(stage.scene);
    f.button->setTouchCallback([&](Button* b, TouchEventKind k) {
        f.events.push_back(kindName(k));
        // The button leaves the tree in the middle of its own callback, so whatever sends the
        // event must not depend on the tree still holding it.
        if (k == TouchEventKind::Ended) b->removeFromParent();
    });
    stage.driver->touchDown({100, 100});
    stage.driver->touchUp({100, 100});
    EXPECT_EQ(f.events, (Events{"began", "ended"}));
    EXPECT_TRUE(stage.scene->children().empty());
}

TEST(Button, ShowsThePressedAndDisabledImages) {
    MediaStage stage;
    ButtonFixture f(stage.scene);
    Texture* normal = TextureCache::get().find("button_normal.png");
    Texture* pressed = TextureCache::get().find("button_pressed.png");
    Texture* disabled = TextureCache::get().find("button_disabled.png");
    ASSERT_TRUE(normal && pressed && disabled);
    EXPECT_EQ(f.button->shownTexture(), normal);
    stage.driver->touchDown({100, 100});
    EXPECT_EQ(f.button->shownTexture(), pressed);
    stage.driver->touchUp({100, 100});
    f.button->setEnabled(false);
    EXPECT_EQ(f.button->shownTexture(), disabled);
}

TEST(Menu, ItemCallbackRunsOnReleaseInsideOnly) {
    MediaStage stage;
    int fired = 0;
    // The two items add 1 and 100, so the total tells which callbacks ran: 101 is one of each.
    MenuImageItem* item =
        MenuImageItem::create("button_normal.png", "button_pressed.png", [&](MenuImageItem*) { ++fired; });
    item->setPosition(200, 200);
    MenuImageItem* other = MenuImageItem::create("button_normal.png", "", [&](MenuImageItem*) { fired += 100; });
    other->setPosition(300, 200);
    Menu* menu = Menu::create({item, other});
    stage.scene->addChild(menu);

    stage.driver->touchDown({200, 200});
    EXPECT_TRUE(item->selected());
    EXPECT_EQ(fired, 0);  // nothing on press
    stage.driver->touchUp({205, 205});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(item->selected());

    // Pressed, dragged onto the other item and released there: the item under the finger
    // is the one released inside.
    stage.driver->touchDown({200, 200});
    stage.driver->touchMove({300, 200});
    EXPECT_FALSE(item->selected());
    EXPECT_TRUE(other->selected());
    stage.driver->touchUp({300, 200});
    EXPECT_EQ(fired, 101);

    // Released outside: nothing. A hidden menu takes no touch.
    stage.driver->touchDown({200, 200});
    stage.driver->touchMove({500, 400});
    EXPECT_FALSE(item->selected());
    stage.driver->touchUp({500, 400});
    menu->setVisible(false);
    stage.driver->touchDown({200, 200});
    stage.driver->touchUp({200, 200});
    EXPECT_EQ(fired, 101);
}

TEST(ImageView, SizesItselfToTheImageOrKeepsItsSize) {
    MediaStage stage;
    LogCapture log;
    ImageView* v = ImageView::create("gradient.png");
    stage.scene->addChild(v);
    EXPECT_EQ(v->size(), Size(16, 16));
    v->setAutoSize(false);
    v->setSize({100, 50});
    v->loadImage("photo.jpg");
    EXPECT_EQ(v->size(), Size(100, 50));
    v->setAutoSize(true);
    // Turning auto sizing back on takes the loaded image's size at once, with no new load.
    EXPECT_EQ(v->size(), Size(16, 16));
    EXPECT_FALSE(v->loadImage("nothing.png"));
    // A failed load drops the old picture but keeps the last size, even with auto sizing on.
    EXPECT_EQ(v->texture(), nullptr);
    EXPECT_EQ(v->size(), Size(16, 16));
    EXPECT_TRUE(log.contains("nothing.png"));
}

TEST(ColorLayer, FillsItsSizeWithColourAndOpacity) {
    MediaStage stage;
    ColorLayer* full = ColorLayer::create({0, 0, 0, 100});
    EXPECT_EQ(full->size(), Size(800, 480));
    EXPECT_EQ(full->fillColor(), Color4(0, 0, 0, 100));
    full->reset({10, 20, 30, 200}, {50, 60});
    EXPECT_EQ(full->size(), Size(50, 60));
    EXPECT_EQ(full->fillColor(), Color4(10, 20, 30, 200));
    // The fill does not tint or fade what the layer holds.
    EXPECT_EQ(full->tint(), Color3::white());
    EXPECT_EQ(full->opacity(), 255);
    // Held in a RefPtr because it never joins the scene, which also keeps it out of the quad count
    // below.
    RefPtr<Layer> plain = Layer::create();
    EXPECT_EQ(plain->size(), Size(800, 480));
    stage.scene->addChild(full);
    Renderer& r = stage.driver->renderer();
    Director::get().render(r);
    EXPECT_EQ(r.quadsDrawn(), 1);
}

// Fonts come from the asset root's table, never from the system: each family to its file,
// case aside, and a family the table lacks to the default one, logged once.
TEST(TextLabel, FamiliesComeFromTheAssetRootsFontTable) {
    MediaStage stage;
    // The font table comes from this root, so it has to be set before the first label is made.
    FileSystem::get().setAssetRoot(FRUIT_ASSET_ROOT);
    LogCapture log;
    const std::pair<const char*, const char*> families[] = {
        {"DejaVu Sans", "fonts/DejaVuSans.ttf"},  {"dejavu sans", "fonts/DejaVuSans.ttf"},
        {"Consolas", "fonts/DejaVuSansMono.ttf"}, {"Dosis", "fonts/Dosis-Book.otf"},
        {"Comic Neue", "fonts/DejaVuSans.ttf"},   {"Comic Neue", "fonts/DejaVuSans.ttf"},
    };
    for (const auto& [family, file] : families) {
        TextLabel* l = TextLabel::create("Ag", family, 20);
        stage.scene->addChild(l);
        EXPECT_EQ(l->fontFile(), file) << family;
        EXPECT_GT(l->size().width, 0) << family;
    }
    // Two labels ask for Comic Neue, so a count of 1 shows that the fallback is logged once and
    // not for each label.
    int fallbacks = 0;
    for (const auto& l : log.lines)
        fallbacks += l.find("font Comic Neue not installed, using DejaVu Sans") != std::string::npos;
    EXPECT_EQ(fallbacks, 1);

    TextLabel* a = TextLabel::create("22", "Consolas", 22);
    TextLabel* b = TextLabel::create("123", "Consolas", 22);
    stage.scene->addChild(a);
    stage.scene->addChild(b);
    EXPECT_EQ(a->fontFile(), b->fontFile());
    EXPECT_GT(a->size().width, 0);
    EXPECT_GT(b->size().width, a->size().width);
    EXPECT_NEAR(a->size().height, b->size().height, 0.5f);

    TextLabel* huge = TextLabel::create("8", "DejaVu Sans", 1e7f);
    stage.scene->addChild(huge);
    EXPECT_EQ(huge->fontSize(), TextLabel::kMaxSize);
    EXPECT_TRUE(log.contains("is too large"));
    // Removed so that it does not enter the quad count at the end.
    huge->removeFromParent();

    TextLabel* d = TextLabel::createDefault("10");
    EXPECT_EQ(d->fontSize(), TextLabel::kDefaultSize);
    d->setTextColor({255, 0, 0});
    stage.scene->addChild(d);
    Director::get().render(stage.driver->renderer());
    // One quad for each label: a, b and d make three, and the families in the loop make six.
    EXPECT_EQ(stage.driver->renderer().quadsDrawn(), 3 + 6);
}

// A missing or damaged table leaves text undrawn with a line that says why; nothing crashes.
TEST(TextLabel, WithoutAUsableFontTableTextIsNotDrawn) {
    MediaStage stage;
    const std::pair<const char*, const char*> tables[] = {
        {nullptr, "no font table fonts/fonts.json"},
        {"{ damaged", "font table fonts/fonts.json is damaged"},
        {R"({"format": "fruit-fonts", "default": "Sans", "families": {"Sans": "../outside.ttf"}})",
         "has no usable file"},
    };
    for (const auto& [table, line] : tables) {
        std::map<std::string, std::vector<uint8_t>> files;
        // A null table leaves the file out altogether. strlen stops before the closing zero, so
        // the bytes are the text alone.
        if (table) files["fonts/fonts.json"] = std::vector<uint8_t>(table, table + std::strlen(table));
        // Each round gets a source of its own, in place before the label asks for its font.
        FileSystem::get().setSource(eng::memorySource(files, "in-memory"));
        LogCapture log;
        TextLabel* l = TextLabel::create("10", "Sans", 20);
        stage.scene->addChild(l);
        EXPECT_EQ(l->fontFile(), "") << line;
        EXPECT_EQ(l->size(), Size(0, 0)) << line;
        EXPECT_TRUE(log.contains(line)) << line;
    }
}
