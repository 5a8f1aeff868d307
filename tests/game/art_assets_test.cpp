// The built pictures and juice bursts are fit for their use on screen: no frame came out
// empty, animation frames share one size (so a sprite does not jump as it cycles), fruits
// and pieces have sizes that suit the 800 x 480 play area, glows leave the button they
// decorate visible, juice bursts are short and of their colour, backgrounds fill the screen
// and stay dark behind the fruit, and blade textures fade towards the tail of the trail.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/files.h"
#include "engine/particles.h"
#include "support_game/game_files.h"

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct FrameRect {
    int x = 0, y = 0, w = 0, h = 0;
    int scale = 1;  // the list's "scale": pixels per design unit of the frame
};

const char* const kFruitStems[14] = {"Fruit_Qpg", "Fruit_Hgl", "Fruit_Hm", "Fruit_Hbl", "Fruit_Hg",
                                     "Fruit_Tc",  "Fruit_Sm",  "Fruit_Xg", "Fruit_Yt",  "Fruit_Hpg",
                                     "Fruit_Xj",  "Fruit_Cm",  "Fruit_Xl", "Fruit_Nm"};

class ArtAssets : public ::testing::Test {
protected:
    void SetUp() override { testing_support::useGameFiles(); }
    void TearDown() override { eng::FileSystem::get().reset(); }

    // The picture a name resolves to, as 8-bit RGBA; null (and a failure) when missing.
    static Picture load(const std::string& name) {
        std::string path = eng::FileSystem::get().resolve(name);
        if (path.empty()) {
            ADD_FAILURE() << name << " does not resolve";
            return nullptr;
        }
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (!raw) {
            ADD_FAILURE() << name << ": " << IMG_GetError();
            return nullptr;
        }
        Picture rgba(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(raw);
        return rgba;
    }

    static const Uint8* px(const SDL_Surface* s, int x, int y) {
        return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    }

    // Frames of a sheet by name, read from its frame list.
    static std::map<std::string, FrameRect> frames(const std::string& sheet) {
        std::map<std::string, FrameRect> out;
        std::string text = eng::FileSystem::get().readText(sheet + ".plist");
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("frames") || !doc["frames"].IsObject()) {
            ADD_FAILURE() << sheet << ".plist is not a frame list";
            return out;
        }
        for (auto& f : doc["frames"].GetObject()) {
            const auto& r = f.value["rect"];
            const int scale = f.value.HasMember("scale") ? f.value["scale"].GetInt() : 1;
            out[f.name.GetString()] = {r[0].GetInt(), r[1].GetInt(), r[2].GetInt(), r[3].GetInt(), scale};
        }
        return out;
    }

    // Share of the rectangle's pixels whose alpha is at least `alpha`.
    static double coverage(const SDL_Surface* s, const FrameRect& r, int alpha) {
        int solid = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) solid += px(s, x, y)[3] >= alpha;
        return double(solid) / double(r.w * r.h);
    }
};

TEST_F(ArtAssets, EveryFrameHasAPictureAndAnimationsKeepOneSize) {
    // Frames drawn as one cycle on one sprite: they must share a size. The glows and
    // banners also must cover a 76-unit button / stay inside the play area when scaled
    // to 1.2 (their largest size on screen).
    struct Group {
        const char* sheet;
        std::vector<std::string> names;
    };
    auto range = [](const std::string& stem, int first, int last, int step = 1) {
        std::vector<std::string> v;
        for (int i = first; i <= last; i += step) v.push_back(stem + std::to_string(i) + ".png");
        return v;
    };
    const Group groups[] = {
        {"fruits", range("Fruit_Bmob_Jfzd_", 1, 4)}, {"fruits", range("Fruit_Lz_Frame_", 1, 5)},
        {"effect", range("bg_knife_", 1, 3)},        {"effect", range("bg_shalou_", 1, 4)},
        {"effect", range("bg_xgsy_", 1, 4)},         {"keepcutTips", range("KeepCut_Count_", 5, 50, 5)},
    };

    for (const char* sheet : {"fruits", "effect", "keepcutTips"}) {
        SCOPED_TRACE(sheet);
        Picture pic = load(std::string(sheet) + ".png");
        ASSERT_TRUE(pic);
        auto list = frames(sheet);
        ASSERT_FALSE(list.empty());
        for (auto& [name, r] : list) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= pic->w && r.y + r.h <= pic->h) << name;
            // Glows are a faint rim of light; everything else is a solid shape.
            const bool glow = name.rfind("bg_", 0) == 0;
            EXPECT_GE(coverage(pic.get(), r, glow ? 32 : 128), glow ? 0.1 : 0.2) << name << " is (nearly) empty";
        }
        for (const Group& g : groups) {
            if (std::string(g.sheet) != sheet) continue;
            const FrameRect& first = list[g.names[0]];
            for (const std::string& n : g.names) {
                ASSERT_TRUE(list.count(n)) << n;
                EXPECT_TRUE(list[n].w == first.w && list[n].h == first.h)
                    << n << " differs in size from " << g.names[0];
            }
        }
    }

    auto fruits = frames("fruits");
    for (const char* stem : kFruitStems) {
        SCOPED_TRACE(stem);
        const FrameRect whole = fruits[std::string(stem) + ".png"];
        // Long fruits (papaya, banana) are narrow one way; none is tiny or hogs the area.
        EXPECT_TRUE(std::max(whole.w, whole.h) >= 80 && std::max(whole.w, whole.h) <= 130 &&
                    std::min(whole.w, whole.h) >= 50)
            << whole.w << " x " << whole.h;
        for (const char* half : {"_Left.png", "_Right.png"}) {
            const FrameRect r = fruits[std::string(stem) + half];
            EXPECT_LT(r.w, whole.w) << half << " is no narrower than the whole fruit";
            EXPECT_LE(r.h, whole.h + 4) << half;
        }
    }
    // The big fruit is drawn at scale 2 and must fit the play area's height with room; its
    // frames have the pixels for that scale (the list's "scale": 2), so in design units they
    // are half their rectangle.
    const FrameRect big = fruits["Fruit_Lz_Frame_1.png"];
    EXPECT_EQ(big.scale, 2);
    EXPECT_LE(big.h / big.scale * 2, 300);
    auto combos = frames("keepcutTips");
    EXPECT_LE(combos["KeepCut_Count_50.png"].w * 1.2, 400);

    // A glow is drawn over its button: its middle must stay clear, its rim must not.
    Picture effect = load("effect.png");
    ASSERT_TRUE(effect);
    for (auto& [name, r] : frames("effect")) {
        EXPECT_GE(r.w, 80) << name;
        EXPECT_LT(px(effect.get(), r.x + r.w / 2, r.y + r.h / 2)[3], 40) << name << " hides its button";
    }
}

// A flying object is hit by its frame's box, so a fruit's box must hug its drawing: some
// pixel of the fruit touches each of the four edges. Loose boxes (a tilted drawing measured
// before trimming) make fruit easier to hit than it looks.
TEST_F(ArtAssets, FruitFramesHugTheirDrawing) {
    Picture pic = load("fruits.png");
    ASSERT_TRUE(pic);
    auto list = frames("fruits");
    // Any visible pixel counts: edges are anti-aliased.
    auto solid = [&](int x, int y) { return px(pic.get(), x, y)[3] >= 16; };
    for (const char* stem : kFruitStems) {
        for (const char* part : {".png", "_Left.png", "_Right.png"}) {
            const std::string name = std::string(stem) + part;
            ASSERT_TRUE(list.count(name)) << name;
            const FrameRect r = list[name];
            bool top = false, bottom = false, left = false, right = false;
            for (int x = r.x; x < r.x + r.w; ++x) {
                top |= solid(x, r.y);
                bottom |= solid(x, r.y + r.h - 1);
            }
            for (int y = r.y; y < r.y + r.h; ++y) {
                left |= solid(r.x, y);
                right |= solid(r.x + r.w - 1, y);
            }
            // One pixel of slack for the packer's rounding: the row or column inside counts.
            auto near = [&](bool edge, int x0, int y0, int dx, int dy, int n) {
                if (edge) return true;
                for (int i = 0; i < n; ++i)
                    if (solid(x0 + i * dx, y0 + i * dy)) return true;
                return false;
            };
            EXPECT_TRUE(near(top, r.x, r.y + 1, 1, 0, r.w)) << name << ": empty rows at the top";
            EXPECT_TRUE(near(bottom, r.x, r.y + r.h - 2, 1, 0, r.w)) << name << ": empty rows at the bottom";
            EXPECT_TRUE(near(left, r.x + 1, r.y, 0, 1, r.h)) << name << ": empty columns on the left";
            EXPECT_TRUE(near(right, r.x + r.w - 2, r.y, 0, 1, r.h)) << name << ": empty columns on the right";
        }
    }
}

// The bomb is hit by its frame's box too: the box (one for all four frames, so the shell
// stays put while the spark flickers) hugs the shell's glow and the fuse's sparks: within a
// few pixels of each edge some frame shows (the glow fades out towards its rim).
TEST_F(ArtAssets, BombFramesHugTheShellAndTheFuse) {
    Picture pic = load("fruits.png");
    ASSERT_TRUE(pic);
    auto list = frames("fruits");
    auto visible = [&](int x, int y) { return px(pic.get(), x, y)[3] >= 24; };
    constexpr int kSlack = 4;
    bool top = false, bottom = false, left = false, right = false;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "Fruit_Bmob_Jfzd_" + std::to_string(i) + ".png";
        ASSERT_TRUE(list.count(name)) << name;
        const FrameRect r = list[name];
        EXPECT_LE(r.w, 100) << name;
        EXPECT_LE(r.h, 120) << name;
        for (int k = 0; k < kSlack; ++k) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                top |= visible(x, r.y + k);
                bottom |= visible(x, r.y + r.h - 1 - k);
            }
            for (int y = r.y; y < r.y + r.h; ++y) {
                left |= visible(r.x + k, y);
                right |= visible(r.x + r.w - 1 - k, y);
            }
        }
    }
    EXPECT_TRUE(top) << "empty rows at the top";
    EXPECT_TRUE(bottom) << "empty rows at the bottom";
    EXPECT_TRUE(left) << "empty columns on the left";
    EXPECT_TRUE(right) << "empty columns on the right";
}

TEST_F(ArtAssets, JuiceBurstsAreShortAndOfTheirColour) {
    // Dominant channels of the start colour, by file.
    struct Case {
        const char* file;
        bool (*ok)(float r, float g, float b);
    };
    const Case cases[] = {
        {"green.plist", [](float r, float g, float b) { return g > r + 40 && g > b + 40; }},
        {"orange.plist", [](float r, float g, float b) { return r > g + 40 && g > b + 60; }},
        {"red.plist", [](float r, float g, float b) { return r > g + 100 && r > b + 100; }},
        {"white.plist", [](float r, float g, float b) { return r > 220 && g > 220 && b > 200; }},
        {"yellow.plist", [](float r, float g, float b) { return r > 200 && g > 180 && b < 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        eng::ParticleConfig config;
        ASSERT_TRUE(eng::ParticleConfig::load(c.file, config));
        // A burst: it stops emitting at once and its drops are gone within a second or so.
        EXPECT_GT(config.duration, 0.f);
        EXPECT_LE(config.duration, 0.3f);
        EXPECT_LE(config.life + config.lifeVar, 1.5f);
        EXPECT_GE(config.maxParticles, 10);
        EXPECT_TRUE(c.ok(config.startColor[0], config.startColor[1], config.startColor[2]))
            << config.startColor[0] << ", " << config.startColor[1] << ", " << config.startColor[2];
        EXPECT_EQ(config.endColor[3], 0.f) << "drops should fade out, not vanish";
        ASSERT_FALSE(config.texture.empty());
        Picture tex = load(config.texture);
        ASSERT_TRUE(tex);
        // White, so that the colours of the file tint it truly.
        const Uint8* middle = px(tex.get(), tex->w / 2, tex->h / 2);
        EXPECT_TRUE(middle[0] > 240 && middle[1] > 240 && middle[2] > 240 && middle[3] > 200);
    }
}

TEST_F(ArtAssets, BackgroundsFillTheScreenStayDarkAndDifferByChapter) {
    for (const char* kind : {"Bg_Game_", "LevelBg_"}) {
        double mean[4][3] = {};
        for (int chapter = 1; chapter <= 3; ++chapter) {
            std::string name = std::string("res/img/Background/") + kind + std::to_string(chapter) + ".jpg";
            SCOPED_TRACE(name);
            Picture pic = load(name);
            ASSERT_TRUE(pic);
            // The play background reaches 50 units past each side: the bomb shakes the scene
            // that far, and art must stay in view.
            EXPECT_EQ(pic->w, std::string(kind) == "Bg_Game_" ? 900 : 800);
            EXPECT_EQ(pic->h, 480);
            double luma = 0;
            for (int y = 0; y < pic->h; y += 4) {
                for (int x = 0; x < pic->w; x += 4) {
                    const Uint8* p = px(pic.get(), x, y);
                    for (int k = 0; k < 3; ++k) mean[chapter][k] += p[k];
                    luma += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                }
            }
            double n = double(pic->w / 4) * double(pic->h / 4);
            for (double& m : mean[chapter]) m /= n;
            EXPECT_LT(luma / n, 100.0) << "too bright behind the fruit and the HUD";
        }
        for (int a = 1; a <= 3; ++a) {
            for (int b = a + 1; b <= 3; ++b) {
                double d = std::hypot(mean[a][0] - mean[b][0], mean[a][1] - mean[b][1], mean[a][2] - mean[b][2]);
                EXPECT_GT(d, 15.0) << kind << a << " and " << kind << b << " look alike";
            }
        }
    }
}

TEST_F(ArtAssets, BladeTexturesFadeTowardsTheTail) {
    // Across the texture is across the stroke; its top row is the trail's tail (oldest
    // point), its bottom row the finger.
    for (int i = 0; i <= 2; ++i) {
        std::string name = "blade_" + std::to_string(i) + ".png";
        SCOPED_TRACE(name);
        Picture pic = load(name);
        ASSERT_TRUE(pic);
        ASSERT_GE(pic->h, pic->w);
        const int mid = pic->w / 2;
        EXPECT_GT(px(pic.get(), mid, pic->h - 1)[3], 200) << "the head should be solid";
        EXPECT_LT(px(pic.get(), mid, 1)[3], 60) << "the tail should fade out";
        EXPECT_LT(px(pic.get(), mid, pic->h / 4)[3], px(pic.get(), mid, 3 * pic->h / 4)[3]);
    }
}

// An equipment prompt (150 x 56, its centre 155 units from its 76-unit round button's left
// edge, which stands 8 units from the screen's) waits 150 units to the left, behind the
// button: its columns 62 to 150 are then on screen, and the button hides 72 to 144 at the
// text's height. What shows beside the button there must be the bubble's fill, never part
// of a word; the words sit in the hidden part and are whole when the prompt slides in.
TEST_F(ArtAssets, EquipmentPromptsShowNoCutWordWhileTheyWaitBehindTheirButton) {
    for (const char* name : {"res/img/game/tip_equip1.png", "res/img/game/tip_equip2.png"}) {
        SCOPED_TRACE(name);
        Picture pic = load(name);
        ASSERT_TRUE(pic);
        ASSERT_EQ(pic->w, 150);
        auto dark = [&pic](int x0, int x1) {
            int n = 0;
            for (int y = 10; y < 46; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const Uint8* p = px(pic.get(), x, y);
                    n += p[3] > 128 && std::min({p[0], p[1], p[2]}) < 200;
                }
            }
            return n;
        };
        EXPECT_EQ(dark(62, 72), 0) << "ink beside the button while the prompt waits";
        EXPECT_GT(dark(76, 140), 100) << "the words are where the button hides them";
    }
}

}  // namespace
