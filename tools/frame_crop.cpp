// frame_crop: copies frames out of a packed sprite sheet into PNG files of their own, so
// that the interface pictures can show exactly the fruit the game throws.
//   frame_crop FRAMES.plist OUT_DIR FRAME_NAME...
// Each frame lands in OUT_DIR under its own name ("Fruit_Qpg.png"). The frame list is the
// project's "fruit-frames" JSON (docs/formats.md); its "image" is found beside it.
#include <SDL.h>
#include <SDL_image.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"

namespace fs = std::filesystem;

namespace {

bool cropOne(SDL_Surface* sheet, const rapidjson::Value& frames, const std::string& name, const fs::path& outDir) {
    auto it = frames.FindMember(name.c_str());
    if (it == frames.MemberEnd() || !it->value.IsObject() || !it->value.HasMember("rect") ||
        !it->value["rect"].IsArray() || it->value["rect"].Size() != 4) {
        std::fprintf(stderr, "frame_crop: the frame list has no frame \"%s\" with a rect\n", name.c_str());
        return false;
    }
    const auto& r = it->value["rect"];
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
        if (!r[i].IsInt()) {
            std::fprintf(stderr, "frame_crop: the rect of \"%s\" is not four integers\n", name.c_str());
            return false;
        }
    }
    SDL_Rect src{r[0].GetInt(), r[1].GetInt(), r[2].GetInt(), r[3].GetInt()};
    if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > sheet->w || src.y + src.h > sheet->h) {
        std::fprintf(stderr, "frame_crop: the rect of \"%s\" lies outside the %dx%d sheet\n", name.c_str(), sheet->w,
                     sheet->h);
        return false;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) {
        std::fprintf(stderr, "frame_crop: %s\n", SDL_GetError());
        return false;
    }
    // A plain copy: the frame keeps its own alpha instead of being blended onto nothing.
    SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
    bool ok = SDL_BlitSurface(sheet, &src, out, nullptr) == 0;
    fs::path target = outDir / name;
    fs::path tmp = target;
    tmp += ".tmp";
    if (ok) ok = IMG_SavePNG(out, tmp.string().c_str()) == 0;
    if (ok) {
        std::error_code ec;
        fs::rename(tmp, target, ec);
        ok = !ec;
    }
    if (!ok) std::fprintf(stderr, "frame_crop: cannot write %s\n", target.string().c_str());
    SDL_FreeSurface(out);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: frame_crop FRAMES.plist OUT_DIR FRAME_NAME...\n");
        return 2;
    }
    fs::path listPath = argv[1];
    fs::path outDir = argv[2];
    std::string text;
    if (!readFile(listPath, text)) {
        std::fprintf(stderr, "frame_crop: cannot read %s\n", listPath.string().c_str());
        return 1;
    }
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("image") || !doc["image"].IsString() ||
        !doc.HasMember("frames") || !doc["frames"].IsObject()) {
        std::fprintf(stderr, "frame_crop: %s is not a frame list (needs \"image\" and \"frames\")\n",
                     listPath.string().c_str());
        return 1;
    }
    fs::path sheetPath = listPath.parent_path() / doc["image"].GetString();
    IMG_Init(IMG_INIT_PNG);
    SDL_Surface* sheet = IMG_Load(sheetPath.string().c_str());
    if (!sheet) {
        std::fprintf(stderr, "frame_crop: cannot read %s: %s\n", sheetPath.string().c_str(), IMG_GetError());
        IMG_Quit();
        return 1;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    int rc = 0;
    for (int i = 3; i < argc; ++i) {
        if (!cropOne(sheet, doc["frames"], argv[i], outDir)) rc = 1;
    }
    SDL_FreeSurface(sheet);
    IMG_Quit();
    return rc;
}
