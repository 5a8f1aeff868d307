// Big textured triangles on SDL's software rasteriser: split below its fixed-point limit,
// they show the texels they map to (a frame of twice the design size needs it).
#include "engine/soft_triangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/renderer.h"

using namespace eng;

namespace {

// Each texel holds its own coordinates: x in the top 12 bits of the colour, y in the low 12.
SDL_Texture* coordinateTexture(SDL_Renderer* sdl, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = 0xff000000u | Uint32(x) << 12 | Uint32(y);
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl, s);
    SDL_FreeSurface(s);
    return t;
}

}  // namespace

TEST(SoftTriangles, ABigQuadOnTheSoftwareRendererShowsTheTexelsItMapsTo) {
    // 1200 x 720 at 1:1: a dialog of a density-2 frame, far over the limit unsplit.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1600, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    SDL_Texture* texture = coordinateTexture(sdl, 1200, 720);
    Renderer r(sdl);
    r.beginFrame({1600, 960}, {1600, 960}, {0, 0, 0, 255});
    const Vec2 corners[4] = {{100, 100}, {1300, 100}, {1300, 820}, {100, 820}};  // design units, y up
    r.drawQuad(texture, corners, Rect(0, 0, 1, 1), {255, 255, 255, 255});
    r.endFrame();
    int wrong = 0, looked = 0;
    for (int y = 142; y < 858; y += 5) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(target->pixels) + y * target->pitch);
        for (int x = 102; x < 1298; x += 5, ++looked) {
            const int tx = int(row[x] >> 12 & 0xfff), ty = int(row[x] & 0xfff);
            if (std::abs(tx - (x - 100)) > 1 || std::abs(ty - (y - 140)) > 1) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << looked << " pixels looked at";
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

TEST(SoftTriangles, SplitsOnlyWhatIsOverTheLimitAndKeepsTheMapping) {
    const SDL_Color white{255, 255, 255, 255};
    // A quad of w x h pixels showing the whole texture, as the renderer lays one out.
    auto quad = [&](float w, float h) {
        return std::vector<SDL_Vertex>{
            {{0, h}, white, {0, 1}}, {{w, h}, white, {1, 1}}, {{w, 0}, white, {1, 0}}, {{0, 0}, white, {0, 0}}};
    };
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<SDL_Vertex> outV;
    std::vector<int> outI;

    // The design-size frame's largest picture, a background of 800 x 480: left as it is.
    EXPECT_FALSE(splitForSoftware(quad(800, 480).data(), indices, 6, 800, 480, outV, outI));

    const auto big = quad(1600, 960);
    ASSERT_TRUE(splitForSoftware(big.data(), indices, 6, 1600, 960, outV, outI));
    ASSERT_EQ(outI.size(), outV.size());
    ASSERT_EQ(outV.size() % 3, 0u);
    EXPECT_GT(outV.size(), 6u);
    double area = 0;
    for (size_t i = 0; i < outV.size(); i += 3) {
        const SDL_Vertex &a = outV[i], &b = outV[i + 1], &c = outV[i + 2];
        EXPECT_LT(softTriangleLoad(a, b, c, 1600, 960), kSoftTriangleLimit);
        area += std::fabs(double(b.position.x - a.position.x) * (c.position.y - a.position.y) -
                          double(b.position.y - a.position.y) * (c.position.x - a.position.x)) /
                2;
        for (const SDL_Vertex* v : {&a, &b, &c}) {
            EXPECT_NEAR(v->tex_coord.x, v->position.x / 1600, 1e-6);
            EXPECT_NEAR(v->tex_coord.y, v->position.y / 960, 1e-6);
        }
    }
    EXPECT_NEAR(area, 1600.0 * 960.0, 1.0) << "the pieces cover the quad once";
}
