/*
 * Lays the sheet out in one pass, a row at a time, with a running y that carries each row's height
 * into the next. A row's label position is set only once its tallest picture is known. Any failure
 * returns an error with no tiles and with width and height still 0.
 */
#include <algorithm>

#include "contact_sheet.h"

namespace fruittools {

namespace {
// A sheet larger than this is a mistake (thousands of frames): no viewer shows it.
constexpr long kLargestSide = 32768;
}  // namespace

SheetLayout layoutSheet(const std::vector<std::pair<int, int>>& sizes, const SheetGeometry& g) {
    SheetLayout out;
    if (sizes.empty()) {
        out.error = "no pictures";
        return out;
    }
    if (g.columns < 1 || g.tileWidth < 1 || g.labelHeight < 0 || g.gap < 0 || g.titleHeight < 0) {
        out.error = "the columns and the tile width are at least 1, the other sizes at least 0";
        return out;
    }
    // Fewer pictures than columns narrow the sheet: two at the default sizes give 8 + 2 * 408 =
    // 824 pixels, not 1640.
    const int columns = std::min<int>(g.columns, int(sizes.size()));
    long y = g.titleHeight + g.gap;
    for (size_t first = 0; first < sizes.size(); first += size_t(columns)) {
        const size_t end = std::min(sizes.size(), first + size_t(columns));
        long rowHeight = 0;
        for (size_t i = first; i < end; ++i) {
            const auto [w, h] = sizes[i];
            if (w < 1 || h < 1) {
                out.error = "picture " + std::to_string(i + 1) + " is empty";
                out.tiles.clear();
                return out;
            }
            SheetTile t;
            t.w = g.tileWidth;
            // Rounded to the nearest pixel, at least one.
            t.h = int(std::max(1L, (long(h) * g.tileWidth + w / 2) / w));
            t.x = g.gap + int(i - first) * (g.tileWidth + g.gap);
            // The clamp keeps the value within int; it only changes sheets that the height check
            // below refuses.
            t.y = int(std::min(y, kLargestSide));
            rowHeight = std::max<long>(rowHeight, t.h);
            out.tiles.push_back(t);
        }
        // Labels share one line below the row's tallest picture, so shorter pictures leave space
        // above theirs.
        for (size_t i = first; i < end; ++i) out.tiles[i].labelY = int(std::min(y + rowHeight, kLargestSide));
        // After the last row this gap becomes the bottom margin, so y is then the full height.
        y += rowHeight + g.labelHeight + g.gap;
        if (y > kLargestSide) {
            out.error = "the sheet would be taller than " + std::to_string(kLargestSide) + " pixels";
            out.tiles.clear();
            return out;
        }
    }
    const long width = g.gap + long(columns) * (g.tileWidth + g.gap);
    if (width > kLargestSide) {
        out.error = "the sheet would be wider than " + std::to_string(kLargestSide) + " pixels";
        out.tiles.clear();
        return out;
    }
    out.width = int(width);
    out.height = int(y);
    return out;
}

}  // namespace fruittools
