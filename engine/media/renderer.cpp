#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/cover_split.h"
#include "engine/log.h"
#include "engine/soft_triangles.h"

namespace eng {
namespace {
// The user data of an opaque SDL texture points here; nothing else sets texture user data.
char opaqueMark;

// At most this many damaged rectangles: past it the two whose union grows least are merged.
constexpr size_t kMaxDamage = 8;
// Rectangles this close (pixels) merge: one clip costs more than a strip of pixels.
constexpr int kMergeSlack = 16;
// So do rectangles whose union adds at most this many pixels to theirs: each rectangle is
// one more pass over the batches that reach it and one more copy to the window, which cost
// about as much as drawing a few thousand pixels again under a dialog's dimmed backing.
constexpr long long kMergeArea = 4096;
// Damage over this share of the output is drawn as a whole frame.
constexpr double kWholeShare = 0.5;

// An occluder hides only what lies this far (pixels) inside its edges.
constexpr float kOccluderShrink = 0.5f;
// Occluders smaller than this (pixels of area) are not worth looking up.
constexpr float kOccluderMinArea = 64.f;
// The cells (pixels a side) of the grid that finds the occluders near a triangle.
constexpr int kOccluderCell = 32;
// The background goes out around the boxes inside occluders at least this large (pixels a
// side, and in all), the largest of them only: each adds up to four pieces, whose triangles
// cost the rasteriser some hundred pixels' time.
constexpr float kHoleSide = 32.f;
constexpr float kHoleArea = 1600.f;
constexpr size_t kMaxHoles = 32;

// A frame's first rectangle: the first two triangles of its first batch, unblended, making an
// upright rectangle split along a diagonal, so that every pixel centre inside it lies in
// exactly one of the two and gets the source as it is. `p` are the six corners in order.
bool uprightRect(const SDL_FPoint p[6], float box[4]) {
    const float x0 = std::min({p[0].x, p[1].x, p[2].x}), x1 = std::max({p[0].x, p[1].x, p[2].x});
    const float y0 = std::min({p[0].y, p[1].y, p[2].y}), y1 = std::max({p[0].y, p[1].y, p[2].y});
    if (x0 != std::min({p[3].x, p[4].x, p[5].x}) || x1 != std::max({p[3].x, p[4].x, p[5].x}) ||
        y0 != std::min({p[3].y, p[4].y, p[5].y}) || y1 != std::max({p[3].y, p[4].y, p[5].y})) {
        return false;
    }
    // Each corner of the box is a vertex of either triangle, and the two vertices they share
    // are opposite corners.
    auto corner = [&](SDL_FPoint q) { return (q.x == x0 || q.x == x1) && (q.y == y0 || q.y == y1); };
    int shared = 0;
    SDL_FPoint s[2]{};
    bool seen[4] = {};
    for (int i = 0; i < 6; ++i) {
        if (!corner(p[i])) return false;
        seen[(p[i].x == x1 ? 1 : 0) + (p[i].y == y1 ? 2 : 0)] = true;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 3; j < 6; ++j) {
            if (p[i].x == p[j].x && p[i].y == p[j].y && shared < 2) s[shared++] = p[i];
        }
    }
    box[0] = x0;
    box[1] = y0;
    box[2] = x1;
    box[3] = y1;
    return seen[0] && seen[1] && seen[2] && seen[3] && shared == 2 && s[0].x != s[1].x && s[0].y != s[1].y;
}

double triangleArea(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
    return std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y)) / 2;
}

uint64_t hashTriangle(SDL_Texture* texture, SDL_BlendMode mode, const SDL_Vertex* a, const SDL_Vertex* b,
                      const SDL_Vertex* c) {
    uint64_t h = 0xcbf29ce484222325ull ^ (uint64_t(reinterpret_cast<uintptr_t>(texture)) * 0x9e3779b97f4a7c15ull);
    h = (h ^ uint64_t(mode)) * 0x100000001b3ull;
    for (const SDL_Vertex* v : {a, b, c}) {
        uint32_t w[sizeof(SDL_Vertex) / 4];
        std::memcpy(w, v, sizeof w);
        for (uint32_t x : w) h = (h ^ x) * 0x100000001b3ull;
    }
    return h ^ (h >> 29);
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

long long area(const SDL_Rect& r) { return (long long)r.w * r.h; }

bool near(const SDL_Rect& a, const SDL_Rect& b) {
    return (a.x <= b.x + b.w + kMergeSlack && b.x <= a.x + a.w + kMergeSlack && a.y <= b.y + b.h + kMergeSlack &&
            b.y <= a.y + a.h + kMergeSlack) ||
           area(unite(a, b)) - area(a) - area(b) <= kMergeArea;
}
}  // namespace

bool Renderer::isSoftware(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    return sdl && SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Renderer::~Renderer() {
    if (target_ && sdl_) SDL_DestroyTexture(target_);
}

void Renderer::texturesLost() {
    if (target_ && sdl_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    invalidate();
}

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl), software_(isSoftware(sdl)) {
    vertices_.resize(4096);
    indices_.resize(6144);
    vertexRoom_ = vertices_.size();
    indexRoom_ = indices_.size();
}

void Renderer::markOpaque(SDL_Texture* texture, bool opaque) {
    if (texture) SDL_SetTextureUserData(texture, opaque ? &opaqueMark : nullptr);
}

bool Renderer::isOpaque(SDL_Texture* texture) { return texture && SDL_GetTextureUserData(texture) == &opaqueMark; }

void Renderer::growVertices(size_t n) {
    vertices_.resize(std::max(vertices_.size() * 2, vertexCount_ + n));
    vertexRoom_ = vertices_.size();
}

void Renderer::growIndices(size_t n) {
    indices_.resize(std::max(indices_.size() * 2, indexCount_ + n));
    indexRoom_ = indices_.size();
}

void Renderer::switchBatch(SDL_Texture* texture, Blend blend) {
    flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
    batchOpaque_ = !texture || isOpaque(texture);
}

void Renderer::beginFrame(Size design, Size output, Color4 clear) {
    design_ = design;
    output_ = output;
    clear_ = clear;
    sx_ = design.width > 0 ? output.width / design.width : 1.f;
    sy_ = design.height > 0 ? output.height / design.height : 1.f;
    outH_ = output.height;
    drawCalls_ = quads_ = culled_ = opaque_ = meshCount_ = 0;
    vertexCount_ = indexCount_ = 0;
    batchVertex_ = batchIndex_ = 0;
    batches_.clear();
    batchTexture_ = nullptr;
    batchBlend_ = Blend::Normal;
    batchOpaque_ = true;
    batchSolid_ = true;
    occluders_.clear();
}

SDL_BlendMode Renderer::modeOf(SDL_Texture* texture, Blend blend, bool solid) const {
    if (blend == Blend::Additive) return SDL_BLENDMODE_ADD;
    // Source alpha 255 everywhere: blending gives the source itself.
    if (opaqueWithoutBlending_ && solid && (!texture || isOpaque(texture))) return SDL_BLENDMODE_NONE;
    return SDL_BLENDMODE_BLEND;
}

void Renderer::flush() {
    if (indexCount_ > batchIndex_) {
        const SDL_BlendMode mode = modeOf(batchTexture_, batchBlend_, batchSolid_);
        if (mode == SDL_BLENDMODE_NONE) ++opaque_;
        batches_.push_back(Batch{batchTexture_, mode, batchVertex_, vertexCount_ - batchVertex_, batchIndex_,
                                 indexCount_ - batchIndex_});
        ++drawCalls_;
    }
    batchVertex_ = vertexCount_;
    batchIndex_ = indexCount_;
    batchSolid_ = true;
}

bool Renderer::sameSetupAsLastSent() const {
    return lastValid_ && lastEpoch_ == textureEpoch_ && lastOutput_ == output_ && lastClear_ == clear_;
}

bool Renderer::sameAsLastSent() const {
    if (!sameSetupAsLastSent()) return false;
    if (lastVertexCount_ != vertexCount_ || lastIndexCount_ != indexCount_ || lastSent_.batches != batches_) {
        return false;
    }
    // Bit for bit: a vertex that moved by any amount is a new picture.
    return std::memcmp(lastSent_.vertices.data(), vertices_.data(), vertexCount_ * sizeof(SDL_Vertex)) == 0 &&
           std::memcmp(lastSent_.indices.data(), indices_.data(), indexCount_ * sizeof(int)) == 0;
}

bool Renderer::comparableToLastSent() const { return lastTrianglesValid_ && sameSetupAsLastSent(); }

Retain Renderer::prepareRetained() {
    if (retain_ != Retain::Texture) return retain_;
    const int w = int(output_.width), h = int(output_.height);
    if (target_ && (targetW_ != w || targetH_ != h)) {
        SDL_DestroyTexture(target_);
        target_ = nullptr;
    }
    if (!target_ && w > 0 && h > 0) {
        target_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!target_) {
            if (!targetFailed_) log::debugf("renderer", "no retained frame: %s", SDL_GetError());
            targetFailed_ = true;
            return Retain::Off;
        }
        // Copied pixel for pixel: nothing blended, nothing filtered.
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(target_, SDL_ScaleModeNearest);
        targetW_ = w;
        targetH_ = h;
        targetHolds_ = false;
    }
    return target_ ? Retain::Texture : Retain::Off;
}

void Renderer::listTriangles() {
    triangles_.clear();
    for (size_t bi = 0; bi < batches_.size(); ++bi) {
        const Batch& b = batches_[bi];
        const int* idx = indices_.data() + b.firstIndex;
        for (size_t i = 0; i + 2 < b.indexCount; i += 3) {
            Triangle t;
            for (int k = 0; k < 3; ++k) t.v[k] = uint32_t(b.firstVertex + size_t(idx[i + size_t(k)]));
            const SDL_FPoint &p = vertices_[t.v[0]].position, &q = vertices_[t.v[1]].position,
                             &r = vertices_[t.v[2]].position;
            t.x0 = std::min({p.x, q.x, r.x});
            t.x1 = std::max({p.x, q.x, r.x});
            t.y0 = std::min({p.y, q.y, r.y});
            t.y1 = std::max({p.y, q.y, r.y});
            t.hash = hashTriangle(b.texture, b.mode, &vertices_[t.v[0]], &vertices_[t.v[1]], &vertices_[t.v[2]]);
            t.batch = uint32_t(bi);
            triangles_.push_back(t);
        }
    }
}

void Renderer::addDamage(float x0, float y0, float x1, float y1) {
    // Whole pixels around the bounds, a pixel wider each way; clamped to the output.
    if (!(x1 >= x0) || !(y1 >= y0)) return;  // NaN or empty
    const float w = output_.width, h = output_.height;
    const int ix0 = int(std::floor(std::clamp(x0, 0.f, w))) - 1, iy0 = int(std::floor(std::clamp(y0, 0.f, h))) - 1;
    const int ix1 = int(std::ceil(std::clamp(x1, 0.f, w))) + 1, iy1 = int(std::ceil(std::clamp(y1, 0.f, h))) + 1;
    SDL_Rect r{std::max(ix0, 0), std::max(iy0, 0), 0, 0};
    r.w = std::min(ix1, int(w)) - r.x;
    r.h = std::min(iy1, int(h)) - r.y;
    if (r.w <= 0 || r.h <= 0) return;
    // Merged into every rectangle it comes near, until none is near another.
    for (size_t i = 0; i < damage_.size();) {
        if (near(damage_[i], r)) {
            r = unite(r, damage_[i]);
            damage_[i] = damage_.back();
            damage_.pop_back();
            i = 0;
        } else {
            ++i;
        }
    }
    damage_.push_back(r);
    while (damage_.size() > kMaxDamage) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < damage_.size(); ++i) {
            for (size_t j = i + 1; j < damage_.size(); ++j) {
                const long long grow = area(unite(damage_[i], damage_[j])) - area(damage_[i]) - area(damage_[j]);
                if (best < 0 || grow < best) {
                    best = grow;
                    bi = i;
                    bj = j;
                }
            }
        }
        damage_[bi] = unite(damage_[bi], damage_[bj]);
        damage_.erase(damage_.begin() + long(bj));
    }
}

void Renderer::findDamage() {
    damage_.clear();
    // The last frame's triangles by hash, each hash's in draw order.
    lastByHash_.clear();
    for (size_t i = 0; i < lastTriangles_.size(); ++i) lastByHash_.emplace_back(lastTriangles_[i].hash, uint32_t(i));
    std::sort(lastByHash_.begin(), lastByHash_.end());
    matched_.assign(lastTriangles_.size(), 0);
    // Each triangle of this frame takes the first equal one of the last frame after the one
    // the triangle before it took, so that matched triangles keep their order; the rest
    // (new, moved, changed, or drawn in another order) and the last frame's triangles left
    // over are the damage.
    long last = -1;
    for (const Triangle& t : triangles_) {
        auto it = std::lower_bound(lastByHash_.begin(), lastByHash_.end(), std::make_pair(t.hash, uint32_t(last + 1)));
        bool found = false;
        for (; it != lastByHash_.end() && it->first == t.hash; ++it) {
            const Triangle& o = lastTriangles_[it->second];
            const Batch &ob = lastSent_.batches[o.batch], &nb = batches_[t.batch];
            if (ob.texture != nb.texture || ob.mode != nb.mode) continue;
            bool same = true;
            for (int k = 0; k < 3 && same; ++k) {
                same = std::memcmp(&lastSent_.vertices[o.v[k]], &vertices_[t.v[k]], sizeof(SDL_Vertex)) == 0;
            }
            if (same) {
                found = true;
                matched_[it->second] = 1;
                last = long(it->second);
                break;
            }
        }
        if (!found) addDamage(t.x0, t.y0, t.x1, t.y1);
    }
    for (size_t i = 0; i < lastTriangles_.size(); ++i) {
        if (!matched_[i]) {
            const Triangle& o = lastTriangles_[i];
            addDamage(o.x0, o.y0, o.x1, o.y1);
        }
    }
}

const Renderer::Triangle* Renderer::opaqueCover() const {
    if (batches_.empty() || batches_[0].mode != SDL_BLENDMODE_NONE || triangles_.size() < 2 ||
        triangles_[1].batch != 0) {
        return nullptr;
    }
    SDL_FPoint p[6];
    for (int i = 0; i < 6; ++i) p[i] = vertices_[triangles_[size_t(i / 3)].v[i % 3]].position;
    float box[4];
    return uprightRect(p, box) ? &triangles_[0] : nullptr;
}

void Renderer::sendBatch(const Batch& b, const int* indices, size_t count) {
    if (b.texture) {
        SDL_SetTextureBlendMode(b.texture, b.mode);
    } else {
        SDL_SetRenderDrawBlendMode(sdl_, b.mode);
    }
    const SDL_Vertex* v = vertices_.data() + b.firstVertex;
    int vertexCount = int(b.vertexCount), indexCount = int(count);
    int tw = 0, th = 0;
    if (software_ && b.texture && SDL_QueryTexture(b.texture, nullptr, nullptr, &tw, &th) == 0 &&
        splitForSoftware(v, indices, count, tw, th, splitVertices_, splitIndices_)) {
        v = splitVertices_.data();
        indices = splitIndices_.data();
        vertexCount = int(splitVertices_.size());
        indexCount = int(splitIndices_.size());
    }
    if (SDL_RenderGeometry(sdl_, b.texture, v, vertexCount, indices, indexCount) != 0) {
        log::debugf("renderer", "draw failed: %s", SDL_GetError());
    }
}

void Renderer::sendWithin(const SDL_Rect& r) {
    // Only the triangles that reach the rectangle: the others touch none of its pixels, and
    // every triangle costs the rasteriser its set-up, clipped away or not.
    const float x0 = float(r.x), y0 = float(r.y), x1 = float(r.x + r.w), y1 = float(r.y + r.h);
    size_t i = 0;
    while (i < triangles_.size()) {
        const uint32_t batch = triangles_[i].batch;
        const Batch& b = batches_[batch];
        clipIndices_.clear();
        for (; i < triangles_.size() && triangles_[i].batch == batch; ++i) {
            const Triangle& t = triangles_[i];
            if (t.x1 < x0 || t.x0 > x1 || t.y1 < y0 || t.y0 > y1) continue;
            for (uint32_t v : t.v) clipIndices_.push_back(int(v - b.firstVertex));
        }
        if (!clipIndices_.empty()) sendBatch(b, clipIndices_.data(), clipIndices_.size());
    }
}

void Renderer::send() {
    const Retain way = prepareRetained();
    // Small damage against a comparable last frame is drawn alone; anything else whole.
    bool small = false;
    if (way != Retain::Off) {
        listTriangles();
        if (comparableToLastSent()) {
            findDamage();
            long long damaged = 0;
            for (const SDL_Rect& r : damage_) damaged += area(r);
            small = double(damaged) <= kWholeShare * double(output_.width) * double(output_.height);
        }
    }
    // A frame drawn whole goes straight to the output, with no copy to pay; the target,
    // left behind, is drawn whole again at the next frame with small damage.
    const bool intoTarget = way == Retain::Texture && small;
    const bool whole = !small || (intoTarget && !targetHolds_);
    if (intoTarget) SDL_SetRenderTarget(sdl_, target_);
    if (whole) {
        damage_.assign(1, SDL_Rect{0, 0, int(output_.width), int(output_.height)});
        SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
        SDL_RenderClear(sdl_);
        piecesSent_ = splitBackground();
        for (size_t bi = 0; bi < batches_.size(); ++bi) {
            const Batch& b = batches_[bi];
            if (bi == 0 && piecesSent_) {
                SDL_SetTextureBlendMode(b.texture, b.mode);
                if (SDL_RenderGeometry(sdl_, b.texture, pieceVertices_.data(), int(pieceVertices_.size()),
                                       pieceIndices_.data(), int(pieceIndices_.size())) != 0) {
                    log::debugf("renderer", "draw failed: %s", SDL_GetError());
                }
                if (b.indexCount > 6) sendBatch(b, indices_.data() + b.firstIndex + 6, b.indexCount - 6);
                continue;
            }
            sendBatch(b, indices_.data() + b.firstIndex, b.indexCount);
        }
    } else {
        // Found once for the frame; each rectangle only asks whether it lies inside.
        const Triangle* cover = opaqueCover();
        for (const SDL_Rect& r : damage_) {
            SDL_RenderSetClipRect(sdl_, &r);
            // A clear ignores the clip: the clear colour is filled in unblended, unless the
            // first thing drawn replaces every pixel of the rectangle anyway.
            const bool covered = cover && cover->x0 <= float(r.x) && cover->x1 >= float(r.x + r.w) &&
                                 cover->y0 <= float(r.y) && cover->y1 >= float(r.y + r.h);
            if (!covered) {
                SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
                SDL_RenderFillRect(sdl_, &r);
            }
            sendWithin(r);
        }
        SDL_RenderSetClipRect(sdl_, nullptr);
    }
    if (intoTarget) {
        SDL_SetRenderTarget(sdl_, nullptr);
        SDL_RenderCopy(sdl_, target_, nullptr, nullptr);
    }
    targetHolds_ = intoTarget;
    drewWhole_ = whole;
    lastTrianglesValid_ = way != Retain::Off;
}

void Renderer::endFrame() {
    flush();
    cullHidden();
    lastDrawCalls_ = drawCalls_;
    lastQuads_ = quads_;
    lastCulled_ = culled_;
    lastOpaque_ = opaque_;
    lastMeshes_ = meshCount_;
    sent_ = false;
    piecesSent_ = false;
    listCalls();
    if (!rasterize_ || !sdl_) return;
    if (skipUnchanged_ && sameAsLastSent()) {
        ++framesSkipped_;
        return;
    }
    send();
    sent_ = true;
    if (piecesSent_) listCalls();
    ++framesSent_;
    if (!keepsLastSent()) {
        lastValid_ = false;
        return;
    }
    // Keep this frame to compare the next with; its arrays become the ones to record into.
    std::swap(vertices_, lastSent_.vertices);
    std::swap(indices_, lastSent_.indices);
    std::swap(batches_, lastSent_.batches);
    std::swap(triangles_, lastTriangles_);
    if (vertices_.size() < lastSent_.vertices.size()) vertices_.resize(lastSent_.vertices.size());
    if (indices_.size() < lastSent_.indices.size()) indices_.resize(lastSent_.indices.size());
    vertexRoom_ = vertices_.size();
    indexRoom_ = indices_.size();
    lastVertexCount_ = vertexCount_;
    lastIndexCount_ = indexCount_;
    lastOutput_ = output_;
    lastClear_ = clear_;
    lastEpoch_ = textureEpoch_;
    lastValid_ = true;
}

void Renderer::listCalls() {
    lastCalls_.clear();
    size_t first = 0;
    for (size_t bi = 0; bi < batches_.size(); ++bi) {
        const Batch& b = batches_[bi];
        size_t count = b.indexCount;
        // The background's pieces went out in place of its first rectangle.
        if (bi == 0 && piecesSent_) {
            lastCalls_.push_back(DrawCall{b.texture, b.mode, first, pieceIndices_.size()});
            first += pieceIndices_.size();
            count -= 6;
            if (count == 0) continue;
        }
        lastCalls_.push_back(DrawCall{b.texture, b.mode, first, count});
        first += count;
    }
}

void Renderer::copyFrame(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) const {
    // A sent frame that is kept for comparison has moved to lastSent_.
    const bool kept = keepsLastSent() && sent_;
    const SDL_Vertex* v = kept ? lastSent_.vertices.data() : vertices_.data();
    const int* idx = kept ? lastSent_.indices.data() : indices_.data();
    const std::vector<Batch>& batches = kept ? lastSent_.batches : batches_;
    const size_t count = kept ? lastVertexCount_ : vertexCount_;
    vertices.assign(v, v + count);
    indices.clear();
    for (size_t bi = 0; bi < batches.size(); ++bi) {
        const Batch& b = batches[bi];
        size_t i = 0;
        if (bi == 0 && piecesSent_) {
            // The pieces as sent (after the frame's own vertices), then the rest of the batch.
            vertices.insert(vertices.end(), pieceVertices_.begin(), pieceVertices_.end());
            for (int k : pieceIndices_) indices.push_back(int(count) + k);
            i = 6;
        }
        for (; i < b.indexCount; ++i) indices.push_back(int(b.firstVertex) + idx[b.firstIndex + i]);
    }
}

Vec2 Renderer::toPixels(Vec2 d) const { return {d.x * sx_, outH_ - d.y * sy_}; }

void Renderer::drawMesh(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv, const Mesh* shape,
                        bool flipX, bool flipY, Color4 color, Blend blend) {
    if (color.a == 0) return;
    Vec2 p0, ex, ey;
    if (placeRect(world, local, p0, ex, ey)) return;
    const size_t first = indexCount_;
    if (!meshes_ || !shape || shape->points.empty()) {
        Rect shown = uv;
        if (flipX) shown = Rect(shown.maxX(), shown.minY(), -shown.size.width, shown.size.height);
        if (flipY) shown = Rect(shown.minX(), shown.maxY(), shown.size.width, -shown.size.height);
        Vec2 corners[4];
        boxCorners(p0, ex, ey, corners);
        pushQuad(texture, corners, shown, color, blend);
    } else {
        const Mesh& mesh = *shape;
        if (texture != batchTexture_ || blend != batchBlend_) switchBatch(texture, blend);
        const SDL_Color c{color.r, color.g, color.b, color.a};
        batchSolid_ = batchSolid_ && color.a == 255;
        const int b = int(vertexCount_ - batchVertex_);
        SDL_Vertex* v = appendVertices(mesh.points.size());
        const float u0 = uv.minX(), du = uv.size.width, v0 = uv.minY(), dv = uv.size.height;
        for (const Vec2& m : mesh.points) {
            // Where the picture's point lands in the content box: the quad's corners are p0 (the
            // bottom left), p0 + ex and p0 + ey, and a flip mirrors the picture inside the box.
            const float sx = flipX ? 1.f - m.x : m.x, sy = flipY ? m.y : 1.f - m.y;
            const Vec2 at{p0.x + ex.x * sx + ey.x * sy, p0.y + ex.y * sx + ey.y * sy};
            *v++ = SDL_Vertex{{at.x * sx_, outH_ - at.y * sy_}, c, {u0 + m.x * du, v0 + m.y * dv}};
        }
        int* idx = appendIndices(mesh.indices.size());
        for (int i : mesh.indices) *idx++ = b + i;
        ++quads_;
        ++meshCount_;
    }
    if (!replaces(color, blend)) return;
    if (batchOpaque_) {
        addOccluder(first, p0, ex, ey, Rect(0, 0, 1, 1));
    } else if (shape && shape->hasOpaque()) {
        // The opaque rectangle is in the picture's shares (y down); the box's run from p0
        // (y up), mirrored with the picture.
        const Rect& o = shape->opaque;
        addOccluder(
            first, p0, ex, ey,
            Rect(flipX ? 1.f - o.maxX() : o.minX(), flipY ? o.minY() : 1.f - o.maxY(), o.size.width, o.size.height));
    }
}

void Renderer::addOccluder(size_t first, Vec2 p0, Vec2 ex, Vec2 ey, const Rect& share) {
    auto at = [&](float sx, float sy) { return Vec2{p0.x + ex.x * sx + ey.x * sy, p0.y + ex.y * sx + ey.y * sy}; };
    const Vec2 corners[4] = {at(share.minX(), share.minY()), at(share.maxX(), share.minY()),
                             at(share.maxX(), share.maxY()), at(share.minX(), share.maxY())};
    addOccluder(first, corners);
}

void Renderer::addOccluder(size_t first, const Vec2 corners[4]) {
    if (first == 0) return;  // nothing was drawn before it
    SDL_FPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = {corners[i].x * sx_, outH_ - corners[i].y * sy_};
    // Twice the signed area: its sign says which way round the corners go.
    double twice = 0;
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint &a = p[i], &b = p[(i + 1) % 4];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    if (!(std::fabs(twice) >= 2.0 * kOccluderMinArea)) return;  // small, or not a number
    const float sign = twice > 0 ? 1.f : -1.f;
    Occluder o;
    o.first = first;
    o.x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
    o.x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    o.y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
    o.y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    o.cx = (p[0].x + p[1].x + p[2].x + p[3].x) / 4;
    o.cy = (p[0].y + p[1].y + p[2].y + p[3].y) / 4;
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint &a = p[i], &b = p[(i + 1) % 4];
        const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        if (!(length > 0)) return;
        o.nx[i] = -dy * sign / length;
        o.ny[i] = dx * sign / length;
        const float edge = o.nx[i] * a.x + o.ny[i] * a.y;
        // Convex: the other corners lie inside every edge (a quad folded over itself hides
        // nothing it is sure of).
        for (int k = 2; k < 4; ++k) {
            const SDL_FPoint& q = p[(i + k) % 4];
            if (o.nx[i] * q.x + o.ny[i] * q.y < edge - 1e-3f) return;
        }
        o.offset[i] = edge + kOccluderShrink;
    }
    occluders_.push_back(o);
}

bool Renderer::hidden(size_t at, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) const {
    const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    if (!(x0 <= x1 && y0 <= y1)) return false;  // not a number
    // An occluder holding the triangle holds its top left corner, whose cell lists it
    // (truncation floors what is not negative).
    constexpr float kPerCell = 1.f / float(kOccluderCell);
    const int cx = std::min(int(std::max(x0, 0.f) * kPerCell), gridColumns_ - 1);
    const int cy = std::min(int(std::max(y0, 0.f) * kPerCell), gridRows_ - 1);
    const size_t cell = size_t(cy) * size_t(gridColumns_) + size_t(cx);
    const CellEntry* begin = cellEntries_.data() + cellStart_[cell];
    for (const CellEntry* e = cellEntries_.data() + cellStart_[cell + 1]; e != begin;) {
        --e;
        if (e->first <= at) break;  // the rest were drawn before the triangle
        if (x0 < e->x0 || x1 > e->x1 || y0 < e->y0 || y1 > e->y1) continue;
        const Occluder& o = occluders_[e->occluder];
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            inside = o.nx[k] * a.x + o.ny[k] * a.y >= o.offset[k] && o.nx[k] * b.x + o.ny[k] * b.y >= o.offset[k] &&
                     o.nx[k] * c.x + o.ny[k] * c.y >= o.offset[k];
        }
        if (inside) return true;
    }
    return false;
}

bool Renderer::splitBackground() {
    // Not on SDL's software renderer: it copies an upright textured rectangle with its texel
    // rectangle rounded, so a piece would show other texels than the whole did there.
    if (!occlusion_ || software_ || !frontKept_ || occluders_.empty() || batches_.empty()) return false;
    const Batch& b = batches_[0];
    if (b.mode != SDL_BLENDMODE_NONE || !b.texture || b.firstIndex != 0 || b.indexCount < 6) return false;
    SDL_FPoint p[6];
    SDL_Vertex corner[4]{};  // top left, top right, bottom left, bottom right
    for (int i = 0; i < 6; ++i) p[i] = vertices_[b.firstVertex + size_t(indices_[size_t(i)])].position;
    float box[4];
    if (!uprightRect(p, box)) return false;
    for (int i = 0; i < 6; ++i) {
        corner[(p[i].x == box[2] ? 1 : 0) + (p[i].y == box[3] ? 2 : 0)] =
            vertices_[b.firstVertex + size_t(indices_[size_t(i)])];
    }
    for (int k = 1; k < 4; ++k) {
        if (std::memcmp(&corner[k].color, &corner[0].color, sizeof(SDL_Color)) != 0) return false;
    }
    holes_.clear();
    for (const Occluder& o : occluders_) {
        // Only what is drawn after the rectangle covers a hole in it.
        if (o.first < 6 || o.x1 - o.x0 < kHoleSide || o.y1 - o.y0 < kHoleSide) continue;
        const Box h = boxInside(o.nx, o.ny, o.offset, 4, {o.cx, o.cy});
        if (h.width() >= kHoleSide / 2 && h.height() >= kHoleSide / 2 && h.width() * h.height() >= kHoleArea) {
            holes_.push_back(h);
        }
    }
    if (holes_.empty()) return false;
    if (holes_.size() > kMaxHoles) {
        std::nth_element(holes_.begin(), holes_.begin() + long(kMaxHoles), holes_.end(),
                         [](const Box& a, const Box& c) { return a.width() * a.height() > c.width() * c.height(); });
        holes_.resize(kMaxHoles);
    }
    // The part inside the output: the rest draws nothing.
    const Box area{std::max(box[0], 0.f), std::max(box[1], 0.f), std::min(box[2], output_.width),
                   std::min(box[3], output_.height)};
    piecesAround(area, holes_, pieces_);
    // Each piece an upright rectangle with the texture coordinates the whole gives there.
    const float bw = box[2] - box[0], bh = box[3] - box[1];
    auto at = [&](float x, float y) {
        const float fx = (x - box[0]) / bw, fy = (y - box[1]) / bh;
        const SDL_FPoint &t0 = corner[0].tex_coord, &t1 = corner[1].tex_coord, &t2 = corner[2].tex_coord;
        return SDL_Vertex{
            {x, y},
            corner[0].color,
            {t0.x + fx * (t1.x - t0.x) + fy * (t2.x - t0.x), t0.y + fx * (t1.y - t0.y) + fy * (t2.y - t0.y)}};
    };
    pieceVertices_.clear();
    pieceIndices_.clear();
    double left = double(area.width()) * double(area.height());
    for (const Box& piece : pieces_) {
        const int n = int(pieceVertices_.size());
        pieceVertices_.push_back(at(piece.x0, piece.y0));
        pieceVertices_.push_back(at(piece.x1, piece.y0));
        pieceVertices_.push_back(at(piece.x1, piece.y1));
        pieceVertices_.push_back(at(piece.x0, piece.y1));
        for (int k : {0, 1, 2, 0, 2, 3}) pieceIndices_.push_back(n + k);
        left -= double(piece.width()) * double(piece.height());
    }
    lastPixelsCulled_ += left;
    return true;
}

void Renderer::cullHidden() {
    lastTrianglesCulled_ = 0;
    lastPixelsCulled_ = 0;
    frontKept_ = true;
    if (!occlusion_ || occluders_.empty() || batches_.empty()) return;
    // Nothing drawn from the last occluder on can be hidden.
    const size_t last = occluders_.back().first;
    // The occluders by the cells of the output their bounds reach, in the order drawn.
    const float w = output_.width, h = output_.height;
    gridColumns_ = std::max(1, int(std::ceil(w / float(kOccluderCell))));
    gridRows_ = std::max(1, int(std::ceil(h / float(kOccluderCell))));
    const size_t cells = size_t(gridColumns_) * size_t(gridRows_);
    cellStart_.assign(cells + 1, 0);
    auto cellRange = [&](const Occluder& o, int r[4]) {
        if (o.x1 < 0 || o.y1 < 0 || o.x0 > w || o.y0 > h) return false;
        r[0] = std::clamp(int(std::floor(o.x0 / float(kOccluderCell))), 0, gridColumns_ - 1);
        r[1] = std::clamp(int(std::floor(o.y0 / float(kOccluderCell))), 0, gridRows_ - 1);
        r[2] = std::clamp(int(std::floor(o.x1 / float(kOccluderCell))), 0, gridColumns_ - 1);
        r[3] = std::clamp(int(std::floor(o.y1 / float(kOccluderCell))), 0, gridRows_ - 1);
        return true;
    };
    for (const Occluder& o : occluders_) {
        int r[4];
        if (!cellRange(o, r)) continue;
        for (int y = r[1]; y <= r[3]; ++y) {
            for (int x = r[0]; x <= r[2]; ++x) ++cellStart_[size_t(y) * size_t(gridColumns_) + size_t(x) + 1];
        }
    }
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    cellEntries_.resize(cellStart_[cells]);
    std::vector<uint32_t>& fill = cellFill_;
    fill.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < occluders_.size(); ++i) {
        const Occluder& o = occluders_[i];
        int r[4];
        if (!cellRange(o, r)) continue;
        for (int y = r[1]; y <= r[3]; ++y) {
            for (int x = r[0]; x <= r[2]; ++x) {
                cellEntries_[fill[size_t(y) * size_t(gridColumns_) + size_t(x)]++] =
                    CellEntry{o.first, o.x0, o.y0, o.x1, o.y1, uint32_t(i)};
            }
        }
    }

    // The kept triangles are moved down over the dropped ones, batch by batch.
    size_t kept = 0, batchesKept = 0;
    auto positionOf = [&](const Batch& b, size_t i) { return vertices_[b.firstVertex + size_t(indices_[i])].position; };
    auto drop = [&](size_t at, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
        frontKept_ = frontKept_ && at >= 6;
        ++lastTrianglesCulled_;
        lastPixelsCulled_ += triangleArea(a, b, c);
    };
    for (size_t bi = 0; bi < batches_.size(); ++bi) {
        Batch b = batches_[bi];
        const size_t end = b.firstIndex + b.indexCount;
        size_t i = b.firstIndex;
        const size_t start = kept;
        // Two triangles making an upright rectangle go or stay together: SDL's software
        // rasteriser draws such a pair as a rectangle copy, and one alone as a triangle. Only
        // a triangle with two legs along the axes can be one of them.
        auto pairAt = [&](size_t k) {
            SDL_FPoint p[6];
            for (int n = 0; n < 6; ++n) p[n] = positionOf(b, k + size_t(n));
            float unused[4];
            return uprightRect(p, unused);
        };
        auto keep = [&](size_t k, size_t n) {
            if (kept != k) {
                int* to = indices_.data() + kept;
                const int* from = indices_.data() + k;
                if (n <= 6) {
                    for (size_t j = 0; j < n; ++j) to[j] = from[j];
                } else {
                    std::memmove(to, from, n * sizeof(int));
                }
            }
            kept += n;
        };
        bool keptUpright = false;  // the triangle before was kept and has two legs along the axes
        for (; i + 2 < end && i < last; i += 3) {
            const SDL_FPoint pa = positionOf(b, i), pb = positionOf(b, i + 1), pc = positionOf(b, i + 2);
            const bool upright =
                (pa.x == pb.x || pb.x == pc.x || pa.x == pc.x) && (pa.y == pb.y || pb.y == pc.y || pa.y == pc.y);
            if (!hidden(i, pa, pb, pc)) {
                keep(i, 3);
                keptUpright = upright;
                continue;
            }
            const bool withKept = upright && keptUpright && pairAt(i - 3);
            keptUpright = false;
            if (withKept) {
                keep(i, 3);
                continue;
            }
            if (upright && i + 5 < end && pairAt(i)) {
                const SDL_FPoint qa = positionOf(b, i + 3), qb = positionOf(b, i + 4), qc = positionOf(b, i + 5);
                if (hidden(i, qa, qb, qc)) {
                    drop(i, pa, pb, pc);
                    drop(i + 3, qa, qb, qc);
                } else {
                    keep(i, 6);
                }
                i += 3;
                continue;
            }
            drop(i, pa, pb, pc);
        }
        // The rest of the batch as it is.
        if (i < end) keep(i, end - i);
        b.firstIndex = start;
        b.indexCount = kept - start;
        if (b.indexCount > 0) batches_[batchesKept++] = b;
    }
    batches_.resize(batchesKept);
    indexCount_ = kept;
    batchVertex_ = vertexCount_;
    batchIndex_ = indexCount_;
    drawCalls_ = int(batches_.size());
    opaque_ = int(
        std::count_if(batches_.begin(), batches_.end(), [](const Batch& b) { return b.mode == SDL_BLENDMODE_NONE; }));
}

void Renderer::drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& designVertices, Blend blend) {
    if (designVertices.size() < 3) return;
    if (texture != batchTexture_ || blend != batchBlend_) switchBatch(texture, blend);
    const int base = int(vertexCount_ - batchVertex_);
    const size_t n = designVertices.size() / 3 * 3;
    SDL_Vertex* out = appendVertices(n);
    bool solid = batchSolid_;
    for (size_t i = 0; i < n; ++i) {
        const SDL_Vertex& v = designVertices[i];
        out[i] = SDL_Vertex{{v.position.x * sx_, outH_ - v.position.y * sy_}, v.color, v.tex_coord};
        solid = solid && v.color.a == 255;
    }
    batchSolid_ = solid;
    int* idx = appendIndices(n);
    for (size_t i = 0; i < n; ++i) idx[i] = base + int(i);
}

}  // namespace eng
