// contact_sheet: tiles screenshots into one labelled picture, to look at a whole run at once.
//   contact_sheet OUT.png --font FILE.ttf [--title TEXT] [--columns N] [--tile-width W]
//                 PICTURE LABEL [PICTURE LABEL]...
// Each picture is scaled (linearly) to the tile width, its label written under it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contact_sheet.h"

namespace {

// The screenshots and the sheet share this one format. SDL_SoftStretchLinear needs source and
// target to match and to have 32 bits per pixel.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

// Gives exit code 2 for a wrong command line, apart from the 1 that main returns when the work
// itself fails.
int usage() {
    std::fprintf(stderr,
                 "usage: contact_sheet OUT.png --font FILE.ttf [--title TEXT] [--columns 1..64] "
                 "[--tile-width 16..4096] PICTURE LABEL [PICTURE LABEL]...\n");
    return 2;
}

// Writes `text` centred in the box, in the colour given; false when the font cannot draw it.
bool writeText(SDL_Surface* sheet, TTF_Font* font, const std::string& text, SDL_Rect box, SDL_Color colour) {
    // SDL_ttf may refuse text of zero width, so an empty title or label counts as drawn instead of
    // failing the sheet.
    if (text.empty()) return true;
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    if (!line) return false;
    // A label wider than its tile is cut at the tile's right edge rather than run into the next.
    SDL_Rect from{0, 0, std::min(line->w, box.w), line->h};
    // Centring uses the cut width: a line of 120 in a box of 200 starts 40 in, while one of 300 is
    // cut to 200 and starts at the box's left edge.
    SDL_Rect at{box.x + (box.w - from.w) / 2, box.y + (box.h - line->h) / 2, from.w, from.h};
    const bool ok = SDL_BlitSurface(line, &from, sheet, &at) == 0;
    SDL_FreeSurface(line);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, fontFile, title;
    fruittools::SheetGeometry g;
    std::vector<std::string> pictures, labels;
    std::vector<std::string> loose;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails the i + 1 test here and in the branches
        // below, then reaches the "--" branch and ends in the usage text.
        if (arg == "--font" && i + 1 < argc) {
            fontFile = argv[++i];
        } else if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (arg == "--columns" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, which the range check after the loop turns
            // away; the tile width relies on the same check.
            g.columns = std::atoi(argv[++i]);
        } else if (arg == "--tile-width" && i + 1 < argc) {
            g.tileWidth = std::atoi(argv[++i]);
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            loose.push_back(arg);
        }
    }
    // The loose arguments are the output and then pairs, so their count is odd and at least 3: 5
    // means two pictures, 4 means a label is missing.
    if (loose.size() < 3 || loose.size() % 2 == 0 || fontFile.empty() || g.columns < 1 || g.columns > 64 ||
        g.tileWidth < 16 || g.tileWidth > 4096) {
        return usage();
    }
    out = loose[0];
    for (size_t i = 1; i < loose.size(); i += 2) {
        pictures.push_back(loose[i]);
        labels.push_back(loose[i + 1]);
    }

    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    TTF_Init();
    // Stays 1 until the finished sheet has its final name, so every earlier failure ends in exit
    // code 1.
    int rc = 1;
    TTF_Font* font = TTF_OpenFont(fontFile.c_str(), 15);
    TTF_Font* titleFont = TTF_OpenFont(fontFile.c_str(), 20);
    std::vector<SDL_Surface*> shots;
    std::vector<std::pair<int, int>> sizes;
    SDL_Surface* sheet = nullptr;
    // Lies in the same folder as the output, so the rename stays within one file system.
    const std::string tmp = out + ".tmp";
    // From here on a failure only clears this flag. The later stages are then skipped and control
    // still reaches the clean-up at the end.
    bool ok = font && titleFont;
    if (!ok) std::fprintf(stderr, "contact_sheet: cannot open the font %s: %s\n", fontFile.c_str(), TTF_GetError());
    for (size_t i = 0; ok && i < pictures.size(); ++i) {
        SDL_Surface* loaded = IMG_Load(pictures[i].c_str());
        SDL_Surface* shot = loaded ? SDL_ConvertSurfaceFormat(loaded, kFormat, 0) : nullptr;
        // Only the converted copy is kept. Freeing null does nothing in SDL, so a failed load
        // needs no case of its own.
        SDL_FreeSurface(loaded);
        if (!shot) {
            std::fprintf(stderr, "contact_sheet: cannot read %s: %s\n", pictures[i].c_str(), IMG_GetError());
            ok = false;
            break;
        }
        shots.push_back(shot);
        // Kept in step with shots: tile i of the layout, picture i and label i belong together.
        sizes.emplace_back(shot->w, shot->h);
    }
    fruittools::SheetLayout layout;
    if (ok) {
        layout = fruittools::layoutSheet(sizes, g);
        if (!layout.error.empty()) {
            std::fprintf(stderr, "contact_sheet: %s\n", layout.error.c_str());
            ok = false;
        }
    }
    if (ok && !(sheet = SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, kFormat))) {
        std::fprintf(stderr, "contact_sheet: %s\n", SDL_GetError());
        ok = false;
    }
    if (ok) {
        SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 40, 40, 44));
        const SDL_Color white{240, 240, 240, 255};
        // The title's box leaves one gap free at each side and starts at the very top of the
        // sheet.
        ok = writeText(sheet, titleFont, title, {g.gap, 0, layout.width - 2 * g.gap, g.titleHeight + g.gap}, white);
        for (size_t i = 0; ok && i < shots.size(); ++i) {
            const fruittools::SheetTile& t = layout.tiles[i];
            SDL_Rect at{t.x, t.y, t.w, t.h};
            // Same size: copied as it is, so a sheet at full size shows the frame's own pixels.
            ok = (t.w == shots[i]->w && t.h == shots[i]->h ? SDL_BlitSurface(shots[i], nullptr, sheet, &at)
                                                           : SDL_SoftStretchLinear(shots[i], nullptr, sheet, &at)) == 0;
            // The label's box is as wide as its tile. It is drawn only if the picture was, so the
            // SDL error printed below belongs to the first step that failed.
            ok = ok && writeText(sheet, font, labels[i], {t.x, t.labelY, t.w, g.labelHeight}, white);
        }
        if (!ok) std::fprintf(stderr, "contact_sheet: %s\n", SDL_GetError());
    }
    if (ok) {
        // The output name is touched only by the rename, so a failed save leaves an earlier sheet
        // there as it was.
        if (IMG_SavePNG(sheet, tmp.c_str()) != 0) {
            std::fprintf(stderr, "contact_sheet: cannot write %s: %s\n", tmp.c_str(), IMG_GetError());
        } else {
            std::error_code ec;
            // With an error code given, a failed rename is reported here instead of thrown, and
            // the clean-up still runs.
            std::filesystem::rename(tmp, out, ec);
            if (ec) {
                std::fprintf(stderr, "contact_sheet: cannot rename %s: %s\n", tmp.c_str(), ec.message().c_str());
            } else {
                rc = 0;
            }
        }
    }
    // Every path past the argument check ends here, with whatever was loaded so far. Fonts must be
    // closed before TTF_Quit, and the surfaces go before SDL_Quit.
    for (SDL_Surface* s : shots) SDL_FreeSurface(s);
    SDL_FreeSurface(sheet);
    if (font) TTF_CloseFont(font);
    if (titleFont) TTF_CloseFont(titleFont);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return rc;
}
