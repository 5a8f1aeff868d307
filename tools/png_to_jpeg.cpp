// png_to_jpeg: converts a picture to a baseline JPEG for the backgrounds.
//   png_to_jpeg IN.png OUT.jpg [--quality N] [--mirror-margin M]
// N 1..100, default 90. M adds M columns at each side, the picture's edge mirrored: a
// background that the game moves sideways (the bomb's shake) shows its own art there.
// Transparent pixels are laid over black: a background should have none, and black makes
// a mistake visible instead of hiding it.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string in, out;
    int quality = 90;
    int margin = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--quality" && i + 1 < argc) {
            quality = std::atoi(argv[++i]);
        } else if (arg == "--mirror-margin" && i + 1 < argc) {
            margin = std::atoi(argv[++i]);
        } else if (in.empty()) {
            in = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            in.clear();
            break;
        }
    }
    if (in.empty() || out.empty() || quality < 1 || quality > 100 || margin < 0 || margin > 1024) {
        std::fprintf(stderr, "usage: png_to_jpeg IN.png OUT.jpg [--quality 1..100] [--mirror-margin 0..1024]\n");
        return 2;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int rc = 1;
    SDL_Surface* src = IMG_Load(in.c_str());
    SDL_Surface* rgb = nullptr;
    std::string tmp = out + ".tmp";
    if (!src) {
        std::fprintf(stderr, "png_to_jpeg: cannot read %s: %s\n", in.c_str(), IMG_GetError());
    } else if (margin > src->w) {
        std::fprintf(stderr, "png_to_jpeg: a margin of %d is wider than the picture\n", margin);
    } else if (!(rgb = SDL_CreateRGBSurfaceWithFormat(0, src->w + 2 * margin, src->h, 24, SDL_PIXELFORMAT_RGB24))) {
        std::fprintf(stderr, "png_to_jpeg: %s\n", SDL_GetError());
    } else {
        SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 0, 0, 0));
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_Rect at{margin, 0, src->w, src->h};
        const bool blitted = SDL_BlitSurface(src, nullptr, rgb, &at) == 0;
        // The margins mirror the picture's outer columns, so they continue its art.
        for (int y = 0; blitted && y < rgb->h; ++y) {
            auto* row = static_cast<Uint8*>(rgb->pixels) + size_t(y) * size_t(rgb->pitch);
            for (int k = 0; k < margin; ++k) {
                std::copy_n(row + 3 * (margin + k), 3, row + 3 * (margin - 1 - k));
                std::copy_n(row + 3 * (margin + src->w - 1 - k), 3, row + 3 * (margin + src->w + k));
            }
        }
        if (!blitted) {
            std::fprintf(stderr, "png_to_jpeg: %s\n", SDL_GetError());
        } else if (IMG_SaveJPG(rgb, tmp.c_str(), quality) != 0) {
            std::fprintf(stderr, "png_to_jpeg: cannot write %s: %s\n", tmp.c_str(), IMG_GetError());
        } else {
            std::error_code ec;
            std::filesystem::rename(tmp, out, ec);
            if (ec)
                std::fprintf(stderr, "png_to_jpeg: cannot rename %s: %s\n", tmp.c_str(), ec.message().c_str());
            else
                rc = 0;
        }
    }
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(src);
    IMG_Quit();
    SDL_Quit();
    return rc;
}
