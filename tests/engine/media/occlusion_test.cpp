// Dropping what a later opaque draw hides: which draws hide what (a table of cases), and a
// frame drawn with hidden triangles dropped gives exactly the pixels of the same frame with
// every triangle sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/renderer.h"

using namespace eng;

namespace {

// A software renderer over a surface of its own; design units are pixels (y up).
struct Canvas {
    static constexpr int kW = 128, kH = 64;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    // A streaming texture of w x h texels from a colour function.
    SDL_Texture* texture(int w, int h, const std::function<Uint32(int, int)>& argb, bool opaque) const {
        SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        std::vector<Uint32> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = argb(x, y);
        }
        SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
        Renderer::markOpaque(t, opaque);
        return t;
    }
    std::vector<Uint32> pixels() const {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        return {p, p + size_t(kW) * kH};
    }
};

// A box of w x h units at (x, y), turned by `degrees` about its centre.
Affine boxAt(float x, float y, float w, float h, float degrees = 0) {
    const float a = degrees * float(M_PI) / 180.f, c = std::cos(a), s = std::sin(a);
    const float cx = x + w / 2, cy = y + h / 2;
    // The box's origin goes where its bottom left corner turns to.
    return Affine{c, s, -s, c, cx - (c * w / 2 - s * h / 2), cy - (s * w / 2 + c * h / 2)};
}

}  // namespace

// A translucent 10 x 10 quad at (40, 20), then whatever each case draws; how many of the
// quad's two triangles are dropped.
TEST(Occlusion, OnlyALaterDrawThatReplacesItsPixelsHidesWhatLiesWhollyInside) {
    Canvas canvas;
    ASSERT_NE(canvas.sdl, nullptr);
    SDL_Texture* opaque = canvas.texture(
        8, 8, [](int x, int y) { return 0xff000000u | Uint32(x * 30 + y); }, true);
    SDL_Texture* clear = canvas.texture(
        8, 8, [](int, int) { return 0x80ffffffu; }, false);
    // A picture of 20 x 10 texels opaque only in its left half (texels 1 to 8, a margin of
    // one inside), its opaque rectangle that half's.
    SDL_Texture* half = canvas.texture(
        20, 10, [](int x, int) { return x < 10 ? 0xff204060u : 0x00000000u; }, false);
    Mesh leftHalf;
    leftHalf.opaque = Rect(0.05f, 0.1f, 0.4f, 0.8f);
    Renderer r(canvas.sdl);
    const Color4 white{255, 255, 255, 255};
    auto victim = [&] {
        r.drawRect(nullptr, boxAt(40, 20, 10, 10), Rect(0, 0, 10, 10), Rect(0, 0, 1, 1), {9, 9, 9, 128});
    };
    struct Case {
        const char* what;
        std::function<void()> draw;
        int culled;
    } cases[] = {
        {"a later flat quad over it",
         [&] {
             victim();
             r.drawRect(nullptr, boxAt(30, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), white);
         },
         2},
        {"a later opaque picture over it",
         [&] {
             victim();
             r.drawRect(opaque, boxAt(35, 15, 20, 20), Rect(0, 0, 20, 20), Rect(0, 0, 1, 1), {255, 128, 0, 255});
         },
         2},
        {"an earlier one",
         [&] {
             r.drawRect(nullptr, boxAt(30, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), white);
             victim();
         },
         0},
        {"a translucent flat quad",
         [&] {
             victim();
             r.drawRect(nullptr, boxAt(30, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), {255, 255, 255, 254});
         },
         0},
        {"an opaque picture faded",
         [&] {
             victim();
             r.drawRect(opaque, boxAt(30, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), {255, 255, 255, 200});
         },
         0},
        {"an opaque picture added",
         [&] {
             victim();
             r.drawRect(opaque, boxAt(30, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), white, Blend::Additive);
         },
         0},
        {"a picture with translucent texels",
         [&] {
             victim();
             r.drawRect(clear, boxAt(30, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), white);
         },
         0},
        {"one that leaves a strip of it out",
         [&] {
             victim();
             r.drawRect(nullptr, boxAt(30, 10, 19.5f, 30), Rect(0, 0, 19.5f, 30), Rect(0, 0, 1, 1), white);
         },
         0},
        {"one whose edge meets its edge (within half a pixel)",
         [&] {
             victim();
             r.drawRect(nullptr, boxAt(40.25f, 10, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), white);
         },
         0},
        {"a turned quad holding it",
         [&] {
             victim();
             r.drawRect(nullptr, boxAt(30, 10, 30, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 1, 1), white);
         },
         2},
        {"a turned quad its corners poke out of",
         [&] {
             victim();
             r.drawRect(nullptr, boxAt(39, 19, 12, 12, 45), Rect(0, 0, 12, 12), Rect(0, 0, 1, 1), white);
         },
         0},
        {"a picture's opaque rectangle over it",
         [&] {
             victim();
             r.drawMesh(half, boxAt(36, 12, 40, 26), Rect(0, 0, 40, 26), Rect(0, 0, 1, 1), &leftHalf, false, false,
                        white);
         },
         2},
        {"the same picture mirrored: its transparent half over it",
         [&] {
             victim();
             r.drawMesh(half, boxAt(36, 12, 40, 26), Rect(0, 0, 40, 26), Rect(0, 0, 1, 1), &leftHalf, true, false,
                        white);
         },
         0},
        {"mirrored and moved so its opaque half is over it",
         [&] {
             victim();
             r.drawMesh(half, boxAt(14, 12, 40, 26), Rect(0, 0, 40, 26), Rect(0, 0, 1, 1), &leftHalf, true, false,
                        white);
         },
         2},
        {"the picture faded",
         [&] {
             victim();
             r.drawMesh(half, boxAt(36, 12, 40, 26), Rect(0, 0, 40, 26), Rect(0, 0, 1, 1), &leftHalf, false, false,
                        {255, 255, 255, 250});
         },
         0},
    };
    for (const Case& c : cases) {
        for (bool on : {true, false}) {
            r.setOcclusion(on);
            r.beginFrame({Canvas::kW, Canvas::kH}, {Canvas::kW, Canvas::kH});
            c.draw();
            r.endFrame();
            EXPECT_EQ(r.trianglesCulled(), on ? c.culled : 0) << c.what << (on ? "" : ", occlusion off");
            std::vector<SDL_Vertex> v;
            std::vector<int> idx;
            r.copyFrame(v, idx);
            const int occluderTriangles = 2;
            EXPECT_EQ(int(idx.size()) / 3, 2 + occluderTriangles - (on ? c.culled : 0)) << c.what;
            if (on && c.culled == 2) {
                EXPECT_NEAR(r.pixelsCulled(), 100.0, 1e-3) << c.what;
            }
        }
    }
    for (SDL_Texture* t : {opaque, clear, half}) SDL_DestroyTexture(t);
}

// A busy frame of overlapping pictures (flat colours, textured quads, turned and mirrored
// ones, a picture through a mesh with an opaque rectangle, translucent and additive draws
// between them) gives the same pixels, to the last level, with hidden triangles dropped.
TEST(Occlusion, DroppingHiddenTrianglesLeavesThePixelsAsTheyAre) {
    Canvas canvas;
    ASSERT_NE(canvas.sdl, nullptr);
    SDL_Texture* pattern = canvas.texture(
        16, 16, [](int x, int y) { return 0xff000000u | Uint32(x * 15) << 16 | Uint32(y * 15) << 8 | Uint32(x ^ y); },
        true);
    SDL_Texture* soft = canvas.texture(
        16, 16, [](int x, int y) { return Uint32((x + y) * 7) << 24 | 0x00ff8040u; }, false);
    // A disc of alpha 255 (its edge translucent) in a transparent square, with an opaque
    // rectangle well inside the disc and a mesh round it.
    SDL_Texture* disc = canvas.texture(
        32, 32,
        [](int x, int y) {
            const float d = std::hypot(float(x) + 0.5f - 16, float(y) + 0.5f - 16);
            const Uint32 a = d > 14 ? 0 : d > 12 ? 120 : 255;
            return a << 24 | Uint32(x * 8) << 16 | Uint32(y * 8) << 8 | 0x30u;
        },
        false);
    Mesh shape;
    shape.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    shape.indices = {0, 1, 2, 0, 2, 3};
    shape.opaque = Rect(9.f / 32, 9.f / 32, 14.f / 32, 14.f / 32);
    Renderer r(canvas.sdl);
    auto frame = [&](bool on) {
        r.setOcclusion(on);
        r.beginFrame({Canvas::kW, Canvas::kH}, {Canvas::kW, Canvas::kH}, {20, 30, 40, 255});
        r.drawRect(pattern, Affine::identity(), Rect(0, 0, 128, 64), Rect(0, 0, 1, 1), {255, 255, 255, 255});
        for (int i = 0; i < 12; ++i) {
            const float x = float(i * 9 % 100), y = float(i * 13 % 44);
            r.drawRect(soft, boxAt(x, y, 10, 10, float(i * 17)), Rect(0, 0, 10, 10), Rect(0, 0, 1, 1),
                       {255, 255, 255, uint8_t(120 + i * 10)});
            if (i % 3 == 0) {
                r.drawRect(pattern, boxAt(x + 2, y + 3, 6, 6), Rect(0, 0, 6, 6), Rect(0.2f, 0.2f, 0.5f, 0.5f),
                           {255, 255, 255, 255}, Blend::Additive);
            }
        }
        r.drawRect(pattern, boxAt(10, 8, 40, 36, 20), Rect(0, 0, 40, 36), Rect(0, 0, 1, 1), {200, 255, 180, 255});
        r.drawMesh(disc, boxAt(60, 4, 56, 56, 35), Rect(0, 0, 56, 56), Rect(0, 0, 1, 1), &shape, true, false,
                   {255, 255, 255, 255});
        r.drawRect(nullptr, boxAt(4, 40, 30, 20), Rect(0, 0, 30, 20), Rect(0, 0, 1, 1), {90, 20, 200, 255});
        r.drawRect(soft, boxAt(0, 0, 128, 64), Rect(0, 0, 128, 64), Rect(0, 0, 1, 1), {255, 255, 255, 60});
        r.endFrame();
        return canvas.pixels();
    };
    const std::vector<Uint32> all = frame(false);
    const std::vector<Uint32> culled = frame(true);
    EXPECT_GE(r.trianglesCulled(), 4) << "some of the translucent quads lie wholly under opaque ones";
    size_t differing = 0;
    for (size_t i = 0; i < all.size(); ++i) differing += all[i] != culled[i];
    EXPECT_EQ(differing, 0u);
    for (SDL_Texture* t : {pattern, soft, disc}) SDL_DestroyTexture(t);
}
