#include "engine/renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/log.h"
#include "engine/soft_triangles.h"

namespace eng {
namespace {
// The user data of an opaque SDL texture points here; nothing else sets texture user data.
char opaqueMark;
}  // namespace

bool Renderer::isSoftware(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    return sdl && SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
    batchSolid_ = true;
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

bool Renderer::sameAsLastSent() const {
    if (!lastValid_ || lastEpoch_ != textureEpoch_ || lastOutput_ != output_ || lastClear_ != clear_) return false;
    if (lastVertexCount_ != vertexCount_ || lastIndexCount_ != indexCount_ || lastSent_.batches != batches_) {
        return false;
    }
    // Bit for bit: a vertex that moved by any amount is a new picture.
    return std::memcmp(lastSent_.vertices.data(), vertices_.data(), vertexCount_ * sizeof(SDL_Vertex)) == 0 &&
           std::memcmp(lastSent_.indices.data(), indices_.data(), indexCount_ * sizeof(int)) == 0;
}

void Renderer::send() {
    SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderClear(sdl_);
    for (const Batch& b : batches_) {
        if (b.texture) {
            SDL_SetTextureBlendMode(b.texture, b.mode);
        } else {
            SDL_SetRenderDrawBlendMode(sdl_, b.mode);
        }
        const SDL_Vertex* v = vertices_.data() + b.firstVertex;
        const int* idx = indices_.data() + b.firstIndex;
        int vertexCount = int(b.vertexCount), indexCount = int(b.indexCount);
        int tw = 0, th = 0;
        if (software_ && b.texture && SDL_QueryTexture(b.texture, nullptr, nullptr, &tw, &th) == 0 &&
            splitForSoftware(v, idx, b.indexCount, tw, th, splitVertices_, splitIndices_)) {
            v = splitVertices_.data();
            idx = splitIndices_.data();
            vertexCount = int(splitVertices_.size());
            indexCount = int(splitIndices_.size());
        }
        if (SDL_RenderGeometry(sdl_, b.texture, v, vertexCount, idx, indexCount) != 0) {
            log::debugf("renderer", "draw failed: %s", SDL_GetError());
        }
    }
}

void Renderer::endFrame() {
    flush();
    lastDrawCalls_ = drawCalls_;
    lastQuads_ = quads_;
    lastCulled_ = culled_;
    lastOpaque_ = opaque_;
    lastMeshes_ = meshCount_;
    lastCalls_.clear();
    size_t first = 0;
    for (const Batch& b : batches_) {
        lastCalls_.push_back(DrawCall{b.texture, b.mode, first, b.indexCount});
        first += b.indexCount;
    }
    sent_ = false;
    if (!rasterize_ || !sdl_) return;
    if (skipUnchanged_ && sameAsLastSent()) {
        ++framesSkipped_;
        return;
    }
    send();
    sent_ = true;
    ++framesSent_;
    if (!skipUnchanged_) {
        lastValid_ = false;
        return;
    }
    // Keep this frame to compare the next with; its arrays become the ones to record into.
    std::swap(vertices_, lastSent_.vertices);
    std::swap(indices_, lastSent_.indices);
    std::swap(batches_, lastSent_.batches);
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

void Renderer::copyFrame(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) const {
    // A sent frame that is kept for comparison has moved to lastSent_.
    const bool kept = skipUnchanged_ && sent_;
    const SDL_Vertex* v = kept ? lastSent_.vertices.data() : vertices_.data();
    const int* idx = kept ? lastSent_.indices.data() : indices_.data();
    const std::vector<Batch>& batches = kept ? lastSent_.batches : batches_;
    vertices.assign(v, v + (kept ? lastVertexCount_ : vertexCount_));
    indices.clear();
    for (const Batch& b : batches) {
        for (size_t i = 0; i < b.indexCount; ++i) indices.push_back(int(b.firstVertex) + idx[b.firstIndex + i]);
    }
}

Vec2 Renderer::toPixels(Vec2 d) const { return {d.x * sx_, outH_ - d.y * sy_}; }

void Renderer::drawMesh(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv, const Mesh& mesh,
                        bool flipX, bool flipY, Color4 color, Blend blend) {
    if (!meshes_ || mesh.points.empty()) {
        Rect shown = uv;
        if (flipX) shown = Rect(shown.maxX(), shown.minY(), -shown.size.width, shown.size.height);
        if (flipY) shown = Rect(shown.minX(), shown.maxY(), shown.size.width, -shown.size.height);
        drawRect(texture, world, local, shown, color, blend);
        return;
    }
    if (color.a == 0) return;
    Vec2 p0, ex, ey;
    if (placeRect(world, local, p0, ex, ey)) return;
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
