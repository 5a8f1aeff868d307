// Pictures packed into a sheet: the cache hands them out as regions of the sheet, every
// widget draws the region exactly as it drew the picture's own file, and whatever cannot be
// had from the sheet falls back to the file.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/image_view.h"
#include "engine/menu.h"
#include "engine/motion_streak.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;
namespace fs = std::filesystem;

namespace {

// The fixture pictures that go into the sheet, and where.
struct Placed {
    const char* name;
    int x, y;
};
const Placed kPacked[] = {{"button_normal.png", 2, 2}, {"button_pressed.png", 46, 2}, {"digits.png", 2, 26},
                          {"dot.png", 94, 26},         {"gradient.png", 106, 26},     {"sheet.png", 2, 44},
                          {"pics/dot2.png", 70, 44}};

SDL_Surface* loadRgba(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    return s;
}

Uint32& at(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// A copy of the media fixtures in a folder of its own with "packed.png", a 128 x 64 sheet of
// the pictures above (each with its edge pixels repeated once around it, as the content
// build packs them, and loud magenta beyond, which any sampling outside the picture would
// show), and its list "packed_pictures.plist".
class PackedRoot {
public:
    PackedRoot() : dir_(fs::temp_directory_path() / ("fruit-packed-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::copy(testing_support::mediaFixtures(), dir_, fs::copy_options::recursive);
        SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 128, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 0, 255, 255));
        std::string list = R"({ "format": "fruit-frames", "version": 1, "image": "packed.png", "size": [128, 64],
  "frames": {)";
        for (const Placed& p : kPacked) {
            SDL_Surface* pic = loadRgba(dir_ / p.name);
            for (int y = -1; y <= pic->h; ++y) {
                for (int x = -1; x <= pic->w; ++x) {
                    at(sheet, p.x + x, p.y + y) = at(pic, std::clamp(x, 0, pic->w - 1), std::clamp(y, 0, pic->h - 1));
                }
            }
            list += std::string(&p == kPacked ? "\n" : ",\n") + "    \"" + p.name + "\": { \"rect\": [" +
                    std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(pic->w) + ", " +
                    std::to_string(pic->h) + "] }";
            SDL_FreeSurface(pic);
        }
        IMG_SavePNG(sheet, (dir_ / "packed.png").string().c_str());
        SDL_FreeSurface(sheet);
        std::ofstream(dir_ / "packed_pictures.plist") << list << "\n  } }\n";
        FileSystem::get().setAssetRoot(dir_.string());
        FileSystem::get().setSearchPaths({"pics"});
    }
    ~PackedRoot() {
        TextureCache::get().clearPackedPictures();
        TextureCache::get().setPackedPicturesEnabled(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

private:
    fs::path dir_;
};

// Every kind of node that draws a picture, each of them scaled and turned a little so that
// the picture is sampled off its pixel grid too.
void buildWidgets(Node* scene) {
    int n = 0;
    auto place = [&](Node* node) {
        node->setPosition(60.f + float(n % 5) * 150.f, 90.f + float(n / 5) * 180.f);
        node->setScale(2.5f - 0.3f * float(n % 3));
        node->setRotation(float(n) * 13.f);
        scene->addChild(node);
        ++n;
    };
    place(ImageView::create("gradient.png"));
    place(Button::create("button_normal.png", "button_pressed.png"));
    place(MenuImageItem::create("button_pressed.png", "button_normal.png"));
    place(AtlasLabel::create("30:19", "digits.png", 8, 12, '0'));
    place(Sprite::createWithImage("dot2.png"));
    SpriteFrameCache::get().addFramesFromFile("sheet.plist");  // frames of a sheet that is itself packed
    place(Sprite::createWithFrameName("green.png"));
    place(Sprite::createWithFrameName("white.png"));
    ParticleConfig burst;
    ASSERT_TRUE(ParticleConfig::load("burst.plist", burst));
    burst.blend = Blend::Normal;
    ParticleSystem* particles = ParticleSystem::create(burst);
    particles->seed(7);
    place(particles);
    MotionStreak* streak = MotionStreak::create(2.f, 4.f, 24.f, Color3::white(), "gradient.png");
    scene->addChild(streak);
    streak->setPosition(100, 420);
    streak->update(0.f);
    for (int i = 1; i <= 10; ++i) {
        streak->setPosition(100.f + 60.f * float(i), 420.f - 25.f * float(i % 3));
        streak->update(0.02f);
    }
}

// The pixels of the widgets drawn after a few steps.
std::vector<Uint32> drawWidgets(MediaStage& stage) {
    for (Node* c : std::vector<Node*>(stage.scene->children().begin(), stage.scene->children().end())) {
        c->removeFromParent();
    }
    buildWidgets(stage.scene);
    stage.steps(3);
    SDL_Surface* s = stage.driver->renderFrame();
    std::vector<Uint32> px;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) px.push_back(at(s, x, y));
    }
    return px;
}

}  // namespace

TEST(PackedPictures, LoadAsRegionsOfTheirSheet) {
    MediaStage stage;
    PackedRoot root;
    TextureCache& cache = TextureCache::get();
    EXPECT_EQ(cache.addPackedPictures("packed_pictures.plist"), 7);
    EXPECT_EQ(cache.packedSheetOf("dot2.png"), "packed.png") << "found through a search folder";
    EXPECT_EQ(cache.packedSheetOf("photo.jpg"), "");

    const size_t decodedBefore = cache.decodedOnDemand();
    Texture* sheet = cache.load("packed.png");
    Texture* digits = cache.load("digits.png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->sheet(), sheet);
    EXPECT_EQ(digits->sdl(), sheet->sdl());
    EXPECT_EQ(digits->size(), Size(88, 12));
    EXPECT_EQ(digits->uv(), Rect(2.f / 128, 26.f / 64, 88.f / 128, 12.f / 64));
    EXPECT_EQ(digits->uvOf(Rect(8, 0, 8, 12)), Rect(10.f / 128, 26.f / 64, 8.f / 128, 12.f / 64));
    EXPECT_EQ(cache.decodedOnDemand(), decodedBefore + 1) << "only the sheet was decoded";
    EXPECT_EQ(cache.load("digits.png"), digits);
    EXPECT_EQ(cache.find("digits.png"), digits);

    // Off, the same name gives the file's own texture, and on again the region.
    cache.setPackedPicturesEnabled(false);
    Texture* own = cache.load("digits.png");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->sheet(), nullptr);
    EXPECT_NE(own->sdl(), sheet->sdl());
    EXPECT_EQ(own->size(), digits->size());
    cache.setPackedPicturesEnabled(true);
    EXPECT_EQ(cache.load("digits.png"), digits);

    // A preload or an asynchronous load of a packed picture asks for its sheet.
    cache.clear();
    cache.preload({"button_normal.png", "gradient.png"});
    EXPECT_EQ(cache.pending(), 1u);
    Texture* async = nullptr;
    cache.loadAsync("dot.png", [&](Texture* t) { async = t; });
    cache.finishAll();
    ASSERT_NE(async, nullptr);
    EXPECT_EQ(async->size(), Size(8, 8));
    EXPECT_EQ(async->sheet(), cache.find("packed.png"));
    const size_t decoded = cache.decodedOnDemand();
    EXPECT_NE(cache.load("button_normal.png"), nullptr);
    EXPECT_EQ(cache.decodedOnDemand(), decoded);

    // With its renderer gone a region draws nothing, like its sheet, and the cache forgets both.
    RefPtr<Texture> keep(async);
    stage.driver.reset();
    EXPECT_EQ(keep->sdl(), nullptr);
    EXPECT_EQ(cache.find("dot.png"), nullptr);
    stage.driver = std::make_unique<HeadlessDriver>();
}

TEST(PackedPictures, EveryWidgetDrawsARegionAsItsOwnFile) {
    MediaStage stage;
    PackedRoot root;
    ASSERT_EQ(TextureCache::get().addPackedPictures("packed_pictures.plist"), 7);
    const std::vector<Uint32> packed = drawWidgets(stage);
    const Uint32 black = 0xff000000;  // ARGB: the clear colour
    EXPECT_GT(packed.size() - size_t(std::count(packed.begin(), packed.end(), black)), 20000u) << "drawn at all";
    EXPECT_EQ(stage.driver->renderer().drawCalls(), 1) << "every picture comes from the one sheet";

    TextureCache::get().setPackedPicturesEnabled(false);
    testing_support::clearMediaCaches();
    const std::vector<Uint32> own = drawWidgets(stage);
    EXPECT_EQ(stage.driver->renderer().drawCalls(), 8);
    ASSERT_EQ(own.size(), packed.size());
    size_t differing = 0;
    for (size_t i = 0; i < own.size(); ++i) differing += own[i] != packed[i];
    EXPECT_EQ(differing, 0u);
    const Uint32 magenta = 0xffff00ff;  // ARGB
    EXPECT_EQ(std::count(packed.begin(), packed.end(), magenta), 0) << "nothing outside a picture was sampled";
}

TEST(PackedPictures, WhatTheSheetCannotGiveComesFromTheFile) {
    MediaStage stage;
    PackedRoot root;
    LogCapture log;
    TextureCache& cache = TextureCache::get();
    EXPECT_EQ(cache.addPackedPictures("none.plist"), 0);
    EXPECT_TRUE(log.contains("list of packed pictures not found: none.plist"));
    root.write("damaged.plist", R"({ "format": "fruit-frames", "frames": )");
    EXPECT_EQ(cache.addPackedPictures("damaged.plist"), 0);
    EXPECT_TRUE(log.contains("list of packed pictures damaged.plist is damaged"));

    // A rectangle past the sheet's edge, a picture that is not there, the sheet packed into
    // itself, and a sheet that does not decode.
    root.write("odd.plist", R"({ "image": "packed.png", "frames": {
        "dot.png": { "rect": [120, 60, 8, 8] }, "gone.png": { "rect": [0, 0, 4, 4] },
        "packed.png": { "rect": [0, 0, 4, 4] }, "gradient.png": { "rect": [0, 0, 0, 16] } } })");
    EXPECT_EQ(cache.addPackedPictures("odd.plist"), 1);
    EXPECT_TRUE(log.contains("packed picture gone.png skipped"));
    EXPECT_TRUE(log.contains("packed picture packed.png skipped"));
    EXPECT_TRUE(log.contains("packed picture gradient.png skipped"));
    Texture* dot = cache.load("dot.png");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->sheet(), nullptr);
    EXPECT_EQ(dot->size(), Size(8, 8));
    EXPECT_TRUE(log.contains("not found in packed.png; decoding its own file"));

    root.write("broken_sheet.plist",
               R"({ "image": "broken.png", "frames": { "photo.jpg": { "rect": [0, 0, 16, 16] } } })");
    EXPECT_EQ(cache.addPackedPictures("broken_sheet.plist"), 1);
    Texture* photo = cache.load("photo.jpg");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->sheet(), nullptr);
    EXPECT_TRUE(photo->opaque());
}

// A packed picture's mesh (in the list's pixels, inside its rectangle) goes with its region:
// as shares of the region, taken by a sprite showing the picture, and drawn by sprites, image
// views and buttons as triangles. A mesh that leaves the rectangle is logged and the picture
// drawn as its quad; a picture decoded from its own file has no mesh.
TEST(PackedPictures, ARegionDrawsThroughTheMeshOfItsList) {
    MediaStage stage;
    PackedRoot root;
    LogCapture log;
    TextureCache& cache = TextureCache::get();
    root.write("meshed.plist", R"({ "image": "packed.png", "frames": {
        "dot.png": { "rect": [94, 26, 8, 8],
                     "mesh": { "vertices": [96, 26, 102, 28, 100, 34, 94, 32], "triangles": [0, 1, 2, 0, 2, 3] } },
        "gradient.png": { "rect": [106, 26, 16, 16],
                          "mesh": { "vertices": [106, 26, 130, 26, 106, 42], "triangles": [0, 1, 2] } } } })");
    ASSERT_EQ(cache.addPackedPictures("meshed.plist"), 2);
    Texture* dot = cache.load("dot.png");
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(dot->sheet(), nullptr);
    ASSERT_NE(dot->mesh(), nullptr);
    EXPECT_EQ(dot->mesh()->points[1], Vec2(1, 0.25f));
    EXPECT_EQ(dot->mesh()->indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(log.contains("packed picture gradient.png has no usable mesh, drawn whole"));
    EXPECT_EQ(cache.load("gradient.png")->mesh(), nullptr);

    Sprite* sprite = Sprite::createWithImage("dot.png");
    EXPECT_EQ(sprite->frame()->mesh(), dot->mesh());
    ImageView* view = ImageView::create("dot.png");
    Button* button = Button::create("dot.png");
    for (Node* n : std::initializer_list<Node*>{sprite, view, button}) {
        n->setPosition(40, 40);
        stage.scene->addChild(n);
    }
    Renderer& r = stage.driver->renderer();
    stage.driver->renderFrame();
    EXPECT_EQ(r.meshesDrawn(), 3);
    cache.setPackedPicturesEnabled(false);
    const RefPtr<Sprite> own(Sprite::createWithImage("dot.png"));
    EXPECT_EQ(own->frame()->mesh(), nullptr);
    cache.setPackedPicturesEnabled(true);
}
