/*
 * Checks the way from a frame list to the screen: rectangles are registered by name against a
 * sheet texture, a Sprite or an animate action shows the frames, and the renderer counts what is
 * drawn. The caches are reached through get() and shared by the whole process, so each test
 * creates its MediaStage first and then registers the frames it needs. Bad entries are mostly
 * judged by two signs together, the value returned and the line that LogCapture holds.
 */
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/animation.h"
#include "engine/director.h"
#include "engine/renderer.h"
#include "engine/sprite_frames.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

TEST(SpriteFrameCache, FrameListRegistersItsRectanglesAgainstTheTexture) {
    MediaStage stage;
    LogCapture log;
    Texture* sheet = TextureCache::get().load("sheet.png");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("sheet.plist", sheet), 4);
    SpriteFrame* green = SpriteFrameCache::get().frame("green.png");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->texture(), sheet);
    EXPECT_EQ(green->rect(), Rect(16, 0, 16, 16));
    // The uv is the rectangle as a share of the 64 x 16 sheet: 16 / 64 = 0.25 across, and the full
    // height, 16 / 16 = 1.
    EXPECT_EQ(green->uv(), Rect(0.25f, 0, 0.25f, 1));
    EXPECT_EQ(SpriteFrameCache::get().frame("white.png")->size(), Size(8, 16));
    // Rectangles that leave the sheet, are not four numbers, or are empty are skipped and logged.
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("bad_frames.plist", sheet), 1);
    // The count of 1 above is this frame; the four bad ones are left out without spoiling the rest
    // of the list.
    EXPECT_TRUE(SpriteFrameCache::get().has("fine.png"));
    for (const char* bad : {"outside.png", "norect.png", "negative.png", "short.png"}) {
        EXPECT_FALSE(SpriteFrameCache::get().has(bad)) << bad;
        EXPECT_TRUE(log.contains(std::string("frame ") + bad + " has no usable rect")) << bad;
    }
}

// A frame's mesh becomes shares of its rectangle; a frame whose mesh is malformed or leaves
// the rectangle is still registered, drawn as its quad (logged). Lists without meshes are
// read as before (the test above).
TEST(SpriteFrameCache, MeshesAreReadAsSharesOfTheFrameAndBadOnesFallBackToTheQuad) {
    MediaStage stage;
    LogCapture log;
    Texture* sheet = TextureCache::get().load("sheet.png");
    // The count takes in the eight frames with bad meshes: a mesh that cannot be used does not
    // cost the frame.
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("meshes.plist", sheet), 10);
    const Mesh* mesh = SpriteFrameCache::get().frame("meshed.png")->mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->points.size(), 6u);
    EXPECT_EQ(mesh->points[0], Vec2(0.25f, 0));
    EXPECT_EQ(mesh->points[2], Vec2(1, 0.5f));
    EXPECT_EQ(mesh->points[5], Vec2(0, 0.5f));
    EXPECT_EQ(mesh->indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 5, 3, 4, 5}));
    // No mesh in the list gives null without a message, while a bad mesh gives null with one, so
    // only the log tells the two apart.
    EXPECT_EQ(SpriteFrameCache::get().frame("plain.png")->mesh(), nullptr);
    EXPECT_FALSE(log.contains("frame plain.png"));
    for (const char* bad : {"odd.png", "few.png", "outside.png", "index.png", "negative.png", "partial.png",
                            "words.png", "nothing.png"}) {
        SpriteFrame* f = SpriteFrameCache::get().frame(bad);
        ASSERT_NE(f, nullptr) << bad;
        EXPECT_EQ(f->mesh(), nullptr) << bad;
        EXPECT_EQ(f->rect(), Rect(0, 0, 16, 16)) << bad;
        EXPECT_TRUE(log.contains(std::string("frame ") + bad + " has no usable mesh, drawn whole")) << bad;
    }
}

// A frame's opaque rectangle becomes shares of its rectangle, with or without a mesh; one
// that is malformed, empty or leaves the frame is ignored (logged) and the frame kept.
TEST(SpriteFrameCache, OpaqueRectanglesAreReadAsSharesAndBadOnesAreIgnored) {
    MediaStage stage;
    LogCapture log;
    Texture* sheet = TextureCache::get().load("sheet.png");
    // Opaque rectangles are in sheet pixels, as rect is. For alone.png the frame starts at x = 16:
    // (20 - 16) / 16 = 0.25, 2 / 16 = 0.125, then 8 / 16 = 0.5 and 12 / 16 = 0.75. outside.png
    // reaches 10 + 8 = 18 in a frame 16 wide, and empty.png has no width.
    const char* list = R"({ "frames": {
        "alone.png": { "rect": [16, 0, 16, 16], "opaque": [20, 2, 8, 12] },
        "meshed.png": { "rect": [0, 0, 16, 16], "opaque": [4, 4, 8, 8],
                        "mesh": { "vertices": [0, 0, 16, 0, 16, 16, 0, 16], "triangles": [0, 1, 2, 0, 2, 3] } },
        "short.png": { "rect": [0, 0, 16, 16], "opaque": [1, 1, 8] },
        "words.png": { "rect": [0, 0, 16, 16], "opaque": ["1", 1, 8, 8] },
        "outside.png": { "rect": [0, 0, 16, 16], "opaque": [10, 0, 8, 8] },
        "empty.png": { "rect": [0, 0, 16, 16], "opaque": [2, 2, 0, 8] } } })";
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromText(list, "opaque.plist", sheet), 6);
    const Mesh* alone = SpriteFrameCache::get().frame("alone.png")->mesh();
    ASSERT_NE(alone, nullptr);
    // A mesh can hold an opaque rectangle and no points, so a non-null mesh() does not by itself
    // mean there are triangles to draw.
    EXPECT_TRUE(alone->points.empty());
    EXPECT_EQ(alone->opaque, Rect(0.25f, 0.125f, 0.5f, 0.75f));
    const Mesh* meshed = SpriteFrameCache::get().frame("meshed.png")->mesh();
    ASSERT_NE(meshed, nullptr);
    EXPECT_EQ(meshed->points.size(), 4u);
    EXPECT_EQ(meshed->opaque, Rect(0.25f, 0.25f, 0.5f, 0.5f));
    for (const char* bad : {"short.png", "words.png", "outside.png", "empty.png"}) {
        SpriteFrame* f = SpriteFrameCache::get().frame(bad);
        ASSERT_NE(f, nullptr) << bad;
        EXPECT_EQ(f->mesh(), nullptr) << bad;
        EXPECT_TRUE(log.contains(std::string("frame ") + bad + " has no usable opaque rectangle, ignored")) << bad;
    }
}

TEST(SpriteFrameCache, MissingOrDamagedListsAndUnknownNamesDegrade) {
    MediaStage stage;
    LogCapture log;
    Texture* sheet = TextureCache::get().load("sheet.png");
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("nothing.plist", sheet), 0);
    EXPECT_TRUE(log.contains("frame list not found: nothing.plist"));
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("damaged.plist", sheet), 0);
    EXPECT_TRUE(log.contains("frame list damaged.plist is damaged"));
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("sheet.plist", nullptr), 0);
    // Holds only if the cache was empty when the test began, so frames from one test must not last
    // into the next.
    EXPECT_EQ(SpriteFrameCache::get().size(), 0u);
    EXPECT_EQ(SpriteFrameCache::get().frame("red.png"), nullptr);
    EXPECT_TRUE(log.contains("no frame named red.png"));
    // The overload that loads the image named in the list.
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromFile("sheet.plist"), 4);
    EXPECT_EQ(SpriteFrameCache::get().frame("red.png")->texture(), TextureCache::get().find("sheet.png"));
}

// Nesting a million deep neither overflows the stack nor changes what is read.
TEST(SpriteFrameCache, DeeplyNestedListsAreReadOrDamagedNeverACrash) {
    MediaStage stage;
    LogCapture log;
    Texture* sheet = TextureCache::get().load("sheet.png");
    // Brackets that never close make the list damaged. A parser that calls itself for each bracket
    // would need a million stack frames here.
    const std::string deep(1000000, '[');
    // The same depth, but closed this time and kept under a key beside the frames, so a.png must
    // still be read.
    const std::string sound =
        "{\"frames\":{\"a.png\":{\"rect\":[0,0,4,4]}},\"x\":" + deep + std::string(deep.size(), ']') + "}";
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromText(deep, "deep.plist", sheet), 0);
    EXPECT_TRUE(log.contains("frame list deep.plist is damaged"));
    EXPECT_EQ(SpriteFrameCache::get().addFramesFromText(sound, "sound.plist", sheet), 1);
}

TEST(SpriteFrameCache, AsyncSheetLoadThenRegisterAsTheLoadingScreenDoes) {
    MediaStage stage;
    // -1 means the callback has registered nothing yet, which differs from a list that gave 0
    // frames.
    int registered = -1;
    TextureCache::get().loadAsync("sheet.png", [&](Texture* t) {
        if (t) registered = SpriteFrameCache::get().addFramesFromFile("sheet.plist", t);
    });
    TextureCache::get().waitForDecodes();
    // The decode is finished but the callback has not run; it runs in the next step, so the frames
    // cannot be used before that.
    EXPECT_FALSE(SpriteFrameCache::get().has("red.png"));
    stage.step();
    EXPECT_EQ(registered, 4);
    EXPECT_TRUE(SpriteFrameCache::get().has("red.png"));
}

TEST(Sprite, ImageFrameAndReinitialisation) {
    MediaStage stage;
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    LogCapture log;
    Sprite* s = Sprite::createWithFrameName("red.png");
    stage.scene->addChild(s);
    EXPECT_EQ(s->size(), Size(16, 16));
    EXPECT_EQ(s->anchor(), Vec2(0.5f, 0.5f));
    // A new frame brings its own size: 16 x 16 becomes 8 x 16.
    EXPECT_TRUE(s->setFrame("white.png"));
    EXPECT_EQ(s->size(), Size(8, 16));
    EXPECT_EQ(s->frame()->name(), "white.png");

    Sprite* whole = Sprite::createWithImage("sheet.png");
    stage.scene->addChild(whole);
    EXPECT_EQ(whole->size(), Size(64, 16));
    EXPECT_EQ(whole->frame()->uv(), Rect(0, 0, 1, 1));

    Sprite* none = Sprite::createWithFrameName("no_such.png");
    stage.scene->addChild(none);
    EXPECT_EQ(none->frame(), nullptr);
    EXPECT_TRUE(log.contains("no frame named no_such.png"));
    Sprite* noImage = Sprite::createWithImage("no_such.png");
    stage.scene->addChild(noImage);
    EXPECT_EQ(noImage->frame(), nullptr);
}

TEST(Sprite, WithoutAFrameDrawsNothing) {
    MediaStage stage;
    Sprite* none = Sprite::createWithFrameName("no_such.png");
    none->setPosition(100, 100);
    // An explicit size rules out another reason for drawing nothing, a box of zero area.
    none->setSize({50, 50});
    stage.scene->addChild(none);
    Renderer& r = stage.driver->renderer();
    Director::get().render(r);
    EXPECT_EQ(r.quadsDrawn(), 0);
    EXPECT_EQ(r.drawCalls(), 0);
    // The same sprite with a frame draws one quad.
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    none->setFrame("blue.png");
    Director::get().render(r);
    EXPECT_EQ(r.quadsDrawn(), 1);
}

TEST(Animate, ShowsEachFrameForItsDelayAndCyclesInsideRepeatForever) {
    MediaStage stage;
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    auto& fc = SpriteFrameCache::get();
    std::vector<SpriteFrame*> frames{fc.frame("red.png"), fc.frame("green.png"), fc.frame("blue.png")};
    Sprite* s = Sprite::createWithFrameName("white.png");
    stage.scene->addChild(s);

    // One run: 3 frames of 0.2 s. Steps of 0.05 s; the frame shown after each step.
    TimedAction* once = act::animate(frames, 0.2f);
    EXPECT_FLOAT_EQ(once->duration(), 0.6f);
    s->run(once);
    EXPECT_EQ(s->frame()->name(), "red.png");  // the first frame shows at once
    // At 0.05 s a step, green starts at step 4 (0.2 s) and blue at step 8 (0.4 s). Red has only
    // three entries because it was already shown before the first step; blue has five because step
    // 12, at 0.6 s, ends the action on it.
    const char* expected[] = {"red.png",   "red.png",  "red.png",  "green.png", "green.png", "green.png",
                              "green.png", "blue.png", "blue.png", "blue.png",  "blue.png",  "blue.png"};
    for (int i = 0; i < 12; ++i) {
        stage.step(0.05f);
        EXPECT_EQ(s->frame()->name(), expected[i]) << "after step " << i + 1;
    }
    EXPECT_EQ(s->runningActionCount(), 0u);  // one cycle per run, ending on the last frame
    stage.step(0.05f);
    EXPECT_EQ(s->frame()->name(), "blue.png");

    // Forever: back to the first frame at 0.6 s, again and again, without drift.
    s->run(act::repeatForever(act::animate(frames, 0.2f)));
    int redShown = 0;
    for (int i = 0; i < 180; ++i) {  // three seconds at 60 steps a second: five cycles
        stage.step();
        // A cycle is 0.6 x 60 = 36 steps, and at i = 0 one step has already passed. Red is checked
        // one step into the cycle, green at step 14 (0.23 s) and blue at step 31 (0.52 s), clear
        // of the changes at 0.2 and 0.4 s, so rounding cannot decide the result.
        if (i % 36 == 0) {
            EXPECT_EQ(s->frame()->name(), "red.png") << "step " << i;
            ++redShown;
        }
        if (i % 36 == 13) {
            EXPECT_EQ(s->frame()->name(), "green.png") << "step " << i;
        }
        if (i % 36 == 30) {
            EXPECT_EQ(s->frame()->name(), "blue.png") << "step " << i;
        }
    }
    EXPECT_EQ(redShown, 5);
    EXPECT_EQ(s->runningActionCount(), 1u);
}

TEST(Animate, NullFramesAreDroppedAndAnEmptyListEndsAtOnce) {
    MediaStage stage;
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");
    Sprite* s = Sprite::createWithFrameName("white.png");
    stage.scene->addChild(s);
    auto* a = act::animate({nullptr, SpriteFrameCache::get().frame("red.png"), nullptr}, 0.1f);
    // Only one frame is left of the three entries, so the duration is 1 x 0.1 s.
    EXPECT_FLOAT_EQ(a->duration(), 0.1f);
    s->run(a);
    EXPECT_EQ(s->frame()->name(), "red.png");
    // An empty animation lasts 0 s. A repeat that restarted it for as long as step time remained
    // would never use that time up.
    s->run(act::repeatForever(act::animate({}, 0.1f)));  // must not spin within a step
    stage.steps(3);
    EXPECT_EQ(s->frame()->name(), "red.png");
}
