/*
 * Gathers triangles into one vertex and index batch and hands it to SDL when the texture or blend
 * mode changes or the frame ends. Drawing belongs between beginFrame, which sets the scale and
 * empties the batch, and endFrame, which sends the rest and publishes the counts.
 */
#include "engine/renderer.h"

#include <algorithm>

#include "engine/log.h"

namespace eng {

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
    // Room for 1024 quads at four vertices and six indices each.
    vertices_.resize(4096);
    indices_.resize(6144);
    vertexRoom_ = vertices_.size();
    indexRoom_ = indices_.size();
}

void Renderer::growVertices(size_t n) {
    // Doubling keeps growth rare; the second term covers a single request larger than that.
    // Resizing can move the array, so pointers from earlier appends become invalid.
    vertices_.resize(std::max(vertices_.size() * 2, vertexCount_ + n));
    vertexRoom_ = vertices_.size();
}

void Renderer::growIndices(size_t n) {
    indices_.resize(std::max(indices_.size() * 2, indexCount_ + n));
    indexRoom_ = indices_.size();
}

void Renderer::switchBatch(SDL_Texture* texture, Blend blend) {
    // Must come first, as flush draws with the old texture and blend mode.
    flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
}

void Renderer::beginFrame(Size design, Size output, Color4 clear) {
    design_ = design;
    sx_ = design.width > 0 ? output.width / design.width : 1.f;
    sy_ = design.height > 0 ? output.height / design.height : 1.f;
    outH_ = output.height;
    drawCalls_ = quads_ = culled_ = 0;
    vertexCount_ = indexCount_ = 0;
    batchTexture_ = nullptr;
    batchBlend_ = Blend::Normal;
    if (rasterize_ && sdl_) {
        SDL_SetRenderDrawColor(sdl_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(sdl_);
    }
}

void Renderer::endFrame() {
    // Sends the last batch before the counters are copied, or its draw call would be missed.
    flush();
    lastDrawCalls_ = drawCalls_;
    lastQuads_ = quads_;
    lastCulled_ = culled_;
}

// Flips y: with output height 200 and scale 2, y = 10 becomes 180.
Vec2 Renderer::toPixels(Vec2 d) const { return {d.x * sx_, outH_ - d.y * sy_}; }

void Renderer::drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& designVertices, Blend blend) {
    if (designVertices.size() < 3) return;
    if (texture != batchTexture_ || blend != batchBlend_) switchBatch(texture, blend);
    // Read after switchBatch, whose flush resets the count to zero.
    const int base = int(vertexCount_);
    // Drops an incomplete last triangle: 7 vertices become 6.
    const size_t n = designVertices.size() / 3 * 3;
    SDL_Vertex* out = appendVertices(n);
    for (size_t i = 0; i < n; ++i) {
        const SDL_Vertex& v = designVertices[i];
        out[i] = SDL_Vertex{{v.position.x * sx_, outH_ - v.position.y * sy_}, v.color, v.tex_coord};
    }
    int* idx = appendIndices(n);
    for (size_t i = 0; i < n; ++i) idx[i] = base + int(i);
}

void Renderer::flush() {
    if (indexCount_ == 0) return;
    // Counted even when nothing is rasterised, so headless statistics match.
    ++drawCalls_;
    if (rasterize_ && sdl_) {
        if (batchTexture_) {
            SDL_SetTextureBlendMode(batchTexture_,
                                    batchBlend_ == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        } else {
            SDL_SetRenderDrawBlendMode(sdl_, batchBlend_ == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        }
        if (SDL_RenderGeometry(sdl_, batchTexture_, vertices_.data(), int(vertexCount_), indices_.data(),
                               int(indexCount_)) != 0) {
            log::debugf("renderer", "draw failed: %s", SDL_GetError());
        }
    }
    vertexCount_ = indexCount_ = 0;
}

}  // namespace eng
