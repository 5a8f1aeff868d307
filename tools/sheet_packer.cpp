/*
 * Packs image files into one sheet and writes the PNG together with JSON lists of where each frame
 * lies. buildSheet drives the work: it loads and trims the inputs, gets placements from packRects
 * or, for a twin of an earlier sheet, from likeLayout, then copies pixels, extrudes edges and adds
 * meshes. packRects sees only names and sizes and tries sheet sizes from small to large, each with
 * a fresh Bin. The frame name ties a placement to its pixels, cut box and options throughout, so
 * it has to be unique. Failures return a message, and output files are written under temporary
 * names and then renamed.
 */
#include "sheet_packer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "file_text.h"

namespace fruittools {
namespace {

// Covers x up to but not including x + w, and likewise for y.
struct Rect {
    int x, y, w, h;
};

// Strict comparisons: rectangles that only share an edge do not overlap. One from 0 to 10 and one
// starting at 10 are apart, which lets split leave direct neighbours untouched.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Edges may coincide, so two equal rectangles contain each other; split uses this to recognise
// duplicates.
bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Max-rects bin: keeps every maximal free rectangle.
class Bin {
public:
    // Starts as a single free rectangle. With a width or height of zero or less, inserts of real
    // frames simply fail.
    Bin(int w, int h) { free_.push_back({0, 0, w, h}); }

    // Takes the free rectangle with the tightest fit and puts the item in its top left corner,
    // without rotating it. On failure the bin is unchanged.
    bool insert(int w, int h, Rect* placed) {
        const Rect* best = nullptr;
        std::tuple<int, int, int, int> bestScore{};
        for (const Rect& f : free_) {
            if (w > f.w || h > f.h) continue;
            // The leftover on each axis. A 30 x 20 item leaves 10 and 0 in a 40 x 20 space, score
            // (0, 10), and 2 and 12 in a 32 x 32 space, score (2, 12); the first wins.
            int dw = f.w - w, dh = f.h - h;
            // Short side first, then long side, then top-left: ties never depend on list order.
            std::tuple<int, int, int, int> score{std::min(dw, dh), std::max(dw, dh), f.y, f.x};
            if (!best || score < bestScore) {
                best = &f;
                bestScore = score;
            }
        }
        if (!best) return false;
        *placed = {best->x, best->y, w, h};
        // The position has been copied out by now: split rebuilds free_, after which best no
        // longer points to a valid element.
        split(*placed);
        return true;
    }

private:
    // Cuts the used area out of each free rectangle it touches. Free rectangles overlap one
    // another, so changing only the chosen one would leave the same space on offer again.
    void split(const Rect& used) {
        std::vector<Rect> next;
        for (const Rect& f : free_) {
            if (!overlaps(f, used)) {
                next.push_back(f);
                continue;
            }
            // Up to four leftovers, each with the full height or width of the old rectangle.
            // Taking 30 x 20 from the corner of 100 x 100 leaves {30, 0, 70, 100} and {0, 20, 100,
            // 80}, which share their common corner.
            if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w) next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h) next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        // Drop rectangles that lie inside another one (keep the first of equal pairs).
        free_.clear();
        for (size_t i = 0; i < next.size(); ++i) {
            bool redundant = false;
            for (size_t j = 0; j < next.size() && !redundant; ++j) {
                if (i == j || !contains(next[j], next[i])) continue;
                bool same = contains(next[i], next[j]);
                // Of two equal rectangles only the later is redundant; dropping both would lose
                // the space.
                redundant = !same || j < i;
            }
            if (!redundant) free_.push_back(next[i]);
        }
    }

    // The unused space as rectangles that may overlap but, after split, do not lie inside one
    // another.
    std::vector<Rect> free_;
};

// One attempt at one sheet size, placing the items in the order given. It stops at the first item
// without room, and `out` then holds only part of the frames.
bool tryPack(const std::vector<PackItem>& items, int sheetW, int sheetH, int padding, std::vector<Placement>* out) {
    // Each frame reserves its size plus the padding on its right and bottom; the bin is
    // shifted by the padding, so the top and left edges get it too.
    Bin bin(sheetW - padding, sheetH - padding);
    out->clear();
    for (const PackItem& item : items) {
        Rect r{};
        // With a sheet of 64 and padding 2 the bin is 62 wide. A frame of 60 reserves all of it
        // and lands at x 2 to 62, with 2 free on either side.
        if (!bin.insert(item.w + padding, item.h + padding, &r)) return false;
        // Field by field: a brace list would put its values into whatever fields come next.
        Placement& placed = out->emplace_back();
        placed.name = item.name;
        placed.x = r.x + padding;
        placed.y = r.y + padding;
        placed.w = item.w;
        placed.h = item.h;
    }
    return true;
}

// Makes a string fit between JSON quotes. Bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string jsonEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, bytes from 0x80 up would be negative where char is signed and
                // would be taken for control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Corners are multiples of a small power of two of a pixel: printed exactly, and short.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    // The dot stops the trimming, so zeros of the whole part survive: "12.5000" becomes "12.5",
    // and "100.0000" becomes "100." and then "100".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Writes beside the target and renames, so a failed write leaves the earlier file as it was.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        // The flush is part of the test because a full disk may show only when the buffer is
        // written out, and that must be known before the rename.
        if (!f || !(f << text) || !f.flush()) {
            *error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        *error = "cannot rename " + tmp + " to " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

// Finds the smallest power-of-two sheet that the frames fit on. The result depends on names,
// sizes, padding and limit, not on input order, so repeated builds give the same sheet.
PackResult packRects(std::vector<PackItem> items, int padding, int maxSize) {
    PackResult result;
    if (padding < 0) padding = 0;
    std::set<std::string> names;
    for (const PackItem& item : items) {
        if (item.w <= 0 || item.h <= 0) {
            result.error = "frame \"" + item.name + "\" has no pixels";
            return result;
        }
        // Unique names make the sort below a total order, and callers use the name to find a
        // frame's pixels.
        if (!names.insert(item.name).second) {
            result.error = "frame \"" + item.name + "\" is given twice";
            return result;
        }
    }
    // Big ones first; the name settles ties so the input order never matters.
    std::sort(items.begin(), items.end(), [](const PackItem& a, const PackItem& b) {
        // Negated values sort downwards: longest side, then height, then width. Large frames need
        // the unbroken space, and small ones fit into what is left.
        return std::make_tuple(-std::max(a.w, a.h), -a.h, -a.w, a.name) <
               std::make_tuple(-std::max(b.w, b.h), -b.h, -b.w, b.name);
    });
    std::vector<std::pair<int, int>> sizes;
    // Widths and heights double from 16 while they stay within the limit: a limit of 100 ends at
    // 64, and one below 16 gives no sizes and so the error at the end.
    for (int w = 16; w <= maxSize; w *= 2)
        for (int h = 16; h <= maxSize; h *= 2) sizes.emplace_back(w, h);
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        long areaA = long(a.first) * a.second, areaB = long(b.first) * b.second;
        // Smallest area first, then the squarest, then the wider: 64 x 64 comes before 128 x 32,
        // and 64 x 32 before 32 x 64.
        return std::make_tuple(areaA, std::abs(a.first - a.second), -a.first) <
               std::make_tuple(areaB, std::abs(b.first - b.second), -b.first);
    });
    long needed = 0;
    // The area that frames and padding take at least. It only rules out hopeless sizes early;
    // tryPack decides about the others.
    for (const PackItem& item : items) needed += long(item.w + padding) * (item.h + padding);
    for (auto [w, h] : sizes) {
        if (long(w) * h < needed) continue;
        std::vector<Placement> placed;
        if (tryPack(items, w, h, padding, &placed)) {
            // Back to name order, so the frame list does not reflect the order of packing.
            std::sort(placed.begin(), placed.end(),
                      [](const Placement& a, const Placement& b) { return a.name < b.name; });
            result.ok = true;
            result.width = w;
            result.height = h;
            result.frames = std::move(placed);
            return result;
        }
    }
    std::ostringstream msg;
    msg << "the " << items.size() << " frames do not fit on a " << maxSize << " x " << maxSize << " sheet";
    result.error = msg.str();
    return result;
}

// Writes the list by hand in the order of packed.frames. Scale, mesh and opaque rectangle are left
// out when they say nothing, and readLayout takes a missing scale as 1.
std::string frameListJson(const std::string& imageName, const PackResult& packed) {
    std::ostringstream out;
    out << "{ \"format\": \"fruit-frames\", \"version\": 1, \"image\": \"" << jsonEscape(imageName) << "\", \"size\": ["
        << packed.width << ", " << packed.height << "],\n  \"frames\": {";
    bool first = true;
    for (const Placement& p : packed.frames) {
        out << (first ? "\n" : ",\n") << "    \"" << jsonEscape(p.name) << "\": { \"rect\": [" << p.x << ", " << p.y
            << ", " << p.w << ", " << p.h << "]";
        if (p.scale != 1) out << ", \"scale\": " << p.scale;
        if (!p.mesh.empty()) {
            out << ",\n      \"mesh\": { \"vertices\": [";
            // Corners are written flat, as x, y, x, y, in sheet coordinates.
            for (size_t i = 0; i < p.mesh.size(); ++i) {
                out << (i ? ", " : "") << number(p.mesh[i].x) << ", " << number(p.mesh[i].y);
            }
            out << "], \"triangles\": [";
            for (size_t i = 0; i < p.triangles.size(); ++i) out << (i ? ", " : "") << p.triangles[i];
            out << "] }";
        }
        if (p.opaque.w > 0) {
            out << ",\n      \"opaque\": [" << p.opaque.x << ", " << p.opaque.y << ", " << p.opaque.w << ", "
                << p.opaque.h << "]";
        }
        out << " }";
        first = false;
    }
    out << "\n  } }\n";
    return out.str();
}

// An image file as RGBA32; null, with the reason in `error`, when it cannot be read.
static SurfacePtr loadRgba(const std::string& path, std::string* error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        *error = "cannot read image " + path + ": " + IMG_GetError();
        return nullptr;
    }
    // RGBA32 means the bytes R, G, B, A in memory on any byte order. The code that looks for alpha
    // at byte 3 of a pixel relies on this conversion.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
    SDL_FreeSurface(loaded);
    if (!rgba) *error = "cannot convert image " + path + ": " + SDL_GetError();
    return rgba;
}

// The smallest rectangle holding every pixel that is not fully transparent; false when
// there is none.
static bool visibleBounds(SDL_Surface* rgba, SDL_Rect* box) {
    // Starts inside out, so the first visible pixel sets all four limits, and maxX still at -1
    // afterwards means there was none.
    int minX = rgba->w, minY = rgba->h, maxX = -1, maxY = -1;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are pitch bytes apart, which can be more than four times the width.
        const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return false;
    *box = SDL_Rect{minX, minY, maxX - minX + 1, maxY - minY + 1};
    return true;
}

// Repeats the outermost pixels of the frame at `r` of the sheet `e` pixels outwards.
static void extrudeFrame(SDL_Surface* sheet, const Placement& r, int e) {
    auto at = [sheet](int x, int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(sheet->pixels) + y * sheet->pitch) + x;
    };
    // The frame needs e pixels of sheet around it, as nothing here checks the edges. buildSheet
    // requires a padding of at least 2 * e, which also keeps the bands of neighbours apart.
    for (int y = r.y - e; y < r.y + r.h + e; ++y) {
        for (int x = r.x - e; x < r.x + r.w + e; ++x) {
            // The frame itself stays as it is. Outside, clamping finds the nearest edge pixel: for
            // x 10, width 5 and e 2, columns 8 and 9 repeat 10, and 15 and 16 repeat 14. Corners
            // repeat the corner pixel.
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) continue;
            *at(x, y) = *at(std::clamp(x, r.x, r.x + r.w - 1), std::clamp(y, r.y, r.y + r.h - 1));
        }
    }
}

// The placements whose names are (or are not) in `names`, as a result of their own.
static PackResult only(const PackResult& all, const std::set<std::string>& names, bool inNames) {
    // Copying the whole result keeps the sheet size, so both lists describe the same image.
    PackResult out = all;
    out.frames.clear();
    for (const Placement& p : all.frames) {
        if (bool(names.count(p.name)) == inNames) out.frames.push_back(p);
    }
    return out;
}

// The rectangles of a frame list by name, and its sheet's size; false with a message when
// the list cannot be read.
static bool readLayout(const std::string& path, PackResult* layout, std::string* error) {
    // Adds to `layout` rather than replacing it, so likeLayout can read the frame list and the
    // picture list into one.
    std::string text;
    rapidjson::Document doc;
    if (!readFile(path, text)) {
        *error = "cannot read " + path;
        return false;
    }
    doc.Parse(text.c_str(), text.size());
    // Serves only as a flag that the document parsed and is an object; HasMember may not be called
    // on anything else.
    const auto* frames = !doc.HasParseError() && doc.IsObject() ? &doc : nullptr;
    if (!frames || !doc.HasMember("size") || !doc["size"].IsArray() || doc["size"].Size() != 2 ||
        !doc["size"][0].IsInt() || !doc["size"][1].IsInt() || !doc.HasMember("frames") || !doc["frames"].IsObject()) {
        *error = path + " is not a frame list with a size and frames";
        return false;
    }
    layout->width = std::max(layout->width, doc["size"][0].GetInt());
    layout->height = std::max(layout->height, doc["size"][1].GetInt());
    for (auto it = doc["frames"].MemberBegin(); it != doc["frames"].MemberEnd(); ++it) {
        const auto& v = it->value;
        const rapidjson::Value* r = v.IsObject() && v.HasMember("rect") ? &v["rect"] : nullptr;
        bool ok = r && r->IsArray() && r->Size() == 4;
        // The loop condition tests ok first, so a missing or short rect is not indexed.
        for (rapidjson::SizeType i = 0; ok && i < 4; ++i) ok = (*r)[i].IsInt();
        if (!ok) {
            *error = path + ": frame \"" + it->name.GetString() + "\" has no rect of four integers";
            return false;
        }
        Placement& frame = layout->frames.emplace_back();
        frame.name = it->name.GetString();
        frame.x = (*r)[0].GetInt();
        frame.y = (*r)[1].GetInt();
        frame.w = (*r)[2].GetInt();
        frame.h = (*r)[3].GetInt();
        frame.scale = v.HasMember("scale") && v["scale"].IsInt() ? v["scale"].GetInt() : 1;
    }
    return true;
}

// The placements of a twin sheet: the first sheet's layout times the scale, for exactly the
// inputs it had. The box each input is cut at (in its own pixels) goes into `cuts`.
static bool likeLayout(const SheetOptions& options, const std::map<std::string, SurfacePtr>& images, PackResult* packed,
                       std::map<std::string, SDL_Rect>* cuts, std::string* error) {
    const int k = options.scale;
    if (k < 1) {
        *error = "--like needs a scale of 1 or more";
        return false;
    }
    PackResult layout;
    if (!readLayout(options.likeFrames, &layout, error)) return false;
    if (!options.likePictures.empty() && !readLayout(options.likePictures, &layout, error)) return false;
    // For the check in the other direction below: each listed frame needs an input, and each input
    // must be listed.
    std::set<std::string> listed;
    for (const Placement& p : layout.frames) {
        listed.insert(p.name);
        if (!images.count(p.name)) {
            *error = "frame \"" + p.name + "\" of " + options.likeFrames + " is not among the inputs";
            return false;
        }
        // Untrimmed frames are cut from their corner at the scaled size: 40 x 30 with scale 2
        // takes 80 x 60.
        SDL_Rect cut{0, 0, p.w * k, p.h * k};
        // The twin's input is still untrimmed here. Its own visible box could differ by a pixel
        // from the first sheet's, so the box is measured on the first density's file and scaled:
        // {3, 5, 40, 30} becomes {6, 10, 80, 60} for scale 2.
        if (options.trim.count(p.name)) {
            // The first sheet's box of visible pixels, in this density's pixels.
            const std::string first = (std::filesystem::path(options.likeFrameDir) / p.name).string();
            const SurfacePtr rgba = loadRgba(first, error);
            SDL_Rect box;
            if (!rgba || !visibleBounds(rgba.get(), &box)) {
                *error = "cannot find the visible box of " + first;
                return false;
            }
            // A different size means the file and the list do not belong together, and the scaled
            // box would cut the wrong part.
            if (box.w != p.w || box.h != p.h) {
                *error = first + " is trimmed to " + std::to_string(box.w) + "x" + std::to_string(box.h) +
                         ", but its frame is " + std::to_string(p.w) + "x" + std::to_string(p.h);
                return false;
            }
            cut = SDL_Rect{box.x * k, box.y * k, box.w * k, box.h * k};
        }
        (*cuts)[p.name] = cut;
        Placement& frame = packed->frames.emplace_back();
        frame.name = p.name;
        frame.x = p.x * k;
        frame.y = p.y * k;
        frame.w = p.w * k;
        frame.h = p.h * k;
        // Not multiplied: it relates the frame to its own sheet's density, and that ratio is the
        // same in the twin.
        frame.scale = p.scale;
    }
    for (const auto& entry : images) {
        if (!listed.count(entry.first)) {
            *error = "input \"" + entry.first + "\" is not a frame of " + options.likeFrames;
            return false;
        }
    }
    // Frames of the two lists were appended one after the other; this gives the same name order as
    // packRects.
    std::sort(packed->frames.begin(), packed->frames.end(),
              [](const Placement& a, const Placement& b) { return a.name < b.name; });
    packed->ok = true;
    packed->width = layout.width * k;
    packed->height = layout.height * k;
    return true;
}

// Checks and loads everything before the first file is written. Returns false with a message in
// `error` at the first problem.
bool buildSheet(const std::vector<std::string>& inputs, const SheetOptions& options, std::string* error) {
    const bool like = !options.likeFrames.empty();
    // Two neighbours each extend into the padding between them, so a padding of 4 allows an
    // extrusion of 2. Negative padding counts as 0.
    if (options.extrude < 0 || options.extrude * 2 > std::max(0, options.padding)) {
        *error = "extruding by " + std::to_string(options.extrude) + " needs a padding of at least twice that";
        return false;
    }
    if (!options.pictures.empty() && options.picturesPath.empty()) {
        *error = "pictures are given but no list of packed pictures to write";
        return false;
    }
    std::map<std::string, SurfacePtr> images;  // by frame name
    std::vector<PackItem> items;
    // Frames by the file's base name, pictures by their path from the picture root.
    std::vector<std::pair<std::string, std::string>> named;
    // The directory is dropped, so files of the same name from two directories collide and are
    // refused below.
    for (const std::string& path : inputs) named.emplace_back(std::filesystem::path(path).filename().string(), path);
    // Decides at the end which of the two lists a placement goes into.
    const std::set<std::string> pictureNames(options.pictures.begin(), options.pictures.end());
    for (const std::string& picture : options.pictures) {
        named.emplace_back(picture, (std::filesystem::path(options.pictureRoot) / picture).string());
    }
    for (const auto& [name, path] : named) {
        SurfacePtr rgba = loadRgba(path, error);
        if (!rgba) return false;
        if (images.count(name)) {
            *error = "two inputs give the frame name \"" + name + "\" (" + path + ")";
            return false;
        }
        // Twins are not trimmed here, because the boxes from likeLayout are in the coordinates of
        // the whole input.
        if (options.trim.count(name) && !like) {
            SDL_Rect box;
            if (!visibleBounds(rgba.get(), &box)) {
                *error = "frame \"" + name + "\" has no visible pixels to trim to (" + path + ")";
                return false;
            }
            SurfacePtr cut(SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_RGBA32));
            // Copies colour and alpha as they are; blending onto the clear surface would alter
            // partly transparent pixels.
            SDL_SetSurfaceBlendMode(rgba.get(), SDL_BLENDMODE_NONE);
            if (!cut || SDL_BlitSurface(rgba.get(), &box, cut.get(), nullptr) != 0) {
                *error = "cannot trim frame " + name + ": " + SDL_GetError();
                return false;
            }
            rgba = std::move(cut);
        }
        // Takes the size after trimming, and before the surface is moved into the map on the next
        // line.
        items.push_back({name, rgba->w, rgba->h});
        images.emplace(name, std::move(rgba));
    }
    // Catches a trim name that matches no input, which would otherwise have no effect.
    for (const std::string& name : options.trim) {
        if (!images.count(name)) {
            *error = "frame \"" + name + "\" is to be trimmed but is not among the inputs";
            return false;
        }
    }
    std::map<std::string, SDL_Rect> cuts;  // like: the box of each input that is copied
    PackResult packed;
    if (like) {
        if (!likeLayout(options, images, &packed, &cuts, error)) return false;
    } else {
        packed = packRects(items, options.padding, options.maxSize);
    }
    if (!packed.ok) {
        *error = packed.error;
        return false;
    }
    for (Placement& p : packed.frames) {
        // A twin keeps the scales that likeLayout took from the first sheet's list.
        if (auto s = options.frameScale.find(p.name); s != options.frameScale.end() && !like) p.scale = s->second;
    }
    // Twins go through this check too, although their scales come from the list.
    for (const auto& [name, scale] : options.frameScale) {
        if (!images.count(name) || scale < 1) {
            *error = "frame \"" + name + "\" is given a scale of " + std::to_string(scale) +
                     " but is not among the inputs, or the scale is below 1";
            return false;
        }
    }
    // The gaps of a twin are those of the first sheet times the scale, so the extruded band grows
    // with them.
    const int extrude = like ? options.extrude * options.scale : options.extrude;
    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, packed.width, packed.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!sheet) {
        *error = std::string("cannot create the sheet surface: ") + SDL_GetError();
        return false;
    }
    // Gaps, and places that an input does not fill, stay fully transparent.
    SDL_FillRect(sheet.get(), nullptr, 0);
    for (const Placement& p : packed.frames) {
        // at() finds each name: packRects got its items from these images, and likeLayout has
        // checked its frames against them.
        SDL_Surface* src = images.at(p.name).get();
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        SDL_Rect dst{p.x, p.y, p.w, p.h};
        // A twin's input may be a pixel larger or smaller than its place: cut, or left clear.
        SDL_Rect cut = like ? cuts.at(p.name) : SDL_Rect{0, 0, p.w, p.h};
        cut.w = std::min(cut.w, p.w);
        cut.h = std::min(cut.h, p.h);
        SDL_Rect into = dst;
        // Keeps the copy inside the frame's place. The clip is lifted right after, since it would
        // also confine the next frame. SDL_BlitSurface may change dst, so the clip has a rectangle
        // of its own.
        SDL_SetClipRect(sheet.get(), &into);
        const bool copied = SDL_BlitSurface(src, &cut, sheet.get(), &dst) == 0;
        SDL_SetClipRect(sheet.get(), nullptr);
        if (!copied) {
            *error = "cannot copy frame " + p.name + ": " + SDL_GetError();
            return false;
        }
        // Works from the pixels on the sheet, so it must follow the copy.
        if (extrude > 0) extrudeFrame(sheet.get(), p, extrude);
    }
    if (options.meshes) {
        for (Placement& p : packed.frames) {
            // From the pixels as packed (a twin's input may have been cut or widened).
            const unsigned char* at =
                static_cast<const unsigned char*>(sheet->pixels) + size_t(p.y) * size_t(sheet->pitch) + size_t(p.x) * 4;
            const Outline outline = frameOutline(at, p.w, p.h, sheet->pitch);
            // The outline is relative to the frame and the list uses sheet coordinates, hence the
            // shift: a corner at 3 in a frame at x 100 becomes 103.
            for (const OutlinePoint& q : outline.points) p.mesh.push_back({q.x + p.x, q.y + p.y});
            p.triangles = outline.triangles;
            p.opaque = opaqueRect(at, p.w, p.h, sheet->pitch);
            // A width of 0 means there is no opaque rectangle. It stays unshifted and
            // frameListJson leaves it out.
            if (p.opaque.w > 0) {
                p.opaque.x += p.x;
                p.opaque.y += p.y;
            }
        }
    }
    // The image is saved under a temporary name first, so a failure here leaves the earlier lists
    // and image alone.
    std::string tmpImage = options.imagePath + ".tmp";
    if (IMG_SavePNG(sheet.get(), tmpImage.c_str()) != 0) {
        *error = "cannot write " + tmpImage + ": " + IMG_GetError();
        return false;
    }
    std::string imageName = std::filesystem::path(options.imagePath).filename().string();
    if (!writeFileAtomically(options.framesPath, frameListJson(imageName, only(packed, pictureNames, false)), error)) {
        return false;
    }
    // Written whenever a path is given, even without pictures; the list then has no frames.
    if (!options.picturesPath.empty() &&
        !writeFileAtomically(options.picturesPath, frameListJson(imageName, only(packed, pictureNames, true)), error)) {
        return false;
    }
    std::error_code ec;
    // The image gets its real name last, once the lists have been written, so a new image does not
    // appear when a list has failed.
    std::filesystem::rename(tmpImage, options.imagePath, ec);
    if (ec) {
        *error = "cannot rename " + tmpImage + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace fruittools
