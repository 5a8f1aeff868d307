/*
 * Measures a triangle's load as its doubled area times its largest texel coordinate, and cuts
 * heavy triangles into smaller ones. splitForSoftware first looks for a triangle at the limit;
 * only if there is one does it send the whole list through emit, which recurses until
 * softTriangleLoad is low enough or the depth runs out.
 */
#include "engine/soft_triangles.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Deep enough for any triangle a frame holds; a broken one (NaN, infinite) stops here.
constexpr int kDeepestSplit = 24;

// The sum runs in int and rounds a half up, so colours 10 and 13 give 12 in either order. Two
// triangles that both split a shared edge thus get the same new vertex.
SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    auto mid8 = [](Uint8 x, Uint8 y) { return Uint8((int(x) + int(y) + 1) / 2); };
    return SDL_Vertex{{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
                      {mid8(a.color.r, b.color.r), mid8(a.color.g, b.color.g), mid8(a.color.b, b.color.b),
                       mid8(a.color.a, b.color.a)},
                      {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

float lengthSquared(const SDL_Vertex& a, const SDL_Vertex& b) {
    const float dx = a.position.x - b.position.x, dy = a.position.y - b.position.y;
    return dx * dx + dy * dy;
}

// Halves the triangle across its longest edge until each piece is below the limit. The
// halves share the new vertex exactly, so their common edge is drawn once.
void emit(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int tw, int th, int depth,
          std::vector<SDL_Vertex>& out) {
    // Negated so that a NaN load, for which >= is false, ends the recursion at once.
    if (depth >= kDeepestSplit || !(softTriangleLoad(a, b, c, tw, th) >= kSoftTriangleLimit)) {
        out.insert(out.end(), {a, b, c});
        return;
    }
    const float ab = lengthSquared(a, b), bc = lengthSquared(b, c), ca = lengthSquared(c, a);
    // A cut halves the area and does not raise the largest texel coordinate, so 5 times the limit
    // falls to at most 2.5, 1.25, then 0.625.
    if (ab >= bc && ab >= ca) {
        const SDL_Vertex m = midpoint(a, b);
        // Both halves keep the corner order, and so the winding, of the whole.
        emit(a, m, c, tw, th, depth + 1, out);
        emit(m, b, c, tw, th, depth + 1, out);
    } else if (bc >= ca) {
        const SDL_Vertex m = midpoint(b, c);
        emit(a, b, m, tw, th, depth + 1, out);
        emit(a, m, c, tw, th, depth + 1, out);
    } else {
        const SDL_Vertex m = midpoint(c, a);
        emit(a, b, m, tw, th, depth + 1, out);
        emit(m, b, c, tw, th, depth + 1, out);
    }
}

}  // namespace

double softTriangleLoad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int tw, int th) {
    const double doubledArea = std::fabs(double(b.position.x - a.position.x) * (c.position.y - a.position.y) -
                                         double(b.position.y - a.position.y) * (c.position.x - a.position.x));
    double texel = 0;
    // A doubled area of 100 with a corner at (1, 1) of a 256x128 texture gives 100 * 256 = 25600.
    for (const SDL_Vertex* v : {&a, &b, &c}) {
        texel = std::max({texel, std::fabs(double(v->tex_coord.x) * tw), std::fabs(double(v->tex_coord.y) * th)});
    }
    return doubledArea * texel;
}

bool splitForSoftware(const SDL_Vertex* vertices, const int* indices, size_t indexCount, int tw, int th,
                      std::vector<SDL_Vertex>& outVertices, std::vector<int>& outIndices) {
    // Leftover indices that make no full triangle are dropped: 8 become 6.
    const size_t count = indexCount / 3 * 3;
    size_t first = count;
    for (size_t i = 0; i < count; i += 3) {
        const double load =
            softTriangleLoad(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], tw, th);
        if (load >= kSoftTriangleLimit) {
            first = i;
            break;
        }
    }
    // The outputs are still untouched here, so they mean something only after a true result.
    if (first == count) return false;
    outVertices.clear();
    outIndices.clear();
    for (size_t i = 0; i < count; i += 3) {
        emit(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], tw, th, 0, outVertices);
    }
    outIndices.resize(outVertices.size());
    for (size_t i = 0; i < outIndices.size(); ++i) outIndices[i] = int(i);
    return true;
}

}  // namespace eng
