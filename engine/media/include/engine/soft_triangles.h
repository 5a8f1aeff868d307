#pragma once
// SDL's software rasteriser works out a textured triangle's texel in 32-bit fixed point: a
// triangle whose doubled area in pixels times the largest texel coordinate it samples
// reaches 2^29 gets the wrong texels (half of a big quad shows another part of its sheet)
// or reads outside its texture. Frames of the design size stay far below that; a frame
// of twice the size (density 2 headless, a window without a GPU) does not. Splitting such
// triangles into smaller ones of the same mapping keeps every piece below the limit.
#include <SDL.h>

#include <cstddef>
#include <vector>

namespace eng {

// Under 2^29 (536,870,912), with a margin.
constexpr double kSoftTriangleLimit = 5.0e8;

// The product the limit is on, for one triangle of a texture of tw x th texels.
double softTriangleLoad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int tw, int th);

// False when every triangle of the indexed list is below the limit (nothing written).
// Otherwise writes the whole list to `vertices` and `indices` (three vertices a triangle)
// with the large ones split, each piece mapping its pixels to the texels they had.
bool splitForSoftware(const SDL_Vertex* vertices, const int* indices, size_t indexCount, int tw, int th,
                      std::vector<SDL_Vertex>& outVertices, std::vector<int>& outIndices);

}  // namespace eng
