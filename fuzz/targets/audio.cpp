// Sounds through the audio loading: the bytes are written as a file and played as an
// effect, as the game plays one (decoded whole on the game thread, through the mixer's
// own detection of the format), then forgotten. Whatever the bytes, nothing crashes and no
// effect is kept past its bound (Audio::effectByteBound).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    static const std::string dir = [] {
        std::string d = fuzz::scratchFolder("fruit-fuzz-audio", {"fuzz.ogg"});
        eng::FileSystem::get().setAssetRoot(d);
        return d;
    }();
    eng::Audio& audio = eng::Audio::get();
    fuzz::writeFile(dir + "/fuzz.ogg", data, size);
    audio.playEffect("fuzz.ogg");
    if (audio.effectBytes("fuzz.ogg") > eng::Audio::effectByteBound()) {
        std::fprintf(stderr, "an effect decoded to %zu bytes, past the bound of %zu\n", audio.effectBytes("fuzz.ogg"),
                     eng::Audio::effectByteBound());
        std::abort();
    }
    audio.clearEffects();
    return 0;
}
