// The geometry of drawing a background around what covers it.
#include "engine/cover_split.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace eng;

namespace {

bool holds(const Box& b, float x, float y) { return x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1; }

}  // namespace

// Every pixel centre of the area lies in exactly one piece or in a hole (and then in no
// piece); pieces stay few.
TEST(CoverSplit, PiecesCoverTheAreaOutsideTheHolesOnceEach) {
    const Box area{0, 0, 100, 50};
    struct Case {
        const char* what;
        std::vector<Box> holes;
        size_t mostPieces;
    } cases[] = {
        {"no hole", {}, 1},
        {"one inside", {{20, 10, 40, 30}}, 4},
        {"two overlapping", {{20, 10, 40, 30}, {30, 20, 60, 45}}, 8},
        {"one reaching past the edges", {{-10, -5, 30, 60}}, 1},
        {"one outside", {{200, 10, 240, 30}}, 1},
        {"side by side, the same height", {{10, 10, 20, 40}, {30, 10, 45, 40}}, 5},
        {"the whole area", {{0, 0, 100, 50}}, 0},
    };
    std::vector<Box> pieces;
    for (const Case& c : cases) {
        piecesAround(area, c.holes, pieces);
        EXPECT_LE(pieces.size(), c.mostPieces) << c.what;
        int wrong = 0;
        for (float y = 0.5f; y < 50; y += 1) {
            for (float x = 0.5f; x < 100; x += 1) {
                int in = 0;
                for (const Box& p : pieces) in += holds(p, x, y);
                bool hole = false;
                for (const Box& h : c.holes) hole = hole || holds(h, x, y);
                wrong += hole ? in != 0 : in != 1;
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// The box inside a convex quad lies inside it, has whole-pixel corners, and takes most of
// an upright one and half of one turned by 45 degrees.
TEST(CoverSplit, TheBoxInsideAQuadStaysInsideIt) {
    struct Case {
        const char* what;
        float degrees, side;
        double leastShare;  // of the quad's area
    } cases[] = {{"upright", 0, 60, 0.9}, {"turned a little", 10, 60, 0.6}, {"turned by 45 degrees", 45, 60, 0.45}};
    for (const Case& c : cases) {
        const float a = c.degrees * float(M_PI) / 180, h = c.side / 2;
        const Vec2 centre{100.3f, 70.6f};
        Vec2 corners[4];
        const Vec2 offsets[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (int k = 0; k < 4; ++k) {
            corners[k] = {centre.x + offsets[k].x * std::cos(a) - offsets[k].y * std::sin(a),
                          centre.y + offsets[k].x * std::sin(a) + offsets[k].y * std::cos(a)};
        }
        float nx[4], ny[4], offset[4];
        for (int k = 0; k < 4; ++k) {
            const Vec2 p = corners[k], q = corners[(k + 1) % 4];
            const float dx = q.x - p.x, dy = q.y - p.y, l = std::hypot(dx, dy);
            nx[k] = -dy / l;
            ny[k] = dx / l;
            offset[k] = nx[k] * p.x + ny[k] * p.y;
        }
        const Box b = boxInside(nx, ny, offset, 4, centre);
        EXPECT_EQ(b.x0, std::floor(b.x0)) << c.what;
        EXPECT_EQ(b.y1, std::floor(b.y1)) << c.what;
        EXPECT_GE(double(b.width()) * b.height(), c.leastShare * c.side * c.side) << c.what;
        for (const Vec2 p : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x1, b.y1}, Vec2{b.x0, b.y1}}) {
            for (int k = 0; k < 4; ++k) EXPECT_GE(nx[k] * p.x + ny[k] * p.y, offset[k] - 1e-3f) << c.what;
        }
    }
    const float nx[1] = {1}, ny[1] = {0}, offset[1] = {50};
    EXPECT_EQ(boxInside(nx, ny, offset, 1, {40, 0}).width(), 0.f) << "the centre outside";
}
