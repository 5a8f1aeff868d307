#pragma once
// The geometry of drawing a frame's opaque background around what covers it: the renderer
// leaves out of the background the upright boxes that later opaque draws replace anyway,
// drawing the rest as a few upright pieces.
#include <vector>

#include "engine/math.h"

namespace eng {

// An upright box in output pixels.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool operator==(const Box&) const = default;
};

// A large upright box inside a convex polygon given by its edges (inward unit normals and
// offsets: a point p is inside when nx * p.x + ny * p.y >= offset for every edge), around
// `centre`, a point of the polygon about which it is symmetric (a parallelogram's centre).
// Its corners are whole pixels, so that no pixel centre lies on its edge. Empty (zero
// width) when none fits.
Box boxInside(const float* nx, const float* ny, const float* offset, int edges, Vec2 centre);

// `area` without `holes` (which may overlap each other and reach outside it) as upright
// pieces that do not overlap: bands between the holes' top and bottom edges, each cut at
// the holes across it, pieces of equal columns in bands one below the other merged.
void piecesAround(const Box& area, const std::vector<Box>& holes, std::vector<Box>& pieces);

}  // namespace eng
