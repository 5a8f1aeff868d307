#pragma once
// A headless stage whose asset root is the engine's media fixtures, with the media caches
// emptied around every test so that no test sees another's textures, frames or sounds.
#include <string>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/sprite_frames.h"
#include "engine/texture.h"
#include "support/stage.h"

namespace testing_support {

inline std::string mediaFixtures() { return std::string(FRUIT_TEST_FIXTURES) + "/engine"; }

inline void clearMediaCaches() {
    // Completions left by a test must not run into the next one.
    eng::TextureCache::get().finishAll();
    eng::TextureCache::get().setPixelsEnabled(true);
    eng::TextureCache::get().setPreloadEnabled(true);
    eng::SpriteFrameCache::get().clear();
    eng::TextureCache::get().clear();
    eng::Audio::get().setRecording(false);
    eng::Audio::get().clearRecords();
}

class MediaStage : public Stage {
public:
    MediaStage() {
        clearMediaCaches();
        eng::FileSystem::get().reset();
        eng::FileSystem::get().setAssetRoot(mediaFixtures());
    }
    ~MediaStage() {
        clearMediaCaches();
        eng::FileSystem::get().reset();
    }
};

}  // namespace testing_support
