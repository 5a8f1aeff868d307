#pragma once
// Turns the drawn tree into batches of textured, coloured triangles in window pixels and
// sends each batch with one SDL_RenderGeometry call, flushing only when the texture or the
// blend mode changes. Quads wholly outside the design area are culled.
//
// The same renderer serves the window driver and the headless driver; with rasterising
// off (headless frames nobody saves) batches are built and counted but not sent.
#include <SDL.h>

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
    const std::vector<SDL_Vertex>& pendingVertices() const { return vertices_; }

    Vec2 toPixels(Vec2 design) const;

private:
    SDL_Renderer* sdl_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    Blend batchBlend_ = Blend::Normal;
    float sx_ = 1.f, sy_ = 1.f, outH_ = 0.f;
    Size design_;
    bool rasterize_ = true;
    int drawCalls_ = 0, quads_ = 0, culled_ = 0;
    int lastDrawCalls_ = 0, lastQuads_ = 0, lastCulled_ = 0;
};

}  // namespace eng
