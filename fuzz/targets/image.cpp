// Pictures through the texture loader: the bytes are written as a file named ".png" and as
// one named ".jpg" and each is loaded by name as the game loads a picture (the PNG at once,
// the JPEG on the loader's worker thread), made into a texture and forgotten again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/texture.h"
#include "fuzz_support.h"

namespace {

std::string scratchFolder() {
    std::string base =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string dir = base + "/fruit-fuzz-image-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    static std::string removeAtExit;
    removeAtExit = dir;
    std::atexit([] {
        for (const char* name : {"/fuzz.png", "/fuzz.jpg"}) std::remove((removeAtExit + name).c_str());
        rmdir(removeAtExit.c_str());
    });
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::stage();
    static const std::string dir = [] {
        std::string d = scratchFolder();
        eng::FileSystem::get().setAssetRoot(d);
        return d;
    }();
    eng::TextureCache& cache = eng::TextureCache::get();
    writeFile(dir + "/fuzz.png", data, size);
    writeFile(dir + "/fuzz.jpg", data, size);
    cache.load("fuzz.png");
    cache.loadAsync("fuzz.jpg", [](eng::Texture*) {});
    cache.waitForDecodes();
    cache.runCompletions();
    cache.clear();
    return 0;
}
