#pragma once
// Tight outlines of sprite frames for the content build. A frame with wide transparent
// borders costs its whole rectangle of filled pixels when drawn as a quad; drawn through
// convex polygons around its visible pixels it costs only the polygons. The outline is
// computed from the frame's own pixels, so every density of the content gets its own.
#include <vector>

namespace fruittools {

struct OutlinePoint {
    double x = 0, y = 0;
};

struct Outline {
    // The corners of one or more convex pieces that do not overlap (a part of the picture
    // apart from the rest, such as a stain's drops, gets a piece of its own), one piece
    // after the other, in the frame's pixels (origin at its top left, y down), inside the
    // frame's rectangle. Empty when the frame has no visible pixel or the pieces would not
    // save enough of the rectangle to pay for their triangles.
    std::vector<OutlinePoint> points;
    // Index triples into points covering the pieces (a fan each).
    std::vector<int> triangles;
    double area = 0;  // of the pieces, in pixels
    double cost = 0;  // of drawing them, in pixels filled (OutlineOptions)
};

struct OutlineOptions {
    // Every pixel with alpha > 0 lies at least this many pixels inside the polygon (or at
    // the rectangle's edge), so that bilinear filtering, which reaches one pixel out, finds
    // only transparent texels outside the polygon, whatever the scale or rotation.
    int margin = 1;
    // At most this many corners a piece (fewer triangles to set up, a little more area).
    int maxPoints = 8;
    // Pieces covering more than this share of the rectangle are not worth their triangles.
    double maxAreaShare = 0.9;
    // What a rasteriser that shades blocks of 4 x 4 pixels pays beyond the area, in pixels
    // filled: setting up a triangle; the blocks along the outline, shaded whole (a pixel of
    // outline costs about half a block's width); and the blocks along an inner edge, shaded
    // once for each of its two triangles. The quad pays them too; the mesh is kept only when
    // it costs less. (bench_busy_game measures a triangle at about 20 pixels' time.)
    double triangleCost = 20;
    double outlineCost = 2;
    double innerEdgeCost = 4;
    // Corners are snapped to this fraction of a pixel (outwards, checked), so that the frame
    // list holds short exact numbers.
    int grid = 16;
};

// The outline of an RGBA32 picture (`pitch` bytes a row, alpha the fourth byte).
Outline frameOutline(const unsigned char* rgba, int width, int height, int pitch, const OutlineOptions& options = {});

// A rectangle of a picture, in its pixels (origin at its top left, y down).
struct OpaqueRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of an RGBA32 picture in which every pixel, and every pixel within
// `margin` of it (each way, diagonals too), has alpha 255: bilinear filtering at any point of
// the rectangle, at any scale or rotation, reaches one pixel at most and finds only opaque
// texels. Pixels beyond the picture's edge count as not opaque. Empty (w = 0) when it would
// be narrower or lower than minSide or smaller than minArea pixels: a smaller one hides too
// little to be worth looking for.
OpaqueRect opaqueRect(const unsigned char* rgba, int width, int height, int pitch, int margin = 1, int minSide = 8,
                      int minArea = 256);

}  // namespace fruittools
