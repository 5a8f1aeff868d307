#pragma once
// Turns the drawn tree into batches of textured, coloured triangles in window pixels, one
// batch for every run of quads with the same texture and blend mode, and sends each batch
// with one SDL_RenderGeometry call when the frame ends. Quads wholly outside the design area
// are culled. A picture with a tight mesh (a sprite-sheet frame with wide transparent
// borders) goes out as the mesh's triangles instead of its quad, in the same batch: the
// same pixels wherever the picture is visible, fewer of them filled.
//
// The whole frame is recorded before anything is sent, so that two things can be decided
// on the whole of it:
// - A frame that would draw exactly what the last sent frame drew (same batches, vertices,
//   textures, blend modes, clear colour and output size, and no texture made, destroyed or
//   changed since) need not be sent at all when skipping is on (the window driver turns it
//   on and then presents only sent frames).
// - A batch of the normal blend mode whose texture is opaque (decided when the texture was
//   made) and whose vertex colours all have alpha 255 would blend every pixel to exactly
//   its source; it goes out without blending, which gives the same pixels for less work.
// - Occlusion (on by default): a draw that replaces its pixels exactly (the normal blend
//   mode, alpha 255 at every corner, and a flat colour, an opaque texture or a picture's
//   opaque rectangle) hides what was drawn before it there. Every triangle lying wholly
//   inside the opaque area of a later such draw (shrunk by half a pixel, so that no pixel
//   centre on its edge is in doubt) is dropped: the same pixels, fewer of them filled. The
//   triangles of a frame are dropped before it is compared with the last one, so a
//   retained frame sees a hidden triangle as gone. A frame drawn whole that starts with an
//   unblended upright rectangle (the opaque background) sends that rectangle as upright
//   pieces around the boxes inside large occluders (cover_split.h), except on SDL's
//   software renderer; the pieces' edges may move a sampled value by a level or two. The
//   frame as recorded, and so the comparison with the next one, keeps the rectangle.
//
// - With a retained frame (off by default), only what changed is drawn: the frame's
//   triangles are compared with the last sent frame's, and each rectangle around those that
//   appeared, went or moved in draw order is drawn again under a clip (cleared, then every
//   batch that reaches it), over a picture that still holds the last frame. That picture is
//   the output itself where it keeps its pixels (an off-screen surface; a window presented
//   by copying only the damaged rectangles, which the window driver does where it can), or
//   a render-target texture copied whole to the output after every frame (a frame drawn
//   whole goes straight to the output instead, with nothing to copy). Pixels are those
//   of a full redraw: a pixel outside every damaged rectangle is covered by the same
//   triangles in the same order as in the last frame. A frame that cannot be compared (the
//   first, a lost picture, another output size or clear colour, a texture made or changed)
//   or whose damage covers most of the output is drawn whole.
//
// The same renderer serves the window driver and the headless driver; with rasterising
// off (headless frames nobody saves) batches are built and counted but not sent.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/cover_split.h"
#include "engine/math.h"

namespace eng {

enum class Blend { Normal, Additive };

// A tight mesh inside a picture's rectangle: its corners as shares of the rectangle (x to
// the right, y down the picture, 0 to 1) and index triples into them. Every pixel of the
// picture that is not wholly transparent lies inside the triangles, with a margin for
// filtering, so drawing them shows what the quad shows.
// `opaque`, when not empty, is a rectangle of the picture (the same shares) in which every
// texel, and every texel filtering may reach from inside it, has alpha 255: a draw of the
// picture at alpha 255 replaces the pixels there whatever its transform. A picture may have
// one without a mesh (no points), and is then drawn as its quad.
struct Mesh {
    std::vector<Vec2> points;
    std::vector<int> indices;
    Rect opaque;
    bool hasOpaque() const { return opaque.size.width > 0 && opaque.size.height > 0; }
    // Neither triangles nor an opaque rectangle: nothing to draw the picture by but its quad.
    bool empty() const { return points.empty() && !hasOpaque(); }
};

// Where a retained frame is kept between frames (see above).
enum class Retain {
    Off,      // every sent frame is drawn whole
    Output,   // the output keeps its pixels: only the damage is drawn into it
    Texture,  // a render target keeps them: the damage is drawn into it, then it is copied whole
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    SDL_Renderer* sdl() const { return sdl_; }
    // Draws with another SDL renderer from now on (its old one was lost and replaced, and
    // its textures, the retained one too, with it); the next frame is sent whatever it holds.
    void setSdl(SDL_Renderer* sdl) {
        sdl_ = sdl;
        software_ = isSoftware(sdl);
        target_ = nullptr;
        invalidate();
    }
    // The SDL renderer lost its textures (a device reset): the retained one is made again and
    // the next frame drawn whole.
    void texturesLost();

    // Design size in units and output size in pixels; exact fit maps one onto the other.
    void beginFrame(Size design, Size output, Color4 clear = {0, 0, 0, 255});
    // Sends the frame (clear, then every batch in order) unless it may be skipped.
    void endFrame();

    // A quad given by its four corners in world design units (bottom left, bottom right,
    // top right, top left) and the texture sub-rectangle in normalised coordinates (v = 0 at
    // the top of the image). A null texture draws a flat colour.
    void drawQuad(SDL_Texture* texture, const Vec2 corners[4], const Rect& uv, Color4 color,
                  Blend blend = Blend::Normal);
    // Convenience: a transformed content rectangle.
    void drawRect(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv, Color4 color,
                  Blend blend = Blend::Normal);
    // A transformed content rectangle drawn through a mesh inside it: `uv` is the picture's
    // rectangle in the texture as for drawRect (not flipped); the flips mirror the mesh
    // with the picture. Counts as a quad drawn. With no mesh (or meshes off), the quad itself.
    void drawMesh(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv, const Mesh* mesh,
                  bool flipX, bool flipY, Color4 color, Blend blend = Blend::Normal);
    // Triangles given in world design units.
    void drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& designVertices,
                       Blend blend = Blend::Normal);
    // Closes the batch being built; the next quad starts a new one.
    void flush();

    void setRasterize(bool on) { rasterize_ = on; }
    bool rasterize() const { return rasterize_; }

    // Skipping unchanged frames (off by default: a headless frame is rasterised because
    // someone wants its pixels).
    void setSkipUnchanged(bool on) { skipUnchanged_ = on; }
    bool skipUnchanged() const { return skipUnchanged_; }
    // Whether the last endFrame() sent its frame to SDL: false when it was skipped or
    // rasterising is off.
    bool frameSent() const { return sent_; }
    // The next frame is sent whatever it holds (what was shown was lost or is unknown).
    void invalidate() { lastValid_ = false; }
    // Drawing only what changed (off by default); a new way draws its next frame whole.
    // Texture needs render targets: without them frames are drawn whole.
    void setRetain(Retain way) {
        retain_ = way;
        invalidate();
    }
    Retain retain() const { return retain_; }
    // The rectangles of the output (pixels, origin top left) the last sent frame drew: the
    // whole output when it was drawn whole, none when nothing changed. The output differs
    // from the frame before only inside them (what a window presents of it).
    const std::vector<SDL_Rect>& damage() const { return damage_; }
    // Whether the last sent frame was drawn whole.
    bool drewWhole() const { return drewWhole_; }
    // Frames sent and frames skipped since the renderer was made.
    uint64_t framesSent() const { return framesSent_; }
    uint64_t framesSkipped() const { return framesSkipped_; }

    // Opaque batches without blending (on by default; off draws everything blended, for
    // comparisons).
    void setOpaqueWithoutBlending(bool on) { opaqueWithoutBlending_ = on; }
    // Marks an SDL texture as opaque: every texel has alpha 255. Texture does it when it
    // makes one.
    static void markOpaque(SDL_Texture* texture, bool opaque);
    // Meshes drawn as their triangles (on by default; off draws every picture as its quad,
    // for comparisons).
    void setMeshes(bool on) { meshes_ = on; }
    bool meshes() const { return meshes_; }
    // Dropping hidden triangles (on by default; off sends every triangle recorded, for
    // comparisons).
    void setOcclusion(bool on) { occlusion_ = on; }
    bool occlusion() const { return occlusion_; }
    static bool isOpaque(SDL_Texture* texture);
    // Called whenever a texture is made or destroyed or its pixels change: a frame naming
    // the same SDL textures may then look different, so the next one is sent.
    static void noteTextureChange() { ++textureEpoch_; }

    // Statistics of the last finished frame.
    int drawCalls() const { return lastDrawCalls_; }
    int quadsDrawn() const { return lastQuads_; }
    int quadsCulled() const { return lastCulled_; }
    // Of the quads drawn, those that went out as a mesh.
    int meshesDrawn() const { return lastMeshes_; }
    // Of the draw calls, those that go out without blending.
    int opaqueDrawCalls() const { return lastOpaque_; }
    // Triangles dropped as hidden by a later opaque draw, and the output pixels left
    // unfilled: their area (the window's edges aside) and the background's left out.
    int trianglesCulled() const { return lastTrianglesCulled_; }
    double pixelsCulled() const { return lastPixelsCulled_; }
    // The draw calls of the last finished frame as sent (the background's pieces in place
    // of its rectangle), in order: the texture (null: flat colour), the blend mode, and the
    // range of the indices that copyFrame() gives.
    struct DrawCall {
        SDL_Texture* texture;
        SDL_BlendMode mode;
        size_t firstIndex, indexCount;
    };
    const std::vector<DrawCall>& drawCallList() const { return lastCalls_; }
    // The last finished frame as sent, as one list of vertices and one of indices into it,
    // in draw order (tests and benchmarks look at it or draw it again).
    void copyFrame(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) const;
    // Vertices of the batch being built (for tests and benchmarks).
    std::span<const SDL_Vertex> pendingVertices() const {
        return {vertices_.data() + batchVertex_, vertexCount_ - batchVertex_};
    }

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
    // A transformed content rectangle as one corner and its two edge vectors; true (and
    // counted) when it lies wholly outside the design area.
    bool placeRect(const Affine& world, const Rect& local, Vec2& p0, Vec2& ex, Vec2& ey);
    // The four corners of a box so placed, in drawQuad's order.
    static void boxCorners(Vec2 p0, Vec2 ex, Vec2 ey, Vec2 corners[4]) {
        corners[0] = p0;
        corners[1] = {p0.x + ex.x, p0.y + ex.y};
        corners[2] = {p0.x + ex.x + ey.x, p0.y + ex.y + ey.y};
        corners[3] = {p0.x + ey.x, p0.y + ey.y};
    }
    // Closes the open batch and starts one for this texture and blend mode.
    void switchBatch(SDL_Texture* texture, Blend blend);
    // Whether a draw into the open batch replaces its pixels exactly wherever its texture is
    // opaque.
    bool replaces(Color4 color, Blend blend) const { return occlusion_ && color.a == 255 && blend == Blend::Normal; }
    // Registers an opaque convex quad (corners in design units, in order around it) drawn
    // from the index `first` on: what was drawn before it inside is hidden.
    void addOccluder(size_t first, const Vec2 corners[4]);
    // The same for the part `share` (of the box's width and height, from the corner p0) of a
    // box placed by placeRect.
    void addOccluder(size_t first, Vec2 p0, Vec2 ex, Vec2 ey, const Rect& share);
    // Drops the recorded triangles hidden by later occluders.
    void cullHidden();
    // For a frame drawn whole that starts with an unblended upright rectangle (the
    // background): its pieces around the upright boxes inside large occluders, into
    // pieceVertices_ and pieceIndices_, to go out in place of its first two triangles. False
    // when there is nothing to leave out, or on SDL's software renderer.
    bool splitBackground();
    // The draw calls of the frame as sent, into lastCalls_.
    void listCalls();
    // Whether the triangle (vertex positions in pixels) whose indices start at `at` lies
    // wholly inside an occluder drawn after it.
    bool hidden(size_t at, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) const;
    void growVertices(size_t n);
    void growIndices(size_t n);
    // The SDL blend mode a closed batch goes out with.
    SDL_BlendMode modeOf(SDL_Texture* texture, Blend blend, bool solid) const;
    // The last sent frame is kept to compare the next one with.
    bool keepsLastSent() const { return skipUnchanged_ || retain_ != Retain::Off; }
    // Whether the last sent frame is known and was drawn with the same textures, output size
    // and clear colour as the recorded one.
    bool sameSetupAsLastSent() const;
    // True when the recorded frame is exactly the last one sent.
    bool sameAsLastSent() const;
    // Whether the recorded frame may be drawn as the damage against the last one sent.
    bool comparableToLastSent() const;
    void send();
    // The retained frame's way of this frame: Texture falls back to Off without a target.
    Retain prepareRetained();
    // Lists the recorded frame's triangles (for the comparison with the next frame).
    void listTriangles();
    // The damage of the recorded frame against the last sent one, into damage_.
    void findDamage();
    void addDamage(float x0, float y0, float x1, float y1);

    // One recorded batch: a range of the frame's vertices and indices (indices count from
    // the batch's first vertex).
    struct Batch {
        SDL_Texture* texture;
        SDL_BlendMode mode;
        size_t firstVertex, vertexCount, firstIndex, indexCount;
        bool operator==(const Batch&) const = default;
    };
    // A frame as recorded; the last sent one is kept for comparison.
    struct Frame {
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        std::vector<Batch> batches;
    };
    // One triangle of a recorded frame: a hash of what it draws (texture, blend mode, its
    // three vertices), its bounds in output pixels, its vertices and its batch.
    struct Triangle {
        uint64_t hash;
        float x0, y0, x1, y1;
        uint32_t v[3];
        uint32_t batch;
    };
    // Sends these indices of a batch.
    void sendBatch(const Batch& b, const int* indices, size_t count);
    // Sends the triangles that reach the rectangle (the clip), batch by batch.
    void sendWithin(const SDL_Rect& r);
    // The first triangle of the frame when the frame starts with an unblended rectangle (whose
    // bounds are the triangle's): nothing needs clearing under it. Null otherwise.
    const Triangle* opaqueCover() const;

    static bool isSoftware(SDL_Renderer* sdl);

    SDL_Renderer* sdl_;
    // SDL's software rasteriser: big triangles go out split (soft_triangles.h), into these.
    bool software_ = false;
    std::vector<SDL_Vertex> splitVertices_;
    std::vector<int> splitIndices_;
    std::vector<SDL_Vertex> vertices_;  // the whole frame's
    std::vector<int> indices_;
    std::vector<Batch> batches_;
    size_t vertexCount_ = 0, indexCount_ = 0;
    size_t vertexRoom_ = 0, indexRoom_ = 0;    // the arrays' sizes, kept to spare a division per quad
    size_t batchVertex_ = 0, batchIndex_ = 0;  // where the open batch starts
    SDL_Texture* batchTexture_ = nullptr;
    Blend batchBlend_ = Blend::Normal;
    bool batchOpaque_ = true;  // its texture is opaque (or none: a flat colour)
    bool batchSolid_ = true;   // every vertex colour of the open batch has alpha 255
    float sx_ = 1.f, sy_ = 1.f, outH_ = 0.f;
    Size design_, output_;
    Color4 clear_;
    bool rasterize_ = true;
    bool skipUnchanged_ = false;
    bool opaqueWithoutBlending_ = true;
    bool meshes_ = true;
    bool occlusion_ = true;
    bool sent_ = false;
    int drawCalls_ = 0, quads_ = 0, culled_ = 0, opaque_ = 0, meshCount_ = 0;
    int lastDrawCalls_ = 0, lastQuads_ = 0, lastCulled_ = 0, lastOpaque_ = 0, lastMeshes_ = 0;
    int lastTrianglesCulled_ = 0;
    double lastPixelsCulled_ = 0;
    std::vector<DrawCall> lastCalls_;
    uint64_t framesSent_ = 0, framesSkipped_ = 0;

    // The last frame sent, and what else it depended on.
    Frame lastSent_;
    size_t lastVertexCount_ = 0, lastIndexCount_ = 0;
    Size lastOutput_;
    Color4 lastClear_;
    uint64_t lastEpoch_ = 0;
    bool lastValid_ = false;
    static inline uint64_t textureEpoch_ = 0;

    // The retained frame.
    Retain retain_ = Retain::Off;
    SDL_Texture* target_ = nullptr;  // Texture: the picture of the last sent frame
    int targetW_ = 0, targetH_ = 0;
    bool targetHolds_ = false;   // the target holds the last sent frame
    bool targetFailed_ = false;  // logged once
    std::vector<Triangle> triangles_, lastTriangles_;
    bool lastTrianglesValid_ = false;
    std::vector<int> clipIndices_;                           // the indices sendWithin() sends of one batch
    std::vector<std::pair<uint64_t, uint32_t>> lastByHash_;  // the last frame's triangles by hash
    std::vector<uint8_t> matched_;
    std::vector<SDL_Rect> damage_;
    bool drewWhole_ = false;

    // Occlusion. An occluder: from which index on it is drawn, its bounds, and its four edges
    // as inward unit normals with offsets (a point p is inside when n.p >= offset for each),
    // all in output pixels, the half-pixel shrink in the offsets.
    struct Occluder {
        size_t first;
        float x0, y0, x1, y1;
        float cx, cy;  // its centre
        float nx[4], ny[4], offset[4];
    };
    std::vector<Occluder> occluders_;
    // The occluders reaching each cell of a grid over the output, in the order drawn, with
    // what rules most of them out at hand.
    struct CellEntry {
        size_t first;
        float x0, y0, x1, y1;
        uint32_t occluder;
    };
    int gridColumns_ = 0, gridRows_ = 0;
    std::vector<uint32_t> cellStart_;
    std::vector<CellEntry> cellEntries_;
    std::vector<uint32_t> cellFill_;
    // The background as sent when the frame was drawn whole (splitBackground()).
    std::vector<Box> holes_, pieces_;
    std::vector<SDL_Vertex> pieceVertices_;
    std::vector<int> pieceIndices_;
    bool piecesSent_ = false;
    bool frontKept_ = true;  // the frame's first two triangles were not dropped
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
    batchSolid_ = batchSolid_ && color.a == 255;
    // Corner order bottom left, bottom right, top right, top left; v runs down the image.
    const float u0 = uv.minX(), u1 = uv.maxX(), v0 = uv.minY(), v1 = uv.maxY();
    const int b = int(vertexCount_ - batchVertex_);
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
    const size_t first = indexCount_;
    pushQuad(texture, corners, uv, color, blend);
    if (batchOpaque_ && replaces(color, blend)) addOccluder(first, corners);
}

inline bool Renderer::placeRect(const Affine& world, const Rect& local, Vec2& p0, Vec2& ex, Vec2& ey) {
    // One corner through the transform (just the translation for a box from the origin, as
    // most are), the others by the transformed edge vectors.
    p0 = local.origin == Vec2{} ? Vec2{world.tx, world.ty} : world.apply(local.origin);
    const float w = local.size.width, h = local.size.height;
    ex = {world.a * w, world.b * w};
    ey = {world.c * h, world.d * h};
    // The bounds from the edge vectors' signs: the same sums as the extreme corners (adding
    // zero is exact), without comparing all four.
    const float x0 = p0.x + std::min(ex.x, 0.f) + std::min(ey.x, 0.f);
    const float x1 = p0.x + std::max(ex.x, 0.f) + std::max(ey.x, 0.f);
    const float y0 = p0.y + std::min(ex.y, 0.f) + std::min(ey.y, 0.f);
    const float y1 = p0.y + std::max(ex.y, 0.f) + std::max(ey.y, 0.f);
    return cull(x0, y0, x1, y1);
}

inline void Renderer::drawRect(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv,
                               Color4 color, Blend blend) {
    if (color.a == 0) return;
    Vec2 p0, ex, ey;
    if (placeRect(world, local, p0, ex, ey)) return;
    Vec2 corners[4];
    boxCorners(p0, ex, ey, corners);
    const size_t first = indexCount_;
    pushQuad(texture, corners, uv, color, blend);
    if (batchOpaque_ && replaces(color, blend)) addOccluder(first, corners);
}

}  // namespace eng
