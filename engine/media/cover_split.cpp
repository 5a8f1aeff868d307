#include "engine/cover_split.h"

#include <algorithm>
#include <cmath>

namespace eng {

Box boxInside(const float* nx, const float* ny, const float* offset, int edges, Vec2 centre) {
    // A box of half sizes (hx, hy) about the centre is inside when, for every edge,
    // |nx| hx + |ny| hy <= the centre's distance to it. Tried at a few shapes (hx : hy);
    // the one of largest area wins.
    Box best;
    float bestArea = 0;
    constexpr int kShapes = 16;
    for (int k = 1; k < kShapes; ++k) {
        const float angle = float(k) * float(M_PI) / 2.f / float(kShapes);
        const float cx = std::cos(angle), sy = std::sin(angle);
        float scale = INFINITY;
        for (int e = 0; e < edges; ++e) {
            const float distance = nx[e] * centre.x + ny[e] * centre.y - offset[e];
            const float reach = std::fabs(nx[e]) * cx + std::fabs(ny[e]) * sy;
            if (distance <= 0) return Box{};
            if (reach > 0) scale = std::min(scale, distance / reach);
        }
        if (!std::isfinite(scale)) continue;
        // Whole pixels inside.
        const Box b{std::ceil(centre.x - scale * cx), std::ceil(centre.y - scale * sy),
                    std::floor(centre.x + scale * cx), std::floor(centre.y + scale * sy)};
        const float area = std::max(0.f, b.width()) * std::max(0.f, b.height());
        if (area > bestArea) {
            bestArea = area;
            best = b;
        }
    }
    return best;
}

void piecesAround(const Box& area, const std::vector<Box>& holes, std::vector<Box>& pieces) {
    pieces.clear();
    if (!(area.x1 > area.x0 && area.y1 > area.y0)) return;
    std::vector<Box> inside;
    for (const Box& h : holes) {
        const Box c{std::max(h.x0, area.x0), std::max(h.y0, area.y0), std::min(h.x1, area.x1), std::min(h.y1, area.y1)};
        if (c.x1 > c.x0 && c.y1 > c.y0) inside.push_back(c);
    }
    std::vector<float> ys{area.y0, area.y1};
    for (const Box& h : inside) {
        ys.push_back(h.y0);
        ys.push_back(h.y1);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<std::pair<float, float>> across;
    size_t firstOpen = 0;  // pieces of the band above start here
    for (size_t band = 0; band + 1 < ys.size(); ++band) {
        const float y0 = ys[band], y1 = ys[band + 1];
        across.clear();
        for (const Box& h : inside) {
            if (h.y0 <= y0 && h.y1 >= y1) across.emplace_back(h.x0, h.x1);
        }
        std::sort(across.begin(), across.end());
        const size_t bandStart = pieces.size();
        float x = area.x0;
        auto add = [&](float x0, float x1) {
            if (!(x1 > x0)) return;
            // Below a piece of the same columns that ends here: that piece grows.
            for (size_t i = firstOpen; i < bandStart; ++i) {
                if (pieces[i].x0 == x0 && pieces[i].x1 == x1 && pieces[i].y1 == y0) {
                    pieces[i].y1 = y1;
                    // Kept among the band's pieces so that the next band finds it.
                    pieces.push_back(pieces[i]);
                    pieces[i].x1 = pieces[i].x0;  // emptied, dropped below
                    return;
                }
            }
            pieces.push_back(Box{x0, y0, x1, y1});
        };
        for (const auto& [h0, h1] : across) {
            add(x, h0);
            x = std::max(x, h1);
        }
        add(x, area.x1);
        firstOpen = bandStart;
    }
    std::erase_if(pieces, [](const Box& b) { return !(b.x1 > b.x0); });
}

}  // namespace eng
