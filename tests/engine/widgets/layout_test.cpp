/*
 * Checks how layout text becomes a tree of nodes, and what is left of that tree when the input is
 * damaged. Each test creates a MediaStage first and, where messages matter, a LogCapture before
 * the loads it judges. The loaders return the tree in a RefPtr, find picks nodes out of it by
 * name, and dynamic_cast shows which class the builder chose. Pointers from find are used only
 * while that RefPtr is in scope.
 */
#include "engine/layout.h"

#include <gtest/gtest.h>

#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/image_view.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/text_label.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

namespace {
// Searches depth first, a node before its children, so with a repeated name the first one in that
// order wins. root is read at once and must not be null; a name that is not in the tree gives
// nullptr.
Node* find(Node* root, const std::string& name) {
    if (root->name() == name) return root;
    for (Node* c : root->children()) {
        if (Node* n = find(c, name)) return n;
    }
    return nullptr;
}
}  // namespace

TEST(Layout, EveryKindLoadsWithItsMembers) {
    MediaStage stage;
    // The frames are registered before the layout loads because the Sprite node names green.png,
    // which is a frame and not a file, and is looked up by name.
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    LogCapture log;
    RefPtr<Node> root = loadLayout("res/all_kinds.csb");
    ASSERT_TRUE(root);
    EXPECT_NE(dynamic_cast<Layer*>(root.get()), nullptr);
    EXPECT_EQ(root->children().size(), 9u);

    Node* plain = find(root.get(), "Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tag(), 3);
    EXPECT_EQ(plain->position(), Vec2(10, 20));
    EXPECT_EQ(plain->anchor(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(plain->size(), Size(30, 40));
    EXPECT_EQ(plain->scaleX(), 2);
    EXPECT_EQ(plain->scaleY(), 3);
    EXPECT_EQ(plain->rotation(), 45);
    EXPECT_FALSE(plain->visible());
    EXPECT_EQ(plain->opacity(), 100);
    EXPECT_EQ(plain->tint(), Color3(10, 20, 30));
    EXPECT_EQ(plain->zOrder(), 5);

    auto* backdrop = dynamic_cast<ColorLayer*>(find(root.get(), "Backdrop"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->size(), Size(800, 480));  // full screen by default
    EXPECT_EQ(backdrop->fillColor(), Color4(20, 40, 80, 200));
    EXPECT_EQ(backdrop->opacity(), 255);  // the fill is the layer's own, not passed down
    EXPECT_EQ(backdrop->tint(), Color3::white());
    EXPECT_EQ(backdrop->anchor(), Vec2(0, 0));

    auto* sprite = dynamic_cast<Sprite*>(find(root.get(), "Sprite"));
    ASSERT_TRUE(sprite && sprite->frame());
    EXPECT_EQ(sprite->frame()->name(), "green.png");
    EXPECT_EQ(sprite->anchor(), Vec2(0.5f, 0.5f));

    auto* image = dynamic_cast<ImageView*>(find(root.get(), "Image"));
    ASSERT_TRUE(image && image->texture());
    EXPECT_EQ(image->size(), Size(16, 16));
    auto* fixed = dynamic_cast<ImageView*>(find(root.get(), "FixedImage"));
    ASSERT_TRUE(fixed && fixed->texture());
    EXPECT_EQ(fixed->size(), Size(64, 32));
    EXPECT_FALSE(fixed->autoSize());

    auto* button = dynamic_cast<Button*>(find(root.get(), "Button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), Size(40, 20));
    EXPECT_EQ(button->zOrder(), 2);
    ASSERT_NE(button->titleLabel(), nullptr);
    EXPECT_EQ(button->titleLabel()->text(), "OK");
    EXPECT_EQ(button->titleLabel()->fontSize(), 14);
    EXPECT_EQ(button->titleLabel()->textColor(), Color3(0, 0, 0));
    // The title sits in the middle of the button: 40 / 2 = 20 and 20 / 2 = 10.
    EXPECT_EQ(button->titleLabel()->position(), Vec2(20, 10));

    auto* atlas = dynamic_cast<AtlasLabel*>(find(root.get(), "Atlas"));
    ASSERT_TRUE(atlas && atlas->texture());
    EXPECT_EQ(atlas->text(), "30");
    // Two glyphs side by side: 2 x 8 = 16 wide, 12 high.
    EXPECT_EQ(atlas->size(), Size(16, 12));

    auto* text = dynamic_cast<TextLabel*>(find(root.get(), "Text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->fontFamily(), "Consolas");
    EXPECT_EQ(text->fontSize(), 24);

    auto* layer = dynamic_cast<Layer*>(find(root.get(), "Layer"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->size(), Size(800, 480));

    // A sound layout must load in silence: a captured line with the word layout in it fails the
    // test and is printed.
    for (const auto& l : log.lines) EXPECT_EQ(l.find("layout"), std::string::npos) << l;
}

TEST(Layout, DamagedLayoutLoadsWhatItCanAndLogsTheRest) {
    MediaStage stage;
    LogCapture log;
    RefPtr<Node> root = loadLayout("res/damaged.csb");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->position(), Vec2(0, 0));  // "pos": "left"
    // The number entry is skipped; every other child is there, in order.
    std::vector<std::string> names;
    for (Node* c : root->children()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"NoImage", "Unknown", "Btn", "NoFrame", "BadAtlas", "Kids", "Last"}));
    // An unknown kind still yields a node that keeps its other members, here the tag.
    EXPECT_EQ(find(root.get(), "Unknown")->tag(), 4);
    Node* btn = find(root.get(), "Btn");
    // The unreadable tag and scale fall back to -1 and 1, and the node stays in the tree.
    EXPECT_EQ(btn->tag(), -1);
    EXPECT_EQ(btn->scaleX(), 1);
    EXPECT_EQ(btn->opacity(), 255);  // clamped
    EXPECT_EQ(find(root.get(), "Last")->position(), Vec2(5, 6));
    EXPECT_TRUE(find(root.get(), "Kids")->children().empty());
    const char* expected[] = {"names a missing image missing.png",
                              "unknown kind wobbly",
                              "is not a node object",
                              "missing normal image missing_btn.png",
                              "damaged 'tag'",
                              "damaged 'scale'",
                              "names a missing frame no_such_frame.png",
                              "no usable glyph size",
                              "children that are not an array",
                              "damaged 'pos'"};
    for (const char* e : expected) EXPECT_TRUE(log.contains(e)) << e;
}

// A glyph size is checked before it is converted: absurd, empty, negative and fractional
// sizes are unusable, so the label keeps its text and draws nothing.
TEST(Layout, AtlasGlyphSizesOutsideOneTo4096PixelsAreUnusable) {
    MediaStage stage;
    // Each string is pasted into the JSON as the glyph value. 1e10 and -2e11 are beyond a 32-bit
    // int and 1e39 is beyond a float, where a plain conversion would be undefined; 1e300 fits only
    // a double. 0.5 would be cut to 0, 4097 is one past the limit, and the last two have a word
    // for a number and a missing height.
    const char* unusable[] = {"[1e10, 12]", "[1e39, 12]", "[-2e11, 12]", "[8, 1e300]", "[0, 12]",
                              "[-3, 12]",   "[8, 0.5]",   "[4097, 12]",  "[8, \"x\"]", "[8]"};
    for (const char* glyph : unusable) {
        SCOPED_TRACE(glyph);
        // A new capture for each glyph, so a message from an earlier round cannot satisfy the
        // check below.
        LogCapture log;
        RefPtr<Node> root = loadLayoutFromText(std::string("{\"root\":{\"kind\":\"atlas\",\"text\":\"12\",") +
                                                   "\"atlas\":\"digits.png\",\"glyph\":" + glyph + "}}",
                                               "glyphs");
        auto* label = dynamic_cast<AtlasLabel*>(root.get());
        ASSERT_NE(label, nullptr);
        // The named image exists, yet no texture is kept: without a glyph size no cells can be cut
        // out of it.
        EXPECT_EQ(label->glyphSize(), Size(0, 0));
        EXPECT_EQ(label->texture(), nullptr);
        EXPECT_EQ(label->text(), "12");
        EXPECT_TRUE(log.contains("no usable glyph size"));
    }
    RefPtr<Node> fine = loadLayoutFromText(
        "{\"root\":{\"kind\":\"atlas\",\"text\":\"1\",\"atlas\":\"digits.png\",\"glyph\":[8,12.5]}}", "glyphs");
    // 12.5 lies between 1 and 4096, so it is accepted and its fraction is dropped, giving 12.
    EXPECT_EQ(dynamic_cast<AtlasLabel*>(fine.get())->glyphSize(), Size(8, 12));
}

TEST(Layout, UnreadableFilesGiveNoTree) {
    MediaStage stage;
    LogCapture log;
    EXPECT_EQ(loadLayout("res/none.csb"), nullptr);
    EXPECT_TRUE(log.contains("layout not found: res/none.csb"));
    EXPECT_EQ(loadLayout("res/truncated.csb"), nullptr);
    EXPECT_TRUE(log.contains("res/truncated.csb is not a layout"));
    EXPECT_EQ(loadLayoutFromText("{\"format\": \"fruit-layout\"}", "bare"), nullptr);
    EXPECT_TRUE(log.contains("bare has no root node"));
    // Deep nesting (hostile or broken) neither overflows the stack nor fails the whole file.
    std::string deep = "{\"root\":";
    // Each round opens an object and an array, so 5000 rounds put 10000 brackets inside the outer
    // object.
    for (int i = 0; i < 5000; ++i) deep += "{\"children\":[";
    deep += "{}";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    deep += "}";
    RefPtr<Node> n = loadLayoutFromText(deep, "deep");
    // A tree still comes back; the message below shows that the loader noticed nesting beyond its
    // limit.
    ASSERT_TRUE(n);
    EXPECT_TRUE(log.contains("nested too deeply"));
}

// The pictures a layout names, for loading them before the tree is built: exactly the files
// the builder would load (a sprite's frame is not a file), each once.
TEST(Layout, ImagesAreTheFilesTheWidgetsLoad) {
    MediaStage stage;
    // The comparison fixes the order too. green.png is absent because it is a frame of a sheet,
    // and gradient.png appears once.
    EXPECT_EQ(layoutImages("res/all_kinds.csb"),
              (std::vector<std::string>{"gradient.png", "button_normal.png", "button_pressed.png", "digits.png"}));
    EXPECT_TRUE(layoutImages("res/none.csb").empty());
    EXPECT_TRUE(layoutImages("res/truncated.csb").empty());
}
