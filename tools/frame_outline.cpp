#include "frame_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fruittools {
namespace {

using P = OutlinePoint;

double cross(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double areaOf(const std::vector<P>& poly) {
    double twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P& a = poly[i];
        const P& b = poly[(i + 1) % poly.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// Convex hull of integer points (monotone chain), with cross(prev, cur, next) > 0 at every
// corner and no collinear corners.
std::vector<P> hullOf(std::vector<P> pts) {
    std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    if (pts.size() < 3) return pts;
    std::vector<P> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
        h[k++] = pts[i - 1];
    }
    h.resize(k - 1);
    return h;
}

// Drops the edge whose removal (extending its two neighbours to where they meet) adds the
// least area, until at most maxPoints corners are left. The polygon only grows.
void reduce(std::vector<P>& poly, int maxPoints) {
    while (poly.size() > size_t(std::max(3, maxPoints))) {
        const size_t n = poly.size();
        double best = -1;
        size_t bestEdge = 0;
        P bestPoint;
        for (size_t i = 0; i < n; ++i) {
            const P& before = poly[(i + n - 1) % n];
            const P& a = poly[i];
            const P& b = poly[(i + 1) % n];
            const P& after = poly[(i + 2) % n];
            const P d1{a.x - before.x, a.y - before.y}, d2{after.x - b.x, after.y - b.y}, e{b.x - a.x, b.y - a.y};
            const double denom = d1.x * d2.y - d1.y * d2.x;
            if (denom <= 1e-12) continue;  // the neighbours never meet beyond the edge
            const double t = (e.x * d2.y - e.y * d2.x) / denom;
            if (t < 0) continue;
            const P meet{a.x + t * d1.x, a.y + t * d1.y};
            const double added = std::fabs(cross(a, meet, b)) / 2;
            if (best < 0 || added < best) {
                best = added;
                bestEdge = i;
                bestPoint = meet;
            }
        }
        if (best < 0) return;
        poly[bestEdge] = bestPoint;
        poly.erase(poly.begin() + long((bestEdge + 1) % n));
    }
}

// The part of a convex polygon inside [0, w] x [0, h].
std::vector<P> clipToBox(std::vector<P> poly, double w, double h) {
    auto clip = [&](auto inside, auto meet) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P& a = poly[i];
            const P& b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(meet(a, b));
        }
        poly = out;
    };
    auto atX = [](double x) {
        return [x](const P& a, const P& b) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    auto atY = [](double y) {
        return [y](const P& a, const P& b) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    clip([](const P& p) { return p.x >= 0; }, atX(0));
    clip([w](const P& p) { return p.x <= w; }, atX(w));
    clip([](const P& p) { return p.y >= 0; }, atY(0));
    clip([h](const P& p) { return p.y <= h; }, atY(h));
    return poly;
}

// Convex, corners in turn, and holding every one of `must` (on the edge counts).
bool holds(const std::vector<P>& poly, const std::vector<P>& must) {
    const size_t n = poly.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        if (cross(poly[i], poly[(i + 1) % n], poly[(i + 2) % n]) < 0) return false;
    }
    for (const P& p : must) {
        for (size_t i = 0; i < n; ++i) {
            if (cross(poly[i], poly[(i + 1) % n], p) < 0) return false;
        }
    }
    return true;
}

// Whether two convex polygons share any inner point (touching edges do not count).
bool overlap(const std::vector<P>& a, const std::vector<P>& b) {
    auto separates = [](const std::vector<P>& edges, const std::vector<P>& other) {
        for (size_t i = 0; i < edges.size(); ++i) {
            const P& e0 = edges[i];
            const P& e1 = edges[(i + 1) % edges.size()];
            if (std::all_of(other.begin(), other.end(), [&](const P& p) { return cross(e0, e1, p) <= 0; })) {
                return true;
            }
        }
        return false;
    };
    return !separates(a, b) && !separates(b, a);
}

// One convex piece around `hull` (the hull of the pixels it must hold): reduced to at most
// maxPoints corners, kept inside the rectangle and snapped to the grid away from its
// centre; should snapping cut into the hull anywhere, the piece is pushed out a little and
// tried again. Empty when no attempt holds the hull.
std::vector<P> pieceAround(const std::vector<P>& hull, int width, int height, const OutlineOptions& options) {
    std::vector<P> poly = hull;
    reduce(poly, options.maxPoints);
    P centre;
    for (const P& p : hull) {
        centre.x += p.x / double(hull.size());
        centre.y += p.y / double(hull.size());
    }
    const double g = std::max(1, options.grid);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<P> grown = poly;
        for (P& p : grown) {
            const double dx = p.x - centre.x, dy = p.y - centre.y, len = std::hypot(dx, dy);
            if (len > 0) {
                p.x += dx / len * 0.25 * attempt;
                p.y += dy / len * 0.25 * attempt;
            }
        }
        std::vector<P> snapped = clipToBox(grown, width, height);
        for (P& p : snapped) {
            p.x = std::clamp((p.x < centre.x ? std::floor(p.x * g) : std::ceil(p.x * g)) / g, 0.0, double(width));
            p.y = std::clamp((p.y < centre.y ? std::floor(p.y * g) : std::ceil(p.y * g)) / g, 0.0, double(height));
        }
        // Corners that snapping made equal or collinear go.
        for (size_t i = 0; i < snapped.size() && snapped.size() > 3;) {
            const size_t n = snapped.size();
            if (cross(snapped[(i + n - 1) % n], snapped[i], snapped[(i + 1) % n]) == 0) {
                snapped.erase(snapped.begin() + long(i));
            } else {
                ++i;
            }
        }
        if (holds(snapped, hull)) return snapped;
    }
    return {};
}

double length(const P& a, const P& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The triangulation of a convex polygon with the shortest inner edges (the classic
// dynamic programme over its chords): a rasteriser that shades blocks of pixels shades
// the blocks along an inner edge once for each of its two triangles.
struct Triangulation {
    std::vector<int> triangles;
    double innerEdges = 0;
};
Triangulation triangulate(const std::vector<P>& poly) {
    const int n = int(poly.size());
    std::vector<double> best(size_t(n * n), 0);
    std::vector<int> split(size_t(n * n), -1);
    // best[i][j]: the shortest total of the chords inside the polygon i..j (j - i >= 2).
    for (int gap = 2; gap < n; ++gap) {
        for (int i = 0; i + gap < n; ++i) {
            const int j = i + gap;
            double least = -1;
            for (int k = i + 1; k < j; ++k) {
                const double chords = (k - i >= 2 ? length(poly[size_t(i)], poly[size_t(k)]) : 0) +
                                      (j - k >= 2 ? length(poly[size_t(k)], poly[size_t(j)]) : 0);
                const double total = best[size_t(i * n + k)] + best[size_t(k * n + j)] + chords;
                if (least < 0 || total < least) {
                    least = total;
                    split[size_t(i * n + j)] = k;
                }
            }
            best[size_t(i * n + j)] = least;
        }
    }
    Triangulation t;
    t.innerEdges = best[size_t(n - 1)];
    std::vector<std::pair<int, int>> todo{{0, n - 1}};
    while (!todo.empty()) {
        const auto [i, j] = todo.back();
        todo.pop_back();
        if (j - i < 2) continue;
        const int k = split[size_t(i * n + j)];
        t.triangles.insert(t.triangles.end(), {i, k, j});
        todo.push_back({i, k});
        todo.push_back({k, j});
    }
    return t;
}

// What drawing pieces costs a block rasteriser, in pixels filled: their area, the blocks
// along their outline shaded whole, those along inner edges shaded twice, and the setting
// up of every triangle.
double costOf(double area, double outline, double innerEdges, size_t triangles, const OutlineOptions& options) {
    return area + options.outlineCost * outline + options.innerEdgeCost * innerEdges +
           options.triangleCost * double(triangles);
}

double perimeterOf(const std::vector<P>& poly) {
    double sum = 0;
    for (size_t i = 0; i < poly.size(); ++i) sum += length(poly[i], poly[(i + 1) % poly.size()]);
    return sum;
}

}  // namespace

Outline frameOutline(const unsigned char* rgba, int width, int height, int pitch, const OutlineOptions& options) {
    Outline out;
    if (width <= 0 || height <= 0) return out;
    const int m = std::max(0, options.margin);
    // The visible pixels grown by the margin (a square around each), row by row, then
    // column by column.
    const size_t w = size_t(width), h = size_t(height);
    std::vector<uint8_t> rows(w * h, 0), grown(w * h, 0);
    for (size_t y = 0; y < h; ++y) {
        const unsigned char* row = rgba + y * size_t(pitch);
        for (size_t x = 0; x < w; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            for (size_t k = x > size_t(m) ? x - size_t(m) : 0; k <= std::min(w - 1, x + size_t(m)); ++k)
                rows[y * w + k] = 1;
        }
    }
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            if (!rows[y * w + x]) continue;
            for (size_t k = y > size_t(m) ? y - size_t(m) : 0; k <= std::min(h - 1, y + size_t(m)); ++k)
                grown[k * w + x] = 1;
        }
    }
    // Each connected part of the grown pixels is a piece of its own (a stain's drops apart
    // from the stain), held by the hull of its pixels' squares: the corners of its runs.
    std::vector<int> part(w * h, -1);
    std::vector<std::vector<P>> hulls;
    for (size_t start = 0; start < w * h; ++start) {
        if (!grown[start] || part[start] >= 0) continue;
        const int id = int(hulls.size());
        std::vector<size_t> todo{start};
        part[start] = id;
        std::vector<int> first(h, -1), last(h, -1);
        while (!todo.empty()) {
            const size_t at = todo.back();
            todo.pop_back();
            const int x = int(at % w), y = int(at / w);
            if (first[size_t(y)] < 0 || x < first[size_t(y)]) first[size_t(y)] = x;
            last[size_t(y)] = std::max(last[size_t(y)], x);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const size_t n = size_t(ny) * w + size_t(nx);
                    if (grown[n] && part[n] < 0) {
                        part[n] = id;
                        todo.push_back(n);
                    }
                }
            }
        }
        std::vector<P> corners;
        for (size_t y = 0; y < h; ++y) {
            if (first[y] < 0) continue;
            const double x0 = first[y], x1 = last[y] + 1, y0 = double(y), y1 = double(y + 1);
            corners.insert(corners.end(), {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}});
        }
        hulls.push_back(hullOf(corners));
    }
    if (hulls.empty()) return out;
    // Pieces must not overlap (a pixel drawn twice would blend twice): overlapping ones are
    // merged into the hull of both, until none do.
    auto piecesOf = [&](std::vector<std::vector<P>> parts) {
        std::vector<std::vector<P>> pieces;
        for (;;) {
            pieces.clear();
            for (const auto& hull : parts) {
                pieces.push_back(pieceAround(hull, width, height, options));
                if (pieces.back().empty()) return std::vector<std::vector<P>>{};
            }
            bool merged = false;
            for (size_t i = 0; i < pieces.size() && !merged; ++i) {
                for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                    if (!overlap(pieces[i], pieces[j])) continue;
                    std::vector<P> both = parts[i];
                    both.insert(both.end(), parts[j].begin(), parts[j].end());
                    parts[i] = hullOf(both);
                    parts.erase(parts.begin() + long(j));
                    merged = true;
                }
            }
            if (!merged) return pieces;
        }
    };
    auto outlineOf = [&](const std::vector<std::vector<P>>& pieces) {
        Outline o;
        double inner = 0, outline = 0;
        for (const auto& piece : pieces) {
            const int base = int(o.points.size());
            o.points.insert(o.points.end(), piece.begin(), piece.end());
            o.area += areaOf(piece);
            outline += perimeterOf(piece);
            const Triangulation t = triangulate(piece);
            inner += t.innerEdges;
            for (int i : t.triangles) o.triangles.push_back(base + i);
        }
        o.cost = costOf(o.area, outline, inner, o.triangles.size() / 3, options);
        return o;
    };
    // Apart, or all in one piece when the parts' extra triangles cost more than they save;
    // and the quad when that is cheaper still.
    std::vector<P> all;
    for (const auto& hull : hulls) all.insert(all.end(), hull.begin(), hull.end());
    const std::vector<std::vector<P>> apart = piecesOf(hulls), whole = piecesOf({hullOf(all)});
    if (!apart.empty()) out = outlineOf(apart);
    if (!whole.empty()) {
        Outline one = outlineOf(whole);
        if (out.points.empty() || one.cost < out.cost) out = std::move(one);
    }
    const double quad = costOf(double(width) * height, 2.0 * (width + height), std::hypot(width, height), 2, options);
    if (out.points.empty() || out.cost >= quad || out.area > options.maxAreaShare * double(width) * height) {
        return Outline{};
    }
    return out;
}

OpaqueRect opaqueRect(const unsigned char* rgba, int width, int height, int pitch, int margin, int minSide,
                      int minArea) {
    OpaqueRect best;
    if (width <= 0 || height <= 0) return best;
    auto opaque = [&](int x, int y) { return rgba[size_t(y) * size_t(pitch) + size_t(x) * 4 + 3] == 255; };
    // Opaque runs: how many pixels from each one leftwards are opaque, then the same over
    // the rows for the shrink by the margin.
    const size_t w = size_t(width);
    std::vector<int> run(w * size_t(height));
    for (int y = 0; y < height; ++y) {
        int n = 0;
        for (int x = 0; x < width; ++x) {
            n = opaque(x, y) ? n + 1 : 0;
            run[size_t(y) * w + size_t(x)] = n;
        }
    }
    // A pixel of the shrunk picture: the square of side 2 * margin + 1 around it is opaque.
    const int side = 2 * margin + 1;
    auto inner = [&](int x, int y) {
        if (x < margin || y < margin || x + margin >= width || y + margin >= height) return false;
        for (int dy = -margin; dy <= margin; ++dy) {
            if (run[size_t(y + dy) * w + size_t(x + margin)] < side) return false;
        }
        return true;
    };
    // The largest rectangle of shrunk pixels: for each row, the column heights of shrunk
    // pixels ending there, and the largest rectangle under them (a stack of rising heights).
    std::vector<int> heights(w + 1, 0), stack;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) heights[size_t(x)] = inner(x, y) ? heights[size_t(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= width; ++x) {
            const int hx = x < width ? heights[size_t(x)] : 0;
            while (!stack.empty() && heights[size_t(stack.back())] >= hx) {
                const int hTop = heights[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const int rw = x - left;
                if (long(rw) * hTop > long(best.w) * best.h && rw >= minSide && hTop >= minSide) {
                    best = OpaqueRect{left, y - hTop + 1, rw, hTop};
                }
            }
            stack.push_back(x);
        }
    }
    if (long(best.w) * best.h < minArea) best = OpaqueRect{};
    return best;
}

}  // namespace fruittools
