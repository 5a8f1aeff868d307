#include "engine/renderer.h"

#include <algorithm>

#include "engine/log.h"

namespace eng {

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
    vertices_.reserve(4096);
    indices_.reserve(6144);
}

void Renderer::beginFrame(Size design, Size output, Color4 clear) {
    design_ = design;
    sx_ = design.width > 0 ? output.width / design.width : 1.f;
    sy_ = design.height > 0 ? output.height / design.height : 1.f;
    outH_ = output.height;
    drawCalls_ = quads_ = culled_ = 0;
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    batchBlend_ = Blend::Normal;
    if (rasterize_ && sdl_) {
        SDL_SetRenderDrawColor(sdl_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(sdl_);
    }
}

void Renderer::endFrame() {
    flush();
    lastDrawCalls_ = drawCalls_;
    lastQuads_ = quads_;
    lastCulled_ = culled_;
}

Vec2 Renderer::toPixels(Vec2 d) const { return {d.x * sx_, outH_ - d.y * sy_}; }

void Renderer::drawQuad(SDL_Texture* texture, const Vec2 corners[4], const Rect& uv, Color4 color, Blend blend) {
    if (color.a == 0) return;
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i].x);
        x1 = std::max(x1, corners[i].x);
        y0 = std::min(y0, corners[i].y);
        y1 = std::max(y1, corners[i].y);
    }
    if (x1 < 0 || y1 < 0 || x0 > design_.width || y0 > design_.height) {
        ++culled_;
        return;
    }
    if (texture != batchTexture_ || blend != batchBlend_) {
        flush();
        batchTexture_ = texture;
        batchBlend_ = blend;
    }
    const SDL_Color c{color.r, color.g, color.b, color.a};
    // Corner order bottom left, bottom right, top right, top left; v runs down the image.
    const float us[4] = {uv.minX(), uv.maxX(), uv.maxX(), uv.minX()};
    const float vs[4] = {uv.maxY(), uv.maxY(), uv.minY(), uv.minY()};
    const int base = int(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back(SDL_Vertex{{corners[i].x * sx_, outH_ - corners[i].y * sy_}, c, {us[i], vs[i]}});
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    for (int i : idx) indices_.push_back(base + i);
    ++quads_;
}

void Renderer::drawRect(SDL_Texture* texture, const Affine& world, const Rect& local, const Rect& uv, Color4 color,
                        Blend blend) {
    const Vec2 corners[4] = {world.apply({local.minX(), local.minY()}), world.apply({local.maxX(), local.minY()}),
                             world.apply({local.maxX(), local.maxY()}), world.apply({local.minX(), local.maxY()})};
    drawQuad(texture, corners, uv, color, blend);
}

void Renderer::drawTriangles(SDL_Texture* texture, const std::vector<SDL_Vertex>& designVertices, Blend blend) {
    if (designVertices.size() < 3) return;
    if (texture != batchTexture_ || blend != batchBlend_) {
        flush();
        batchTexture_ = texture;
        batchBlend_ = blend;
    }
    const int base = int(vertices_.size());
    for (const SDL_Vertex& v : designVertices) {
        vertices_.push_back(SDL_Vertex{{v.position.x * sx_, outH_ - v.position.y * sy_}, v.color, v.tex_coord});
    }
    const int n = int(designVertices.size() / 3 * 3);
    for (int i = 0; i < n; ++i) indices_.push_back(base + i);
}

void Renderer::flush() {
    if (indices_.empty()) return;
    ++drawCalls_;
    if (rasterize_ && sdl_) {
        if (batchTexture_) {
            SDL_SetTextureBlendMode(batchTexture_,
                                    batchBlend_ == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        } else {
            SDL_SetRenderDrawBlendMode(sdl_,
                                       batchBlend_ == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        }
        if (SDL_RenderGeometry(sdl_, batchTexture_, vertices_.data(), int(vertices_.size()), indices_.data(),
                               int(indices_.size())) != 0) {
            log::debugf("renderer", "draw failed: %s", SDL_GetError());
        }
    }
    vertices_.clear();
    indices_.clear();
}

}  // namespace eng
