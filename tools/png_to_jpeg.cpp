// png_to_jpeg: converts a picture to a baseline JPEG for the backgrounds.
//   png_to_jpeg IN.png OUT.jpg [--quality N]     (N 1..100, default 90)
// Transparent pixels are laid over black: a background should have none, and black makes
// a mistake visible instead of hiding it.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string in, out;
    int quality = 90;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--quality" && i + 1 < argc) {
            quality = std::atoi(argv[++i]);
        } else if (in.empty()) {
            in = arg;
        } else if (out.empty()) {
            out = arg;
        } else {
            in.clear();
            break;
        }
    }
    if (in.empty() || out.empty() || quality < 1 || quality > 100) {
        std::fprintf(stderr, "usage: png_to_jpeg IN.png OUT.jpg [--quality 1..100]\n");
        return 2;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int rc = 1;
    SDL_Surface* src = IMG_Load(in.c_str());
    SDL_Surface* rgb = nullptr;
    std::string tmp = out + ".tmp";
    if (!src) {
        std::fprintf(stderr, "png_to_jpeg: cannot read %s: %s\n", in.c_str(), IMG_GetError());
    } else if (!(rgb = SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 24, SDL_PIXELFORMAT_RGB24))) {
        std::fprintf(stderr, "png_to_jpeg: %s\n", SDL_GetError());
    } else {
        SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 0, 0, 0));
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        if (SDL_BlitSurface(src, nullptr, rgb, nullptr) != 0) {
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
