#pragma once
// What every fuzz target shares: SDL's dummy drivers, a silent log, and on first use a
// headless director running an empty scene (so that the readers can make textures and nodes
// as the game does), with the built asset root as the search root, so that names in the
// seed inputs find the game's real pictures through the game's search folders.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace fuzz {

struct Stage {
    std::unique_ptr<eng::HeadlessDriver> driver;
    eng::Scene* scene = nullptr;  // owned by the director
    void step() { driver->step(1.f / 60.f); }
};

inline void quiet() {
    static const bool done = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        eng::log::setQuiet(true);
        return true;
    }();
    (void)done;
}

// The asset root: $FRUIT_FUZZ_ASSETS, else the one the fuzz build was configured with.
inline std::string assetRoot() {
    const char* env = std::getenv("FRUIT_FUZZ_ASSETS");
    return env && *env ? env : FRUIT_FUZZ_ASSETS;
}

inline Stage& stage() {
    static Stage* s = [] {
        quiet();
        auto* st = new Stage();
        // The search folders as the launch installs them.
        eng::FileSystem& files = eng::FileSystem::get();
        files.setAssetRoot(assetRoot());
        files.setSearchPaths(std::vector<std::string>(std::begin(app::kSearchFolders), std::end(app::kSearchFolders)));
        files.addSearchPath("res");
        eng::Director::get().reset();
        st->driver = std::make_unique<eng::HeadlessDriver>();
        st->scene = eng::Scene::create();
        eng::Director::get().runScene(st->scene);
        return st;
    }();
    return *s;
}

// A private folder for the files a target writes, in memory when /dev/shm is there;
// `names` (files in it) and the folder are removed at exit.
inline std::string scratchFolder(const char* prefix, std::vector<std::string> names) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string dir = base + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    static std::string removeAtExit;
    static std::vector<std::string> files;
    removeAtExit = dir;
    files = std::move(names);
    std::atexit([] {
        for (const std::string& name : files) std::remove((removeAtExit + "/" + name).c_str());
        rmdir(removeAtExit.c_str());
    });
    return dir;
}

// Writes the input whole as a file.
inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
