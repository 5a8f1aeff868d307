#pragma once
// Turns the drawn tree into batches of textured, coloured triangles in window pixels and
// sends each batch with one SDL_RenderGeometry call, flushing only when the texture or the
// blend mode changes. Quads wholly outside the design area are culled.
//
// The same renderer serves the window driver and the headless driver; with rasterising
// off (headless frames nobody saves) batches are built and counted but not sent.
#include <SDL.h>

#include <algorithm>
#include <span>
#include <vector>

#include "engine/math.h"

namespace eng {

enum class Blend { Normal, Additive };

class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);
    SDL_Renderer* sdl() const { return sdl_; }

    // Design size in units and output size in pixels; exact fit maps one onto the other.
    void beginFrame(Size design, Size output, Color4 clear = {0, 0, 0, 255});
    void endFrame();

    // A quad given by its four corners in world design units (bottom left, bottom right,
    // top right, top left) and the texture sub-rectangle in normalised coordinates (v = 0 at
    // the top of the image). A null texture draws a flat colour.
    void drawQuad(SDL_Texture* texture, const Vec2 corners[4], const Rect& uv, Color4 color,
                  Blend blend = Blend::Normal);
    // Convenience: a transformed content rectangle.
    void drawRect(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv, Color4 color,
                  Blend blend = Blend::Normal);
    // Triangles given in world design units.
    void drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& designVertices,
                       Blend blend = Blend::Normal);
    void flush();

    void setRasterize(bool on) { rasterize_ = on; }
    bool rasterize() const { return rasterize_; }

    // Statistics of the last finished frame.
    int drawCalls() const { return lastDrawCalls_; }
    int quadsDrawn() const { return lastQuads_; }
    int quadsCulled() const { return lastCulled_; }
    // Vertices of the batch being built (for tests and benchmarks).
    std::span<const SDL_Vertex> pendingVertices() const { return {vertices_.data(), vertexCount_}; }

    Vec2 toPixels(Vec2 design) const;

private:
    // Room for n more vertices / indices at the end of the batch. The arrays only grow, and
    // the counts say how much of them the batch uses, so appending writes each value once.
    SDL_Vertex* appendVertices(size_t n);
    int* appendIndices(size_t n);
    // The rare growth, out of line so that the per-quad path stays small.
    // Appends a quad that passed culling.
    void pushQuad(SDL_Texture* texture, const Vec2 corners[4], const Rect& uv, Color4 color, Blend blend);
    // True (and counted) when the box lies wholly outside the design area.
    bool cull(float x0, float y0, float x1, float y1);
    // Flushes and starts a batch for this texture and blend mode.
    void switchBatch(SDL_Texture* texture, Blend blend);
    void growVertices(size_t n);
    void growIndices(size_t n);

    SDL_Renderer* sdl_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    size_t vertexCount_ = 0, indexCount_ = 0;
    size_t vertexRoom_ = 0, indexRoom_ = 0;  // the arrays' sizes, kept to spare a division per quad
    SDL_Texture* batchTexture_ = nullptr;
    Blend batchBlend_ = Blend::Normal;
    float sx_ = 1.f, sy_ = 1.f, outH_ = 0.f;
    Size design_;
    bool rasterize_ = true;
    int drawCalls_ = 0, quads_ = 0, culled_ = 0;
    int lastDrawCalls_ = 0, lastQuads_ = 0, lastCulled_ = 0;
};

// Inline: these run for every quad of every frame.

inline SDL_Vertex* Renderer::appendVertices(size_t n) {
    if (vertexCount_ + n > vertexRoom_) [[unlikely]]
        growVertices(n);
    SDL_Vertex* v = vertices_.data() + vertexCount_;
    vertexCount_ += n;
    return v;
}

inline int* Renderer::appendIndices(size_t n) {
    if (indexCount_ + n > indexRoom_) [[unlikely]]
        growIndices(n);
    int* i = indices_.data() + indexCount_;
    indexCount_ += n;
    return i;
}

inline void Renderer::pushQuad(SDL_Texture* texture, const Vec2 corners[4], const Rect& uv, Color4 color, Blend blend) {
    if (texture != batchTexture_ || blend != batchBlend_) [[unlikely]]
        switchBatch(texture, blend);
    const SDL_Color c{color.r, color.g, color.b, color.a};
    // Corner order bottom left, bottom right, top right, top left; v runs down the image.
    const float u0 = uv.minX(), u1 = uv.maxX(), v0 = uv.minY(), v1 = uv.maxY();
    const int b = int(vertexCount_);
    // Written in place: this is the innermost loop of every frame.
    SDL_Vertex* v = appendVertices(4);
    v[0] = SDL_Vertex{{corners[0].x * sx_, outH_ - corners[0].y * sy_}, c, {u0, v1}};
    v[1] = SDL_Vertex{{corners[1].x * sx_, outH_ - corners[1].y * sy_}, c, {u1, v1}};
    v[2] = SDL_Vertex{{corners[2].x * sx_, outH_ - corners[2].y * sy_}, c, {u1, v0}};
    v[3] = SDL_Vertex{{corners[3].x * sx_, outH_ - corners[3].y * sy_}, c, {u0, v0}};
    int* idx = appendIndices(6);
    idx[0] = b;
    idx[1] = b + 1;
    idx[2] = b + 2;
    idx[3] = b;
    idx[4] = b + 2;
    idx[5] = b + 3;
    ++quads_;
}

inline bool Renderer::cull(float x0, float y0, float x1, float y1) {
    if (x1 < 0 || y1 < 0 || x0 > design_.width || y0 > design_.height) {
        ++culled_;
        return true;
    }
    return false;
}

inline void Renderer::drawQuad(SDL_Texture* texture, const Vec2 corners[4], const Rect& uv, Color4 color, Blend blend) {
    if (color.a == 0) return;
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i].x);
        x1 = std::max(x1, corners[i].x);
        y0 = std::min(y0, corners[i].y);
        y1 = std::max(y1, corners[i].y);
    }
    if (cull(x0, y0, x1, y1)) return;
    pushQuad(texture, corners, uv, color, blend);
}

inline void Renderer::drawRect(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv,
                               Color4 color, Blend blend) {
    if (color.a == 0) return;
    // One corner through the transform (just the translation for a box from the origin, as
    // most are), the others by the transformed edge vectors.
    const Vec2 p0 = local.origin == Vec2{} ? Vec2{world.tx, world.ty} : world.apply(local.origin);
    const float w = local.size.width, h = local.size.height;
    const Vec2 ex{world.a * w, world.b * w}, ey{world.c * h, world.d * h};
    // The bounds from the edge vectors' signs: the same sums as the extreme corners (adding
    // zero is exact), without comparing all four.
    const float x0 = p0.x + std::min(ex.x, 0.f) + std::min(ey.x, 0.f);
    const float x1 = p0.x + std::max(ex.x, 0.f) + std::max(ey.x, 0.f);
    const float y0 = p0.y + std::min(ex.y, 0.f) + std::min(ey.y, 0.f);
    const float y1 = p0.y + std::max(ex.y, 0.f) + std::max(ey.y, 0.f);
    if (cull(x0, y0, x1, y1)) return;
    const Vec2 corners[4] = {
        p0, {p0.x + ex.x, p0.y + ex.y}, {p0.x + ex.x + ey.x, p0.y + ex.y + ey.y}, {p0.x + ey.x, p0.y + ey.y}};
    pushQuad(texture, corners, uv, color, blend);
}

}  // namespace eng
