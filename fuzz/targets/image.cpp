// Pictures through the texture loader: the bytes are written as a file named ".png" and as
// one named ".jpg" and each is loaded by name as the game loads a picture (the PNG at once,
// the JPEG on the loader's worker thread), made into a texture and forgotten again; then
// both again from their headers alone, as the level report loads them (pixels off).
#include <string>

#include "engine/texture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::stage();
    static const std::string dir = [] {
        std::string d = fuzz::scratchFolder("fruit-fuzz-image", {"fuzz.png", "fuzz.jpg"});
        eng::FileSystem::get().setAssetRoot(d);
        return d;
    }();
    eng::TextureCache& cache = eng::TextureCache::get();
    fuzz::writeFile(dir + "/fuzz.png", data, size);
    fuzz::writeFile(dir + "/fuzz.jpg", data, size);
    for (bool pixels : {true, false}) {
        cache.setPixelsEnabled(pixels);
        cache.load("fuzz.png");
        cache.loadAsync("fuzz.jpg", [](eng::Texture*) {});
        cache.waitForDecodes();
        cache.runCompletions();
        cache.clear();
    }
    cache.setPixelsEnabled(true);
    return 0;
}
