#pragma once
// Where a contact sheet puts its pictures: a grid of tiles in reading order, each picture
// scaled to the tile width (its shape kept), a label line under each tile, a title line on
// top. Rows are as tall as their tallest picture.
#include <string>
#include <vector>

namespace fruittools {

struct SheetTile {
    int x = 0, y = 0, w = 0, h = 0;  // the picture
    int labelY = 0;                  // the top of its label line (as wide as the picture)
};

struct SheetLayout {
    int width = 0, height = 0;
    std::vector<SheetTile> tiles;
    std::string error;  // empty when the layout is usable
};

struct SheetGeometry {
    int columns = 4;
    int tileWidth = 400;
    int labelHeight = 24;
    int gap = 8;
    int titleHeight = 32;
};

// `sizes` are the pictures' own widths and heights, in order.
SheetLayout layoutSheet(const std::vector<std::pair<int, int>>& sizes, const SheetGeometry& g);

}  // namespace fruittools
