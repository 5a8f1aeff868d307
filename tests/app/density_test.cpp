// The density-2 set of the built content: every picture has a twin of exactly twice its
// pixels, every sheet's twin has every rectangle at exactly twice the numbers, and a texture
// of the set keeps the design size of its density-1 twin, so a game plays the same at either
// density; switching in the middle of a game keeps every node's size, and a picture the set
// lacks is taken at density 1 with one log line.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/image_file.h"
#include "engine/image_view.h"
#include "engine/sprite.h"
#include "engine/sprite_frames.h"
#include "engine/text_label.h"
#include "engine/texture.h"
#include "game/GameScene.h"
#include "support/frame_pixels.h"
#include "support_game/game_stage.h"
#include "support_game/mirror_root.h"

namespace fs = std::filesystem;
using testing_support::GameStage;
using testing_support::LogCapture;
using testing_support::pixelsOf;

namespace {

// Back to density 1 before the stage goes, whatever the test did.
struct DensityOne {
    ~DensityOne() {
        eng::Director::get().setDensityMode(1);
        eng::Director::get().setFrameSize({800, 480});
    }
};

std::string fileText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every node below `root`, kept alive, with its size.
void collect(eng::Node* root, std::vector<std::pair<eng::RefPtr<eng::Node>, eng::Size>>& out) {
    out.emplace_back(eng::RefPtr<eng::Node>(root), root->size());
    for (eng::Node* child : root->children()) collect(child, out);
}

}  // namespace

TEST(Density, EveryPictureHasATwinOfTwiceItsPixelsAndEverySheetTwiceItsNumbers) {
    const fs::path root = FRUIT_ASSET_ROOT;
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path rel = fs::relative(entry.path(), root);
        const std::string ext = rel.extension().string();
        if (*rel.begin() == "2x" || (ext != ".png" && ext != ".jpg")) continue;
        const fs::path twin = root / "2x" / rel;
        ASSERT_TRUE(fs::exists(twin)) << rel << " has no density-2 twin";
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        std::string err;
        ASSERT_TRUE(eng::image::loadSize(SDL_RWFromFile(entry.path().c_str(), "rb"), rel.string(), w1, h1, err));
        ASSERT_TRUE(eng::image::loadSize(SDL_RWFromFile(twin.c_str(), "rb"), twin.string(), w2, h2, err));
        EXPECT_EQ(w2, 2 * w1) << rel;
        EXPECT_EQ(h2, 2 * h1) << rel;
        ++pictures;
    }
    EXPECT_GT(pictures, 100);
    for (const char* list :
         {"fruits.plist", "effect.plist", "keepcutTips.plist", "effect_pictures.plist", "fruits_pictures.plist"}) {
        rapidjson::Document one, two;
        const std::string text1 = fileText(root / list), text2 = fileText(root / "2x" / list);
        one.Parse(text1.c_str());
        two.Parse(text2.c_str());
        ASSERT_TRUE(one.IsObject() && two.IsObject()) << list;
        EXPECT_EQ(two["size"][0].GetInt(), 2 * one["size"][0].GetInt()) << list;
        EXPECT_EQ(two["size"][1].GetInt(), 2 * one["size"][1].GetInt()) << list;
        EXPECT_EQ(two["frames"].MemberCount(), one["frames"].MemberCount()) << list;
        for (auto it = one["frames"].MemberBegin(); it != one["frames"].MemberEnd(); ++it) {
            ASSERT_TRUE(two["frames"].HasMember(it->name)) << list << ": " << it->name.GetString();
            const auto& r1 = it->value["rect"];
            const auto& r2 = two["frames"][it->name]["rect"];
            for (rapidjson::SizeType i = 0; i < 4; ++i) {
                EXPECT_EQ(r2[i].GetInt(), 2 * r1[i].GetInt()) << list << ": " << it->name.GetString();
            }
        }
    }
}

TEST(Density, APictureAPackedPictureAndASheetFrameKeepTheirDesignSizeAtDensityTwo) {
    GameStage stage;
    DensityOne restore;
    struct Case {
        const char* name;
        bool frame;  // a frame of a sheet, by frame name
    };
    const Case cases[] = {
        {"res/img/game/btn_ok.png", false},           // a picture of its own
        {"res/img/Background/Bg_Game_1.jpg", false},  // a JPEG with its shake margins
        {"blade_0.png", false},                       // through a search folder ("sword")
        {"res/img/game/head.png", false},             // packed into "effect"
        {"particle/juice_drop.png", false},           // packed into "fruits"
        {"Fruit_Lz_Frame_1.png", true},               // the big fruit, a frame of "fruits"
        {"Fruit_Hgl_Left.png", true},                 // a trimmed frame
        {"bg_knife_1.png", true},                     // a frame of "effect"
        {"KeepCut_Count_5.png", true},                // a frame of "keepcutTips"
    };
    struct Seen {
        eng::Size size;
        int pixelWidth = 0, pixelHeight = 0, density = 0;
        bool region = false;
    };
    auto look = [&]() {
        std::vector<Seen> seen;
        eng::SpriteFrameCache::get().clear();
        eng::TextureCache::get().clear();
        for (const char* sheet : {"fruits.plist", "effect.plist", "keepcutTips.plist"}) {
            EXPECT_GT(eng::SpriteFrameCache::get().addFramesFromFile(sheet), 0) << sheet;
        }
        for (const Case& c : cases) {
            Seen s;
            if (c.frame) {
                eng::SpriteFrame* f = eng::SpriteFrameCache::get().frame(c.name);
                EXPECT_NE(f, nullptr) << c.name;
                if (!f) continue;
                s.size = f->size();
                s.pixelWidth = int(f->rect().size.width);
                s.pixelHeight = int(f->rect().size.height);
                s.density = f->texture()->density();
            } else {
                eng::Texture* t = eng::TextureCache::get().load(c.name);
                EXPECT_NE(t, nullptr) << c.name;
                if (!t) continue;
                s.size = t->size();
                s.pixelWidth = t->width();
                s.pixelHeight = t->height();
                s.density = t->density();
                s.region = t->sheet() != nullptr;
            }
            seen.push_back(s);
        }
        return seen;
    };
    const std::vector<Seen> one = look();
    eng::Director::get().setDensityMode(2);
    const std::vector<Seen> two = look();
    ASSERT_EQ(one.size(), std::size(cases));
    ASSERT_EQ(two.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(one[i].density, 1);
        EXPECT_EQ(two[i].density, 2);
        EXPECT_EQ(two[i].size, one[i].size);
        EXPECT_EQ(two[i].pixelWidth, 2 * one[i].pixelWidth);
        EXPECT_EQ(two[i].pixelHeight, 2 * one[i].pixelHeight);
        EXPECT_EQ(two[i].region, one[i].region);
    }
    EXPECT_TRUE(one[3].region && one[4].region) << "the packed pictures come from their sheets";
    // The big fruit is shown at scale 2: even at density 1 its frame has the pixels for that.
    EXPECT_EQ(one[5].size, eng::Size(124, 132));
    EXPECT_EQ(one[5].pixelWidth, 248);
    EXPECT_EQ(two[5].pixelWidth, 496);
}

// A game switched to density 2 and back through the texture recreation: every node keeps its
// size, the pictures are the density-2 set's while it lasts (the same picture, other pixels),
// a lost GPU context meanwhile gives them back as they were, and the way back draws the very
// frame it drew before.
TEST(Density, SwitchingInTheMiddleOfAGameKeepsEverySizeAndDrawsTheNewPixels) {
    GameStage stage;
    DensityOne restore;
    LoadScene::playAfterLoading(1, 2);
    ASSERT_TRUE(app::startGameApplication());
    stage.driver->advance(3.f);
    auto* game = stage.screenAs<GameScene>();
    ASSERT_NE(game, nullptr) << "no game after the loading screen";
    eng::TextLabel* label = eng::TextLabel::create("Left 3", "Consolas", 22);
    label->setPosition({400, 300});
    eng::Director::get().runningScene()->addChild(label);
    stage.step();
    std::vector<std::pair<eng::RefPtr<eng::Node>, eng::Size>> nodes;
    collect(eng::Director::get().runningScene(), nodes);
    ASSERT_GT(nodes.size(), 50u);
    const std::vector<uint8_t> before = pixelsOf(stage.driver->renderFrame());
    eng::Texture* background = eng::TextureCache::get().find("res/img/Background/Bg_Game_1.jpg");
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->width(), 900);

    // The frame grows past 1.5 times the design size (a full screen): the next step switches.
    eng::Director::get().setDensityMode(0);
    eng::Director::get().setFrameSize({1600, 960});
    const size_t live = eng::Texture::liveCount();
    stage.step();
    EXPECT_EQ(eng::TextureCache::get().density(), 2);
    EXPECT_EQ(eng::Texture::liveCount(), live) << "the same texture objects, made again";
    EXPECT_EQ(background->width(), 1800);
    EXPECT_EQ(background->density(), 2);
    EXPECT_EQ(background->size(), eng::Size(900, 480));
    for (const auto& [node, size] : nodes) {
        EXPECT_EQ(node->size(), size) << "node '" << node->name() << "' changed size";
    }
    // Text is rendered at twice the font size into the label's unchanged size.
    stage.driver->renderFrame();
    ASSERT_NE(label->texture(), nullptr);
    EXPECT_EQ(label->texture()->density(), 2);
    EXPECT_NEAR(label->texture()->size().width, label->size().width, 2.f);
    EXPECT_NEAR(label->texture()->width(), 2 * label->size().width, 4.f);
    eng::Director::get().setFrameSize({800, 480});
    stage.step();
    EXPECT_EQ(eng::TextureCache::get().density(), 1);
    EXPECT_EQ(background->width(), 900);

    // Without a step between them, the same frame at density 2 and back at density 1.
    const std::vector<uint8_t> again = pixelsOf(stage.driver->renderFrame());
    eng::Director::get().setDensityMode(2);
    const std::vector<uint8_t> dense = pixelsOf(stage.driver->renderFrame());
    // A lost GPU context at density 2 makes the density-2 textures again: the same frame.
    EXPECT_GT(stage.driver->recreateRenderer(), 3);
    EXPECT_EQ(pixelsOf(stage.driver->renderFrame()), dense) << "the frame differs after a lost context at density 2";
    eng::Director::get().setDensityMode(1);
    const std::vector<uint8_t> back = pixelsOf(stage.driver->renderFrame());
    ASSERT_EQ(dense.size(), again.size());
    size_t changed = 0;
    double difference = 0;
    for (size_t i = 0; i < again.size(); ++i) {
        changed += again[i] != dense[i];
        difference += std::abs(int(again[i]) - int(dense[i]));
    }
    EXPECT_GT(changed, again.size() / 100) << "density 2 drew the same pixels";
    EXPECT_LT(difference / double(again.size()), 8.0) << "density 2 drew another picture";
    EXPECT_EQ(back, again) << "back at density 1 the frame differs";
    EXPECT_EQ(before.size(), again.size());
    EXPECT_EQ(stage.screenAs<GameScene>(), game);
}

// Each set's frame lists carry meshes computed from that set's own pixels, and a sheet
// frame draws with the meshes of the set on screen: switching the density reads the new
// set's meshes (as shares of the same rectangle), and switching back the old ones.
TEST(Density, SheetFramesTakeTheMeshesOfTheSetOnScreen) {
    const fs::path root = FRUIT_ASSET_ROOT;
    // The first corner of a frame's mesh in a list, as shares of its rectangle.
    auto firstCorner = [](const fs::path& list, const char* frame) {
        rapidjson::Document doc;
        const std::string text = fileText(list);
        doc.Parse(text.c_str());
        const auto& f = doc["frames"][frame];
        const auto& r = f["rect"];
        const auto& v = f["mesh"]["vertices"];
        return eng::Vec2(float((v[0].GetDouble() - r[0].GetDouble()) / r[2].GetDouble()),
                         float((v[1].GetDouble() - r[1].GetDouble()) / r[3].GetDouble()));
    };
    const char* stain = "Fruit_Mark_Red_1.png";
    const eng::Vec2 one = firstCorner(root / "fruits.plist", stain),
                    two = firstCorner(root / "2x" / "fruits.plist", stain);
    EXPECT_NE(one, two) << "the density-2 mesh is the density-1 one scaled, not its own";

    GameStage stage;
    DensityOne restore;
    LoadScene::playAfterLoading(1, 2);
    ASSERT_TRUE(app::startGameApplication());
    stage.driver->advance(3.f);
    eng::SpriteFrame* frame = eng::SpriteFrameCache::get().frame(stain);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->mesh(), nullptr);
    const eng::Size size = frame->size();
    auto near = [](eng::Vec2 a, eng::Vec2 b) { return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f; };
    EXPECT_TRUE(near(frame->mesh()->points[0], one));
    eng::Director::get().setDensityMode(2);
    ASSERT_NE(frame->mesh(), nullptr);
    EXPECT_TRUE(near(frame->mesh()->points[0], two));
    EXPECT_EQ(frame->size(), size);
    eng::Director::get().setDensityMode(1);
    EXPECT_TRUE(near(frame->mesh()->points[0], one));
}

// Drawn 1:1 on a frame of 1600 x 960, a density-2 picture gives its own pixels: the renderer
// samples the whole set, nothing is scaled up from density 1. The reference is the density-2
// file itself, blended over the black frame; tolerance: 2 per channel.
TEST(Density, ADensityTwoPictureDrawsItsOwnPixelsOnALargeFrame) {
    GameStage stage;
    DensityOne restore;
    stage.driver.reset();
    stage.driver = std::make_unique<eng::HeadlessDriver>(1600, 960);
    const char* const name = "res/img/game/btn_ok.png";  // 180 x 76
    auto drawn = [&](int density) {
        eng::Director::get().setDensityMode(density);
        eng::TextureCache::get().clear();
        eng::Scene* scene = eng::Scene::create();
        eng::ImageView* view = eng::ImageView::create(name);
        view->setAnchor({0, 0});
        view->setPosition({100, 100});
        scene->addChild(view);
        eng::Director::get().runScene(scene);
        stage.step();
        return pixelsOf(stage.driver->renderFrame());
    };
    std::string err;
    const std::string file = std::string(FRUIT_ASSET_ROOT) + "/2x/" + name;
    SDL_Surface* loaded = eng::image::load(SDL_RWFromFile(file.c_str(), "rb"), file, err);
    ASSERT_NE(loaded, nullptr) << err;
    SDL_Surface* reference = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(reference->w, 360);
    ASSERT_EQ(reference->h, 152);
    // The picture's top left lands at pixel (200, 960 - 2 * (100 + 76)). SDL's software
    // renderer maps each of a quad's two triangles on its own and lands one of them up to a
    // pixel off, so each pixel is held against the reference within one pixel of its place.
    const int left = 200, top = 960 - 2 * (100 + 76);
    auto worst = [&](const std::vector<uint8_t>& got) {
        int most = 0;
        for (int y = 0; y < reference->h; ++y) {
            for (int x = 0; x < reference->w; ++x) {
                const uint8_t* g = &got[(size_t(top + y) * 1600 + size_t(left + x)) * 4];
                int best = 255;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = std::clamp(x + dx, 0, reference->w - 1),
                                  v = std::clamp(y + dy, 0, reference->h - 1);
                        // B, G, R, A in memory; blended over the black frame.
                        const uint8_t* r = static_cast<const uint8_t*>(reference->pixels) +
                                           size_t(v) * size_t(reference->pitch) + u * 4;
                        int d = 0;
                        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(g[c]) - int(r[c]) * int(r[3]) / 255));
                        best = std::min(best, d);
                    }
                }
                most = std::max(most, best);
            }
        }
        return most;
    };
    const auto two = drawn(2);
    const auto one = drawn(1);
    ASSERT_EQ(two.size(), size_t(1600 * 960 * 4));
    ASSERT_EQ(one.size(), two.size());
    EXPECT_LE(worst(two), 2) << "density 2 does not draw the file's own pixels";
    EXPECT_GT(worst(one), 40) << "the check cannot tell density 1 from density 2";
    SDL_FreeSurface(reference);
}

TEST(Density, APictureTheSetLacksIsTakenAtDensityOneWithOneLogLine) {
    GameStage stage;
    DensityOne restore;
    testing_support::MirrorRoot mirror({});
    const fs::path root = eng::FileSystem::get().assetRoot();
    ASSERT_TRUE(fs::remove(root / "2x/res/img/game/btn_ok.png"));
    eng::Director::get().setDensityMode(2);
    LogCapture log;
    const eng::RefPtr<eng::Texture> lone(eng::TextureCache::get().load("res/img/game/btn_ok.png"));
    eng::Texture* other = eng::TextureCache::get().load("res/img/game/btn_menu.png");
    eng::TextureCache::get().remove("res/img/game/btn_ok.png");
    eng::ImageView* again = eng::ImageView::create("res/img/game/btn_ok.png");
    stage.scene->addChild(again);
    ASSERT_NE(lone, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(lone->density(), 1);
    EXPECT_EQ(lone->size(), eng::Size(180, 76));
    EXPECT_EQ(again->size(), lone->size());
    EXPECT_EQ(other->density(), 2);
    int lines = 0;
    for (const std::string& line : log.lines) {
        lines += line.find("has no picture at density 2") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.contains("'res/img/game/btn_ok.png' has no picture at density 2; using density 1"));
}
