// Frame lists of the sprite sheets ("fruits.plist" and the others): registered against a
// real sheet as the loading scene does, then forgotten.
#include "engine/sprite_frames.h"
#include "engine/texture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::stage();
    static eng::Texture* sheet = eng::TextureCache::get().load("fruits.png");
    eng::SpriteFrameCache::get().addFramesFromText(fuzz::text(data, size), "fuzz.plist", sheet);
    eng::SpriteFrameCache::get().clear();
    return 0;
}
