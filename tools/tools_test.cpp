// The content tools: sheet packing (placement, sizes, determinism, errors), the sheet
// image and frame list they write, and the JPEG converter.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "contact_sheet.h"
#include "sheet_packer.h"

namespace fs = std::filesystem;
using fruittools::PackItem;
using fruittools::packRects;

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(FRUIT_TOOLS_SCRATCH) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeSolidPng(const fs::path& path, int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, a));
    ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
}

struct Rgba {
    Uint8 r, g, b, a;
};

Rgba pixel(SDL_Surface* s, int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A picture file as RGBA32 (nullptr when it cannot be read); the caller frees it.
SDL_Surface* loadRgba(const fs::path& path) {
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

std::string readText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(SheetPacker, PlacesEveryFrameInsideTheSheetWithPaddingAndIgnoresInputOrder) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(8, 140);
    std::vector<PackItem> items;
    for (int i = 0; i < 60; ++i) items.push_back({std::string("f").append(std::to_string(i)), size(rng), size(rng)});
    const int pad = 2;
    auto result = packRects(items, pad, 4096);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(isPowerOfTwo(result.width));
    EXPECT_TRUE(isPowerOfTwo(result.height));
    ASSERT_EQ(result.frames.size(), items.size());
    for (size_t i = 0; i < result.frames.size(); ++i) {
        const auto& a = result.frames[i];
        auto in = std::find_if(items.begin(), items.end(), [&](auto& it) { return it.name == a.name; });
        ASSERT_NE(in, items.end());
        EXPECT_EQ(a.w, in->w);
        EXPECT_EQ(a.h, in->h);
        EXPECT_EQ(a.scale, 1) << "a frame is drawn at its sheet's density unless it is given a scale";
        EXPECT_GE(a.x, pad);
        EXPECT_GE(a.y, pad);
        EXPECT_LE(a.x + a.w + pad, result.width);
        EXPECT_LE(a.y + a.h + pad, result.height);
        for (size_t j = i + 1; j < result.frames.size(); ++j) {
            const auto& b = result.frames[j];
            bool apart =
                a.x + a.w + pad <= b.x || b.x + b.w + pad <= a.x || a.y + a.h + pad <= b.y || b.y + b.h + pad <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name << " are closer than the padding";
        }
    }
    EXPECT_TRUE(
        std::is_sorted(result.frames.begin(), result.frames.end(), [](auto& a, auto& b) { return a.name < b.name; }));

    std::shuffle(items.begin(), items.end(), rng);
    auto again = packRects(items, pad, 4096);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(fruittools::frameListJson("s.png", again), fruittools::frameListJson("s.png", result));
}

TEST(SheetPacker, ChoosesTheSmallestSheetThatHoldsTheFrames) {
    struct Case {
        const char* what;
        std::vector<PackItem> items;
        int w, h;
    };
    const Case cases[] = {
        {"one frame with its padding", {{"a", 100, 100}}, 128, 128},
        {"one frame one pixel too big", {{"a", 125, 10}}, 256, 16},
        {"four that tile exactly", {{"a", 61, 61}, {"b", 61, 61}, {"c", 61, 61}, {"d", 61, 61}}, 128, 128},
        {"four that miss by a pixel", {{"a", 62, 62}, {"b", 62, 62}, {"c", 62, 62}, {"d", 62, 62}}, 256, 256},
        {"a wide strip", {{"a", 300, 20}}, 512, 32},
    };
    for (const Case& c : cases) {
        auto r = packRects(c.items, 2, 4096);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.width, c.w) << c.what;
        EXPECT_EQ(r.height, c.h) << c.what;
    }
}

TEST(SheetPacker, RefusesFramesItCannotPlace) {
    struct Case {
        const char* what;
        std::vector<PackItem> items;
        const char* mention;
    };
    const Case cases[] = {
        {"empty frame", {{"ok.png", 4, 4}, {"empty.png", 0, 8}}, "empty.png"},
        {"duplicate name", {{"twice.png", 4, 4}, {"twice.png", 8, 8}}, "twice.png"},
        {"larger than the largest sheet", {{"huge.png", 300, 20}}, "256"},
    };
    for (const Case& c : cases) {
        auto r = packRects(c.items, 2, 256);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.mention), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(SheetBuilder, CopiesEveryFrameToItsRectangleAndWritesTheFrameList) {
    fs::path dir = scratch("sheet");
    writeSolidPng(dir / "red.png", 40, 30, 255, 0, 0, 255);
    writeSolidPng(dir / "green.png", 12, 50, 0, 255, 0, 255);
    writeSolidPng(dir / "glass.png", 20, 20, 0, 0, 255, 128);
    fruittools::SheetOptions opt;
    opt.imagePath = (dir / "test.png").string();
    opt.framesPath = (dir / "test.plist").string();
    std::string error;
    ASSERT_TRUE(fruittools::buildSheet(
        {(dir / "red.png").string(), (dir / "green.png").string(), (dir / "glass.png").string()}, opt, &error))
        << error;

    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(readText(opt.framesPath).c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["format"].GetString(), "fruit-frames");
    EXPECT_EQ(doc["version"].GetInt(), 1);
    EXPECT_STREQ(doc["image"].GetString(), "test.png");

    SDL_Surface* sheet = loadRgba(opt.imagePath);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(doc["size"][0].GetInt(), sheet->w);
    EXPECT_EQ(doc["size"][1].GetInt(), sheet->h);

    struct Expect {
        const char* name;
        int w, h;
        Rgba colour;
    };
    const Expect expected[] = {{"red.png", 40, 30, {255, 0, 0, 255}},
                               {"green.png", 12, 50, {0, 255, 0, 255}},
                               {"glass.png", 20, 20, {0, 0, 255, 128}}};
    const auto& frames = doc["frames"];
    EXPECT_EQ(frames.MemberCount(), 3u);
    for (const Expect& e : expected) {
        ASSERT_TRUE(frames.HasMember(e.name)) << e.name;
        const auto& r = frames[e.name]["rect"];
        int x = r[0].GetInt(), y = r[1].GetInt(), w = r[2].GetInt(), h = r[3].GetInt();
        EXPECT_EQ(w, e.w) << e.name;
        EXPECT_EQ(h, e.h) << e.name;
        EXPECT_FALSE(frames[e.name].HasMember("mesh")) << e.name << ": meshes only when asked for";
        // Corners carry the frame's own pixels (translucent ones unblended); the pixel just
        // outside is the transparent padding.
        for (auto [px, py] : {std::pair{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}}) {
            Rgba p = pixel(sheet, px, py);
            EXPECT_EQ(p.r, e.colour.r) << e.name;
            EXPECT_EQ(p.g, e.colour.g) << e.name;
            EXPECT_EQ(p.b, e.colour.b) << e.name;
            EXPECT_EQ(p.a, e.colour.a) << e.name;
        }
        EXPECT_EQ(pixel(sheet, x + w, y).a, 0) << e.name;
        EXPECT_EQ(pixel(sheet, x - 1, y + h - 1).a, 0) << e.name;
    }
    SDL_FreeSurface(sheet);

    // A second run writes the same bytes.
    std::string firstImage = readText(opt.imagePath), firstFrames = readText(opt.framesPath);
    ASSERT_TRUE(fruittools::buildSheet(
        {(dir / "glass.png").string(), (dir / "red.png").string(), (dir / "green.png").string()}, opt, &error));
    EXPECT_EQ(readText(opt.imagePath), firstImage);
    EXPECT_EQ(readText(opt.framesPath), firstFrames);
}

// Writes a w x h picture whose alpha is alphaAt(x, y) (the colour varies with the place, so
// that a frame's texels can be told apart).
template <typename AlphaAt>
void paintAlpha(const fs::path& path, int w, int h, AlphaAt alphaAt) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = Uint8(x), p[1] = Uint8(y), p[2] = 90, p[3] = alphaAt(x, y);
        }
    }
    EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
    SDL_FreeSurface(s);
}

// Meshes: pieces around every pixel that is not wholly transparent, with a margin of a
// pixel (or up to the rectangle's edge), that never overlap and save area; none for a frame
// they would not save enough of.
TEST(SheetBuilder, MeshesHoldEveryVisiblePixelWithAMarginAndNeverOverlap) {
    fs::path dir = scratch("meshes");
    auto paint = [&](const char* name, int w, int h, auto alphaAt) { paintAlpha(dir / name, w, h, alphaAt); };
    auto disc = [](int x, int y, double cx, double cy, double r) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r; };
    // A stain with drops apart from it; a disc cut by the frame's edge; a thin slanted bar;
    // a picture with no transparent border.
    paint("stain.png", 120, 100, [&](int x, int y) -> Uint8 {
        if (disc(x, y, 55, 50, 30)) return Uint8(255 - x);
        return disc(x, y, 110, 9, 3) || disc(x, y, 8, 90, 4) || disc(x, y, 106, 92, 1.5) ? 1 : 0;
    });
    paint("edge.png", 60, 50, [&](int x, int y) -> Uint8 { return disc(x, y, 0, 25, 24) ? 200 : 0; });
    paint("bar.png", 90, 90, [](int x, int y) -> Uint8 { return std::abs(x - y) < 4 ? 255 : 0; });
    paint("solid.png", 30, 30, [](int, int) -> Uint8 { return 255; });
    fruittools::SheetOptions opt;
    opt.imagePath = (dir / "test.png").string();
    opt.framesPath = (dir / "test.plist").string();
    opt.extrude = 1;
    opt.meshes = true;
    std::string error;
    std::vector<std::string> inputs;
    for (const char* n : {"stain.png", "edge.png", "bar.png", "solid.png"}) inputs.push_back((dir / n).string());
    ASSERT_TRUE(fruittools::buildSheet(inputs, opt, &error)) << error;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(readText(opt.framesPath).c_str());
    ASSERT_FALSE(doc.HasParseError());
    SDL_Surface* sheet = loadRgba(opt.imagePath);
    ASSERT_NE(sheet, nullptr);
    const auto& frames = doc["frames"];
    EXPECT_FALSE(frames["solid.png"].HasMember("mesh"));
    std::map<std::string, double> share;  // of its rectangle a frame's mesh covers
    for (const char* name : {"stain.png", "edge.png", "bar.png"}) {
        ASSERT_TRUE(frames[name].HasMember("mesh")) << name;
        const auto& r = frames[name]["rect"];
        const double rx = r[0].GetInt(), ry = r[1].GetInt(), rw = r[2].GetInt(), rh = r[3].GetInt();
        const auto& v = frames[name]["mesh"]["vertices"];
        const auto& t = frames[name]["mesh"]["triangles"];
        ASSERT_EQ(v.Size() % 2, 0u) << name;
        ASSERT_EQ(t.Size() % 3, 0u) << name;
        struct Tri {
            double x[3], y[3];
        };
        std::vector<Tri> tris;
        for (unsigned i = 0; i < t.Size(); i += 3) {
            Tri tri{};
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned at = t[i + k].GetUint();
                ASSERT_LT(2 * at + 1, v.Size()) << name;
                tri.x[k] = v[2 * at].GetDouble();
                tri.y[k] = v[2 * at + 1].GetDouble();
                EXPECT_TRUE(tri.x[k] >= rx && tri.x[k] <= rx + rw && tri.y[k] >= ry && tri.y[k] <= ry + rh) << name;
            }
            tris.push_back(tri);
        }
        // How many triangles hold a point: on an edge counts (inside), or only strictly inside.
        auto holding = [&](double px, double py, bool strictly) {
            int n = 0;
            for (const Tri& tri : tris) {
                int sign = 0;
                bool in = true;
                for (int k = 0; k < 3 && in; ++k) {
                    const double c = (tri.x[(k + 1) % 3] - tri.x[k]) * (py - tri.y[k]) -
                                     (tri.y[(k + 1) % 3] - tri.y[k]) * (px - tri.x[k]);
                    if (c == 0) {
                        in = !strictly;
                        continue;
                    }
                    const int s = c > 0 ? 1 : -1;
                    in = sign == 0 || s == sign;
                    sign = s;
                }
                n += in;
            }
            return n;
        };
        double area = 0;
        for (const Tri& tri : tris) {
            area += std::fabs((tri.x[1] - tri.x[0]) * (tri.y[2] - tri.y[0]) -
                              (tri.x[2] - tri.x[0]) * (tri.y[1] - tri.y[0])) /
                    2;
        }
        EXPECT_LT(area, 0.9 * rw * rh) << name;
        share[name] = area / (rw * rh);
        int visible = 0;
        for (int y = 0; y < int(rh); ++y) {
            for (int x = 0; x < int(rw); ++x) {
                if (pixel(sheet, int(rx) + x, int(ry) + y).a == 0) continue;
                ++visible;
                for (int dy : {-1, 2}) {
                    for (int dx : {-1, 2}) {
                        const double px = rx + std::clamp(double(x + dx), 0.0, rw);
                        const double py = ry + std::clamp(double(y + dy), 0.0, rh);
                        EXPECT_GE(holding(px, py, false), 1) << name << " pixel " << x << ", " << y;
                    }
                }
            }
        }
        EXPECT_GT(visible, 0) << name;
        for (double y = ry + 0.125; y < ry + rh; y += 0.25) {
            for (double x = rx + 0.125; x < rx + rw; x += 0.25) ASSERT_LE(holding(x, y, true), 1) << name;
        }
    }
    // The stain's far drops are pieces of their own: the mesh is much smaller than the hull
    // of everything (most of the rectangle); the bar's is a thin slanted piece.
    EXPECT_LT(share["stain.png"], 0.3);
    EXPECT_LT(share["bar.png"], 0.25);
    SDL_FreeSurface(sheet);
}

// A frame's opaque rectangle lies inside it, and every texel of it and of the texel-wide
// border round it (what bilinear filtering may reach from inside) has alpha 255; a frame
// without a large enough opaque part has none.
TEST(SheetBuilder, OpaqueRectanglesHoldOnlyOpaqueTexelsWithAMargin) {
    fs::path dir = scratch("opaque");
    auto paint = [&](const char* name, int w, int h, auto alphaAt) { paintAlpha(dir / name, w, h, alphaAt); };
    auto distance = [](int x, int y, double cx, double cy) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy); };
    // A disc with a translucent rim; a square opaque but for one texel off its centre; one
    // opaque everywhere; one nearly opaque everywhere; a small opaque one.
    paint("disc.png", 80, 80, [&](int x, int y) -> Uint8 {
        const double d = distance(x, y, 40, 40);
        return d < 28 ? 255 : d < 31 ? 200 : 0;
    });
    paint("speck.png", 60, 60, [](int x, int y) -> Uint8 { return x == 25 && y == 31 ? 254 : 255; });
    paint("solid.png", 30, 30, [](int, int) -> Uint8 { return 255; });
    paint("faint.png", 40, 40, [](int, int) -> Uint8 { return 254; });
    paint("small.png", 12, 12, [](int, int) -> Uint8 { return 255; });
    fruittools::SheetOptions opt;
    opt.imagePath = (dir / "test.png").string();
    opt.framesPath = (dir / "test.plist").string();
    opt.extrude = 1;
    opt.meshes = true;
    std::vector<std::string> inputs;
    for (const char* n : {"disc.png", "speck.png", "solid.png", "faint.png", "small.png"}) {
        inputs.push_back((dir / n).string());
    }
    std::string error;
    ASSERT_TRUE(fruittools::buildSheet(inputs, opt, &error)) << error;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(readText(opt.framesPath).c_str());
    ASSERT_FALSE(doc.HasParseError());
    SDL_Surface* sheet = loadRgba(opt.imagePath);
    ASSERT_NE(sheet, nullptr);
    const auto& frames = doc["frames"];
    for (const char* name : {"faint.png", "small.png"}) EXPECT_FALSE(frames[name].HasMember("opaque")) << name;
    // The smallest area each must have: the square inside the disc's opaque part, less the
    // margin; the widest part beside the speck; the whole square less the margin.
    const std::map<std::string, int> least = {{"disc.png", 36 * 36}, {"speck.png", 58 * 32}, {"solid.png", 28 * 28}};
    for (const auto& [name, area] : least) {
        ASSERT_TRUE(frames[name.c_str()].HasMember("opaque")) << name;
        const auto& r = frames[name.c_str()]["rect"];
        const auto& o = frames[name.c_str()]["opaque"];
        ASSERT_EQ(o.Size(), 4u) << name;
        const int ox = o[0].GetInt(), oy = o[1].GetInt(), ow = o[2].GetInt(), oh = o[3].GetInt();
        EXPECT_GE(ox, r[0].GetInt()) << name;
        EXPECT_GE(oy, r[1].GetInt()) << name;
        EXPECT_LE(ox + ow, r[0].GetInt() + r[2].GetInt()) << name;
        EXPECT_LE(oy + oh, r[1].GetInt() + r[3].GetInt()) << name;
        EXPECT_GE(ow * oh, area) << name;
        int notOpaque = 0;
        for (int y = oy - 1; y <= oy + oh; ++y) {
            for (int x = ox - 1; x <= ox + ow; ++x) notOpaque += pixel(sheet, x, y).a != 255;
        }
        EXPECT_EQ(notOpaque, 0) << name;
    }
    SDL_FreeSurface(sheet);
}

TEST(SheetBuilder, BadInputFailsWithItsNameAndWritesNothing) {
    fs::path dir = scratch("bad");
    writeSolidPng(dir / "fine.png", 8, 8, 1, 2, 3, 255);
    std::ofstream(dir / "broken.png") << "not a png";
    fs::create_directories(dir / "other");
    writeSolidPng(dir / "other" / "fine.png", 4, 4, 9, 9, 9, 255);
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        std::string mention;
    };
    const Case cases[] = {
        {"missing file", {(dir / "fine.png").string(), (dir / "gone.png").string()}, "gone.png"},
        {"damaged file", {(dir / "broken.png").string()}, "broken.png"},
        {"same frame name from two folders",
         {(dir / "fine.png").string(), (dir / "other" / "fine.png").string()},
         "fine.png"},
    };
    for (const Case& c : cases) {
        fruittools::SheetOptions opt;
        opt.imagePath = (dir / "out.png").string();
        opt.framesPath = (dir / "out.plist").string();
        std::string error;
        EXPECT_FALSE(fruittools::buildSheet(c.inputs, opt, &error)) << c.what;
        EXPECT_NE(error.find(c.mention), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(fs::exists(opt.imagePath)) << c.what;
        EXPECT_FALSE(fs::exists(opt.framesPath)) << c.what;
    }
}

TEST(SheetBuilder, TrimsNamedFramesToTheirVisiblePixelsOnly) {
    fs::path dir = scratch("trim");
    // A 40 x 30 picture, transparent but for a 10 x 6 block at (5, 7) and one faint pixel at
    // (30, 20): trimmed it is 26 x 14 and starts with the block's corner.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, 0);
    SDL_Rect block{5, 7, 10, 6};
    SDL_FillRect(s, &block, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_Rect faint{30, 20, 1, 1};
    SDL_FillRect(s, &faint, SDL_MapRGBA(s->format, 0, 0, 255, 1));
    for (const char* name : {"half.png", "box.png"}) ASSERT_EQ(IMG_SavePNG(s, (dir / name).string().c_str()), 0);
    SDL_FillRect(s, nullptr, 0);
    ASSERT_EQ(IMG_SavePNG(s, (dir / "empty.png").string().c_str()), 0);
    SDL_FreeSurface(s);

    fruittools::SheetOptions opt;
    opt.imagePath = (dir / "t.png").string();
    opt.framesPath = (dir / "t.plist").string();
    opt.trim = {"half.png"};
    std::string error;
    ASSERT_TRUE(fruittools::buildSheet({(dir / "half.png").string(), (dir / "box.png").string()}, opt, &error))
        << error;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(readText(opt.framesPath).c_str());
    ASSERT_FALSE(doc.HasParseError());
    const auto& half = doc["frames"]["half.png"]["rect"];
    const auto& box = doc["frames"]["box.png"]["rect"];
    EXPECT_EQ(half[2].GetInt(), 26);
    EXPECT_EQ(half[3].GetInt(), 14);
    EXPECT_EQ(box[2].GetInt(), 40) << "a frame not named for trimming keeps its size";
    EXPECT_EQ(box[3].GetInt(), 30);
    SDL_Surface* sheet = loadRgba(opt.imagePath);
    ASSERT_NE(sheet, nullptr);
    int x = half[0].GetInt(), y = half[1].GetInt();
    EXPECT_EQ(pixel(sheet, x, y).r, 255);
    EXPECT_EQ(pixel(sheet, x, y).a, 255);
    EXPECT_EQ(pixel(sheet, x + 25, y + 13).a, 1);
    EXPECT_EQ(pixel(sheet, x + 10, y).a, 0);
    SDL_FreeSurface(sheet);

    // Nothing visible to trim to is an export gone wrong: refused, naming the frame.
    fs::remove(opt.imagePath);
    fs::remove(opt.framesPath);
    opt.trim = {"empty.png"};
    EXPECT_FALSE(fruittools::buildSheet({(dir / "empty.png").string()}, opt, &error));
    EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(opt.imagePath));
    // So is a frame to trim that is not given (a misspelt name would go unnoticed).
    opt.trim = {"hlaf.png"};
    EXPECT_FALSE(fruittools::buildSheet({(dir / "half.png").string()}, opt, &error));
    EXPECT_NE(error.find("hlaf.png"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(opt.imagePath));
}

TEST(PngToJpeg, ConvertsAndLaysTransparencyOverBlackAndRejectsBadInput) {
    fs::path dir = scratch("jpeg");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 250, 200, 40, 255));
    SDL_Rect clear{32, 0, 32, 32};
    SDL_FillRect(s, &clear, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    ASSERT_EQ(IMG_SavePNG(s, (dir / "in.png").string().c_str()), 0);
    SDL_FreeSurface(s);

    std::string cmd = std::string("\"") + FRUIT_PNG_TO_JPEG + "\" \"" + (dir / "in.png").string() + "\" \"" +
                      (dir / "out.jpg").string() + "\" --quality 95";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    SDL_Surface* jpg = loadRgba(dir / "out.jpg");
    ASSERT_NE(jpg, nullptr);
    ASSERT_EQ(jpg->w, 64);
    ASSERT_EQ(jpg->h, 32);
    Rgba opaque = pixel(jpg, 16, 16), clearPart = pixel(jpg, 48, 16);
    EXPECT_NEAR(opaque.r, 250, 8);
    EXPECT_NEAR(opaque.g, 200, 8);
    EXPECT_NEAR(opaque.b, 40, 8);
    EXPECT_LT(clearPart.r + clearPart.g + clearPart.b, 24);
    SDL_FreeSurface(jpg);

    std::string bad = std::string("\"") + FRUIT_PNG_TO_JPEG + "\" \"" + (dir / "none.png").string() + "\" \"" +
                      (dir / "none.jpg").string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "none.jpg"));
}

// Pictures of the asset root go into the sheet under their path and into a list of their
// own; extruded frames repeat their edge into the padding.
TEST(SheetBuilder, PacksPicturesIntoTheirOwnListAndExtrudesEdges) {
    fs::path dir = scratch("pictures");
    fs::create_directories(dir / "root" / "res" / "hud");
    writeSolidPng(dir / "glow.png", 10, 10, 0, 0, 255, 255);
    writeSolidPng(dir / "root" / "res" / "hud" / "board.png", 30, 12, 255, 0, 0, 255);
    fruittools::SheetOptions opt;
    opt.imagePath = (dir / "fx.png").string();
    opt.framesPath = (dir / "fx.plist").string();
    opt.picturesPath = (dir / "fx_pictures.plist").string();
    opt.pictureRoot = (dir / "root").string();
    opt.pictures = {"res/hud/board.png"};
    opt.padding = 2;
    opt.extrude = 1;
    std::string error;
    ASSERT_TRUE(fruittools::buildSheet({(dir / "glow.png").string()}, opt, &error)) << error;

    rapidjson::Document frames, pictures;
    frames.Parse<rapidjson::kParseIterativeFlag>(readText(opt.framesPath).c_str());
    pictures.Parse<rapidjson::kParseIterativeFlag>(readText(opt.picturesPath).c_str());
    ASSERT_FALSE(frames.HasParseError());
    ASSERT_FALSE(pictures.HasParseError());
    EXPECT_EQ(frames["frames"].MemberCount(), 1u);
    EXPECT_TRUE(frames["frames"].HasMember("glow.png"));
    EXPECT_EQ(pictures["frames"].MemberCount(), 1u);
    ASSERT_TRUE(pictures["frames"].HasMember("res/hud/board.png"));
    EXPECT_STREQ(pictures["image"].GetString(), "fx.png");
    EXPECT_EQ(pictures["size"][0].GetInt(), frames["size"][0].GetInt());

    SDL_Surface* sheet = loadRgba(opt.imagePath);
    ASSERT_NE(sheet, nullptr);
    const auto& r = pictures["frames"]["res/hud/board.png"]["rect"];
    const int x = r[0].GetInt(), y = r[1].GetInt(), w = r[2].GetInt(), h = r[3].GetInt();
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 12);
    // One pixel out, every side and corner, is the edge's colour. The board, the larger frame,
    // lies in the top left corner, where two out is the sheet's empty edge.
    for (auto [px, py] : {std::pair{x - 1, y - 1}, {x + w, y + h}, {x - 1, y + 5}, {x + 12, y + h}}) {
        EXPECT_EQ(pixel(sheet, px, py).r, 255) << px << "," << py;
        EXPECT_EQ(pixel(sheet, px, py).a, 255) << px << "," << py;
    }
    ASSERT_EQ(x, 2);
    ASSERT_EQ(y, 2);
    EXPECT_EQ(pixel(sheet, x - 2, y + 3).a, 0);
    EXPECT_EQ(pixel(sheet, x + 3, y - 2).a, 0);
    SDL_FreeSurface(sheet);

    // Extruding needs room on both sides of a gap.
    opt.extrude = 2;
    EXPECT_FALSE(fruittools::buildSheet({(dir / "glow.png").string()}, opt, &error));
    EXPECT_NE(error.find("padding"), std::string::npos) << error;
}

// A contact sheet keeps each picture's shape at the tile width, lays rows as tall as their
// tallest picture with the labels under them, and refuses what it cannot lay out.
TEST(ContactSheet, LaysTilesInReadingOrderUnderTheTitle) {
    fruittools::SheetGeometry g;
    g.columns = 2;
    g.tileWidth = 400;
    g.labelHeight = 20;
    g.gap = 10;
    g.titleHeight = 30;
    // 800 x 480 and 1600 x 960 shots give the same tile; 800 x 240 a flatter one.
    auto sheet = fruittools::layoutSheet({{800, 480}, {1600, 960}, {800, 240}}, g);
    ASSERT_TRUE(sheet.error.empty()) << sheet.error;
    ASSERT_EQ(sheet.tiles.size(), 3u);
    EXPECT_EQ(sheet.width, 10 + 2 * 410);
    const auto& a = sheet.tiles[0];
    const auto& b = sheet.tiles[1];
    const auto& c = sheet.tiles[2];
    EXPECT_EQ(std::vector<int>({a.x, a.y, a.w, a.h, a.labelY}), std::vector<int>({10, 40, 400, 240, 280}));
    EXPECT_EQ(std::vector<int>({b.x, b.y, b.w, b.h, b.labelY}), std::vector<int>({420, 40, 400, 240, 280}));
    EXPECT_EQ(std::vector<int>({c.x, c.y, c.w, c.h, c.labelY}), std::vector<int>({10, 310, 400, 120, 430}));
    EXPECT_EQ(sheet.height, 430 + 20 + 10);

    // Fewer pictures than columns: the sheet is only as wide as its pictures.
    EXPECT_EQ(fruittools::layoutSheet({{800, 480}}, g).width, 420);
    EXPECT_EQ(fruittools::layoutSheet({}, g).error, "no pictures");
    EXPECT_EQ(fruittools::layoutSheet({{800, 480}, {0, 480}}, g).error, "picture 2 is empty");
    EXPECT_FALSE(fruittools::layoutSheet(std::vector<std::pair<int, int>>(2000, {800, 480}), g).error.empty());
    g.columns = 0;
    EXPECT_FALSE(fruittools::layoutSheet({{800, 480}}, g).error.empty());
}

// A density-2 twin (--like): every rectangle exactly twice the first sheet's, whatever its
// own inputs measure; a trimmed frame cut at twice the first sheet's trim box; a frame's
// scale carried over; and inputs that do not match the first sheet's frames refused.
TEST(SheetBuilder, ATwinTakesTwiceEveryRectangleOfTheSheetItIsLike) {
    fs::path one = scratch("twin1"), two = scratch("twin2");
    // Density 1: "piece.png" 20 x 16, visible in a 8 x 6 block at (4, 2) (trimmed);
    // "big.png" 12 x 10 drawn for scale 2.
    auto piece = [](const fs::path& path, int k, int extra) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20 * k + extra, 16 * k + extra, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, 0);
        SDL_Rect block{4 * k, 2 * k, 8 * k, 6 * k};
        SDL_FillRect(s, &block, SDL_MapRGBA(s->format, 255, 0, 0, 255));
        ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
        SDL_FreeSurface(s);
    };
    piece(one / "piece.png", 1, 0);
    writeSolidPng(one / "big.png", 12, 10, 0, 255, 0, 255);
    // Density 2: the same drawn at twice the pixels, one a pixel larger each way (rounding).
    piece(two / "piece.png", 2, 1);
    writeSolidPng(two / "big.png", 24, 20, 0, 255, 0, 255);

    fruittools::SheetOptions first;
    first.imagePath = (one / "s.png").string();
    first.framesPath = (one / "s.plist").string();
    first.extrude = 1;
    first.trim = {"piece.png"};
    first.frameScale = {{"big.png", 2}};
    std::string error;
    ASSERT_TRUE(fruittools::buildSheet({(one / "piece.png").string(), (one / "big.png").string()}, first, &error))
        << error;
    fruittools::SheetOptions twin = first;
    twin.imagePath = (two / "s.png").string();
    twin.framesPath = (two / "s.plist").string();
    twin.frameScale.clear();
    twin.likeFrames = first.framesPath;
    twin.likeFrameDir = one.string();
    twin.scale = 2;
    ASSERT_TRUE(fruittools::buildSheet({(two / "piece.png").string(), (two / "big.png").string()}, twin, &error))
        << error;

    rapidjson::Document a, b;
    a.Parse(readText(first.framesPath).c_str());
    b.Parse(readText(twin.framesPath).c_str());
    ASSERT_TRUE(a.IsObject() && b.IsObject());
    EXPECT_EQ(b["size"][0].GetInt(), 2 * a["size"][0].GetInt());
    EXPECT_EQ(b["size"][1].GetInt(), 2 * a["size"][1].GetInt());
    for (const char* name : {"piece.png", "big.png"}) {
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            EXPECT_EQ(b["frames"][name]["rect"][i].GetInt(), 2 * a["frames"][name]["rect"][i].GetInt()) << name;
        }
    }
    EXPECT_EQ(a["frames"]["piece.png"]["rect"][2].GetInt(), 8);
    EXPECT_EQ(a["frames"]["big.png"]["scale"].GetInt(), 2);
    EXPECT_EQ(b["frames"]["big.png"]["scale"].GetInt(), 2);
    EXPECT_FALSE(a["frames"]["piece.png"].HasMember("scale"));
    // The twin's trimmed frame is its own block, cut at twice the first one's box.
    SDL_Surface* sheet = loadRgba(twin.imagePath);
    ASSERT_NE(sheet, nullptr);
    const auto& r = b["frames"]["piece.png"]["rect"];
    const int x = r[0].GetInt(), y = r[1].GetInt(), w = r[2].GetInt(), h = r[3].GetInt();
    EXPECT_EQ(pixel(sheet, x, y).a, 255);
    EXPECT_EQ(pixel(sheet, x + w - 1, y + h - 1).a, 255);
    EXPECT_EQ(pixel(sheet, x + w - 1, y + h - 1).r, 255);
    SDL_FreeSurface(sheet);

    // A frame the first sheet lacks, or one missing from the inputs, is refused by name.
    writeSolidPng(two / "stray.png", 4, 4, 0, 0, 255, 255);
    EXPECT_FALSE(fruittools::buildSheet(
        {(two / "piece.png").string(), (two / "big.png").string(), (two / "stray.png").string()}, twin, &error));
    EXPECT_NE(error.find("stray.png"), std::string::npos) << error;
    EXPECT_FALSE(fruittools::buildSheet({(two / "piece.png").string()}, twin, &error));
    EXPECT_NE(error.find("big.png"), std::string::npos) << error;
}
