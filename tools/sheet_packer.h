#pragma once
// Sprite-sheet packing for the content build: places frames on a power-of-two sheet
// (max-rects, best short side fit), copies their pixels and writes the frame list of
// docs/formats.md. Output depends only on the inputs' names and pixels, never on the
// order in which they are given, so a rebuild produces the same bytes.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame_outline.h"

namespace fruittools {

struct PackItem {
    std::string name;
    int w = 0;
    int h = 0;
};

struct Placement {
    std::string name;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int scale = 1;  // its picture is drawn at this many times the sheet's density
    // A tight mesh of the frame (docs/formats.md): its corners in the sheet's pixels and
    // index triples into them; empty for a frame drawn as its rectangle.
    std::vector<OutlinePoint> mesh;
    std::vector<int> triangles;
    // A rectangle of the frame (in the sheet's pixels) that is opaque with a margin for
    // filtering (frame_outline.h); w = 0 for none.
    OpaqueRect opaque;
};

struct PackResult {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<Placement> frames;  // sorted by name
    std::string error;
};

// Finds the smallest power-of-two sheet (by area, then the squarer one) of at most
// maxSize on a side that holds every item with `padding` pixels between frames and
// along the sheet's edges.
PackResult packRects(std::vector<PackItem> items, int padding, int maxSize);

// The frame list document for a packed sheet; frames appear in name order.
std::string frameListJson(const std::string& imageName, const PackResult& packed);

struct SheetOptions {
    std::string imagePath;   // PNG written here
    std::string framesPath;  // frame list written here
    int padding = 2;
    int maxSize = 4096;
    // Frame names whose picture is cut to the bounding box of its visible pixels (pieces
    // drawn through a clip, whose exported picture keeps the clipped-away area).
    std::set<std::string> trim;
    // Pictures of the asset root packed into the sheet as well, by their path from
    // pictureRoot ("res/img/game/badge.png"), which is also their name in the list of packed
    // pictures written to picturesPath (same format as the frame list; docs/formats.md).
    std::string pictureRoot;
    std::vector<std::string> pictures;
    std::string picturesPath;
    // Each frame's outermost pixels are repeated this far into the padding around it, so
    // that sampling at a frame's very edge finds the frame's own colour, as it would at the
    // edge of a texture of its own. Needs padding >= 2 * extrude.
    int extrude = 0;
    // Another density's twin of a sheet already packed: with likeFrames set, nothing is
    // placed anew. The sheet is `scale` times the size of the one that list describes, and
    // every frame (every picture, from likePictures) takes the rectangle the list gives it
    // times `scale`, so the twin's design sizes are exactly the first sheet's. An input is
    // cut or widened with transparency to that size from its top left; a trimmed frame is
    // cut at the box of the visible pixels of its picture in likeFrameDir (the first
    // sheet's input, by the same name) times `scale`. Padding and extrusion are the
    // options' times `scale`.
    std::string likeFrames;
    std::string likePictures;
    std::string likeFrameDir;
    int scale = 1;
    // Frames and pictures get a tight mesh around their visible pixels where it costs
    // less than their rectangle, and their largest opaque rectangle where it is large enough
    // (frame_outline.h), computed from the pixels packed, so a twin's come from its own
    // pixels.
    bool meshes = false;
    // Frames whose picture is drawn at a multiple of the sheet's density, for a sprite shown
    // at that scale (the big fruit, drawn twice its size): the list gives them "scale", and
    // their design size is their rectangle over the sheet's density times it. A twin takes
    // each frame's scale from the list it is like.
    std::map<std::string, int> frameScale;
};

// Loads every input PNG (frame name = the file's base name) and every picture, packs them
// and writes the sheet image, its frame list and the list of packed pictures, each through
// a temporary file and a rename, so a failed run never leaves a half-written file under the
// final names. Returns false with a message naming the offending input on any failure.
bool buildSheet(const std::vector<std::string>& inputs, const SheetOptions& options, std::string* error);

}  // namespace fruittools
