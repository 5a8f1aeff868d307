// sheet_pack: packs PNG frames into one sprite sheet and its frame list.
//   sheet_pack --image OUT.png --frames OUT.plist [--padding N] [--max-size N]
//              [--extrude N] [--meshes] [--trim FRAME]...
//              [--pictures OUT.plist --picture-root DIR [--picture NAME]...]
//              [--like FRAMES.plist [--like-pictures PICTURES.plist] [--like-frame-dir DIR] --scale N]
//              [--frame-scale FRAME N]...
//              IN.png...
// Each frame is named after its file ("Fruit_Qpg.png"); the frame list names the sheet
// image by its base name. A frame named by --trim is cut to its visible pixels first.
// Pictures (DIR/NAME) go into the sheet too and into the list of packed pictures under
// their NAME, a path from the asset root. --like makes another density's twin of a sheet
// packed before: the same places and sizes, times the scale (sheet_packer.h). --meshes
// gives frames with wide transparent borders a tight mesh in the frame list, and frames
// with a large opaque middle their opaque rectangle, from the pixels of this sheet's own
// inputs. --frame-scale marks a frame drawn at N times the
// sheet's density.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sheet_packer.h"

int main(int argc, char** argv) {
    fruittools::SheetOptions options;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* flag) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sheet_pack: %s needs a value\n", flag);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--image") {
            options.imagePath = value("--image");
        } else if (arg == "--frames") {
            options.framesPath = value("--frames");
        } else if (arg == "--padding") {
            options.padding = std::atoi(value("--padding").c_str());
        } else if (arg == "--trim") {
            options.trim.insert(value("--trim"));
        } else if (arg == "--meshes") {
            options.meshes = true;
        } else if (arg == "--extrude") {
            options.extrude = std::atoi(value("--extrude").c_str());
        } else if (arg == "--pictures") {
            options.picturesPath = value("--pictures");
        } else if (arg == "--picture-root") {
            options.pictureRoot = value("--picture-root");
        } else if (arg == "--picture") {
            options.pictures.push_back(value("--picture"));
        } else if (arg == "--like") {
            options.likeFrames = value("--like");
        } else if (arg == "--like-pictures") {
            options.likePictures = value("--like-pictures");
        } else if (arg == "--like-frame-dir") {
            options.likeFrameDir = value("--like-frame-dir");
        } else if (arg == "--frame-scale") {
            const std::string frame = value("--frame-scale");
            options.frameScale[frame] = std::atoi(value("--frame-scale").c_str());
        } else if (arg == "--scale") {
            options.scale = std::atoi(value("--scale").c_str());
        } else if (arg == "--max-size") {
            options.maxSize = std::atoi(value("--max-size").c_str());
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "sheet_pack: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            inputs.push_back(arg);
        }
    }
    if (options.imagePath.empty() || options.framesPath.empty() || (inputs.empty() && options.pictures.empty())) {
        std::fprintf(stderr,
                     "usage: sheet_pack --image OUT.png --frames OUT.plist [--padding N] [--max-size N] "
                     "[--extrude N] [--meshes] [--trim FRAME]... [--pictures OUT.plist --picture-root DIR "
                     "[--picture NAME]...] [--like FRAMES.plist [--like-pictures PICTURES.plist] "
                     "[--like-frame-dir DIR] --scale N] IN.png...\n");
        return 2;
    }
    IMG_Init(IMG_INIT_PNG);
    std::string error;
    bool ok = fruittools::buildSheet(inputs, options, &error);
    IMG_Quit();
    SDL_Quit();
    if (!ok) {
        std::fprintf(stderr, "sheet_pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
