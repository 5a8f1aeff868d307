#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "engine/files.h"
#include "engine/log.h"

namespace eng {
namespace {
constexpr size_t kMaxRecords = 4096;
constexpr int kChannels = 32;
// How many instances of one effect (one file, at any pitch) may sound at once: a further
// start stops the oldest of them. A fruit rush starts fifteen slices in a quarter of a
// second; summed, their peaks would clip.
constexpr int kMaxInstances = 2;
// The mixer adds its channels with clamping, so a sum that passes full scale is clipped
// before anything can turn it down. Every channel and the music are therefore mixed at a
// quarter of their volume, and the mixed buffer is brought back up by the same factor
// through a limiter: what stays under full scale comes out as before (less its two lowest
// bits), a louder sum is turned down at once and let back up over kRelease seconds.
constexpr int kHeadroom = 4;
constexpr double kRelease = 0.1;
constexpr double kCeiling = 32000.0;  // -0.2 dBFS
// A gain at least this close to 1 scales samples exactly as 1 does (see limit()).
constexpr double kUnity = 1.0 - 1e-6;

// ALSA writes its own complaints to stderr while SDL probes it: nine lines on a machine
// without a sound card. While the device opens they are dropped (the outcome is logged once
// by Audio::open); afterwards ALSA's own handler is back. libasound is the one SDL loads.
class QuietAlsa {
public:
    QuietAlsa() { set(&ignore); }
    ~QuietAlsa() { set(nullptr); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}
    static void set(Handler h) {
        static void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept: SDL loads the same
        static auto setHandler =
            lib ? reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler")) : nullptr;
        if (setHandler) setHandler(h);  // null restores ALSA's own
    }
};

bool openMixer() {
    QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// A copy of a 16-bit chunk played `pitch` times faster (linear interpolation).
Mix_Chunk* resampled(const Mix_Chunk* src, float pitch) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels) || format != AUDIO_S16SYS || channels <= 0) return nullptr;
    const size_t frameBytes = sizeof(int16_t) * size_t(channels);
    const size_t frames = src->alen / frameBytes;
    const size_t outFrames = size_t(double(frames) / pitch);
    if (frames < 2 || outFrames < 1) return nullptr;
    auto* out = static_cast<int16_t*>(SDL_malloc(outFrames * frameBytes));
    if (!out) return nullptr;
    const auto* in = reinterpret_cast<const int16_t*>(src->abuf);
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = double(i) * pitch;
        size_t a = std::min(size_t(pos), frames - 1), b = std::min(a + 1, frames - 1);
        double f = pos - double(a);
        for (int c = 0; c < channels; ++c) {
            double v = in[a * size_t(channels) + size_t(c)] * (1.0 - f) + in[b * size_t(channels) + size_t(c)] * f;
            out[i * size_t(channels) + size_t(c)] = int16_t(std::lround(v));
        }
    }
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), Uint32(outFrames * frameBytes));
    if (!chunk) {
        SDL_free(out);
        return nullptr;
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the samples with it
    return chunk;
}

// While an effect decodes on this thread, SDL's allocations draw on this budget of bytes,
// and fail once it is spent. The mixer decodes a whole compressed file into memory (through
// a conversion stream of small packets, then one buffer), so the budget stops a small file
// that decodes huge (minutes of silence) early, before it takes the memory or the time.
thread_local bool tBudgeted = false;
thread_local size_t tBudget = 0;
SDL_malloc_func gMalloc = nullptr;
SDL_calloc_func gCalloc = nullptr;
SDL_realloc_func gRealloc = nullptr;

bool draw(size_t n) {
    if (!tBudgeted) return true;
    if (n > tBudget) {
        tBudget = 0;
        return false;
    }
    tBudget -= n;
    return true;
}
void* SDLCALL budgetMalloc(size_t n) { return draw(n) ? gMalloc(n) : nullptr; }
void* SDLCALL budgetCalloc(size_t count, size_t n) {
    return (!n || count <= SIZE_MAX / n) && draw(count * n) ? gCalloc(count, n) : nullptr;
}
void* SDLCALL budgetRealloc(void* p, size_t n) { return draw(n) ? gRealloc(p, n) : nullptr; }

// SDL's allocator with the budget in front: the same functions underneath, so memory SDL
// allocated before keeps being freed by the same free.
void capSdlAllocations() {
    if (gMalloc) return;
    SDL_free_func freeFunc = nullptr;
    SDL_GetMemoryFunctions(&gMalloc, &gCalloc, &gRealloc, &freeFunc);
    SDL_SetMemoryFunctions(budgetMalloc, budgetCalloc, budgetRealloc, freeFunc);
}

}  // namespace

size_t Audio::effectByteBound() {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) freq = 44100, channels = 2, format = AUDIO_S16SYS;
    return size_t(kEffectMaxSeconds * freq) * size_t(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
}

struct Audio::Impl {
    bool tried = false;
    bool opened = false;
    bool silent = false;
    bool forcedSilent = false;                                  // the driver hint was overridden to the silent driver
    std::map<std::string, Mix_Chunk*> chunks;                   // by resolved path
    std::map<std::string, uint64_t> failed;                     // files that did not decode, by layer generation
    std::map<std::pair<std::string, int>, Mix_Chunk*> pitched;  // by path and pitch in 1/100
    Mix_Music* music = nullptr;
    // What each channel was last started with, and when (a count of starts).
    struct Voice {
        std::string path;
        unsigned long long started = 0;
    };
    Voice voices[kChannels];
    unsigned long long starts = 0;
    // The limiter's gain (1: untouched) and its release per frame; the mixer thread's only.
    double limiterGain = 1.0, releaseStep = 0.0;
    std::atomic<long long> clampedSamples{0}, limitedFrames{0};
    std::atomic<int> loudest{0};

    // Mix_EffectFunc_t on the whole mix (16-bit, interleaved).
    static void limit(int, void* stream, int len, void* self) {
        auto* impl = static_cast<Impl*>(self);
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (!Mix_QuerySpec(&freq, &format, &channels) || format != AUDIO_S16SYS || channels <= 0) return;
        auto* s = static_cast<int16_t*>(stream);
        const size_t frames = size_t(len) / (sizeof(int16_t) * size_t(channels));
        double g = impl->limiterGain;
        for (size_t f = 0; f < frames; ++f) {
            int16_t* frame = s + f * size_t(channels);
            int peak = 0;
            for (int c = 0; c < channels; ++c) peak = std::max(peak, std::abs(int(frame[c])));
            // A sample on the rail is a sum the mixer clamped.
            if (peak >= 32767) impl->clampedSamples.fetch_add(1, std::memory_order_relaxed);
            g += (1.0 - g) * impl->releaseStep;
            const double loud = double(peak) * kHeadroom;
            if (loud * g > kCeiling) {
                g = kCeiling / loud;
                impl->limitedFrames.fetch_add(1, std::memory_order_relaxed);
            }
            if (peak > impl->loudest.load(std::memory_order_relaxed))
                impl->loudest.store(peak, std::memory_order_relaxed);
            if (g >= kUnity) {
                // Rounding x * kHeadroom * g would give x * kHeadroom: the gain is within a
                // millionth of 1, too little to move a sample by half a step.
                for (int c = 0; c < channels; ++c) frame[c] = int16_t(frame[c] * kHeadroom);
            } else {
                for (int c = 0; c < channels; ++c) frame[c] = int16_t(std::lround(frame[c] * kHeadroom * g));
            }
        }
        impl->limiterGain = g;
    }

    void startLimiter() {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (!Mix_QuerySpec(&freq, &format, &channels) || format != AUDIO_S16SYS) {
            log::debugf("audio", "the mixer's format is not 16-bit: mixed at full volume, unlimited");
            return;
        }
        limiterGain = 1.0;
        releaseStep = 1.0 - std::exp(-1.0 / (kRelease * freq));
        Mix_RegisterEffect(MIX_CHANNEL_POST, limit, nullptr, this);
        Mix_VolumeMusic(MIX_MAX_VOLUME / kHeadroom);
        headroom = kHeadroom;
    }
    int headroom = 1;  // what channel volumes are divided by

    // Makes room for one more instance of `path`: stops its oldest ones beyond the cap.
    void capInstances(const std::string& path) {
        for (;;) {
            int sounding = 0, oldest = -1;
            for (int ch = 0; ch < kChannels; ++ch) {
                if (voices[ch].path != path || !Mix_Playing(ch)) continue;
                ++sounding;
                if (oldest < 0 || voices[ch].started < voices[oldest].started) oldest = ch;
            }
            if (sounding < kMaxInstances) return;
            Mix_HaltChannel(oldest);
        }
    }

    Mix_Chunk* chunk(const std::string& path) {
        auto it = chunks.find(path);
        if (it != chunks.end()) return it->second;
        // A failure is remembered while the asset layer stays as it was (content is fixed while
        // the game runs); after a change of it, a file fixed on disk plays.
        const uint64_t stamp = FileSystem::get().generation();
        if (auto f = failed.find(path); f != failed.end() && f->second == stamp) return nullptr;
        const size_t bound = effectByteBound();
        capSdlAllocations();
        // Room for the stream's packets, the buffer and a conversion to the device's format.
        tBudget = 8 * bound;
        tBudgeted = true;
        // The file is closed here, not by the mixer: some of its failure paths forget it.
        Mix_Chunk* c = nullptr;
        if (SDL_RWops* file = FileSystem::get().openResolved(path)) {
            c = Mix_LoadWAV_RW(file, 0);
            SDL_RWclose(file);
        }
        tBudgeted = false;
        if (c && c->alen > bound) {
            Mix_FreeChunk(c);
            c = nullptr;
            SDL_SetError("longer than an effect may be");
        }
        if (!c) {
            log::debugf("audio", "cannot decode %s: %s (an effect decodes to at most %g s, %zu bytes)", path.c_str(),
                        Mix_GetError(), kEffectMaxSeconds, bound);
            failed[path] = stamp;
            return nullptr;
        }
        failed.erase(path);
        chunks[path] = c;
        return c;
    }

    Mix_Chunk* chunk(const std::string& path, float pitch) {
        Mix_Chunk* base = chunk(path);
        int key = int(std::lround(pitch * 100.f));
        if (!base || key == 100) return base;
        auto k = std::make_pair(path, key);
        auto it = pitched.find(k);
        if (it != pitched.end()) return it->second;
        Mix_Chunk* c = resampled(base, float(key) / 100.f);
        if (!c) return base;
        pitched[k] = c;
        return c;
    }

    void freeEffects() {
        Mix_HaltChannel(-1);
        for (auto& [k, c] : pitched) Mix_FreeChunk(c);
        for (auto& [k, c] : chunks) Mix_FreeChunk(c);
        pitched.clear();
        chunks.clear();
        failed.clear();
    }

    void freeAll() {
        freeEffects();
        Mix_HaltMusic();
        if (music) Mix_FreeMusic(music);
        music = nullptr;
    }
};

Audio& Audio::get() {
    static Audio* a = new Audio();  // lives to the end of the process
    return *a;
}

Audio::Audio() : impl_(std::make_unique<Impl>()) {}
Audio::~Audio() = default;

void Audio::open() {
    if (impl_->tried) return;
    impl_->tried = true;
    int want = MIX_INIT_MP3 | MIX_INIT_OGG;
    if ((Mix_Init(want) & want) != want) log::debugf("audio", "some decoders missing: %s", Mix_GetError());
    if (openMixer()) {
        impl_->opened = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        impl_->silent = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    } else {
        log::debugf("audio", "no audio device (%s): sound is silent", SDL_GetError());
        // The silent driver still lets the mixer decode every file as it would for real.
        // Override: an SDL_AUDIODRIVER naming a missing device would win over a plain hint.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        impl_->forcedSilent = true;
        impl_->opened = openMixer();
        impl_->silent = true;
        if (!impl_->opened) log::debugf("audio", "no mixer at all (%s): sounds are only looked up", SDL_GetError());
    }
    if (impl_->opened) {
        Mix_AllocateChannels(kChannels);
        impl_->startLimiter();
    }
}

Audio::MixStats Audio::mixStats() const {
    return {impl_->clampedSamples.load(), impl_->limitedFrames.load(),
            double(impl_->loudest.load()) * impl_->headroom / 32768.0};
}

void Audio::resetMixStats() {
    impl_->clampedSamples = 0;
    impl_->limitedFrames = 0;
    impl_->loudest = 0;
}

size_t Audio::effectBytes(const std::string& name) const {
    auto it = impl_->chunks.find(FileSystem::get().resolve(name));
    return it != impl_->chunks.end() && it->second ? it->second->alen : 0;
}

bool Audio::silent() {
    open();
    return impl_->silent;
}

bool Audio::unavailable() {
    open();
    return !impl_->opened;
}

void Audio::record(Record r) {
    if (!recording_) return;
    if (records_.size() >= kMaxRecords) records_.erase(records_.begin());
    records_.push_back(std::move(r));
}

int Audio::playEffect(const std::string& name, bool loop, float pitch, float pan, float gain) {
    open();
    Record rec{Kind::Effect, name, loop, false, pitch, pan, gain};
    int handle = -1;
    if (!FileSystem::get().exists(name)) {
        log::debugf("audio", "sound not found: %s", name.c_str());
    } else if (!impl_->opened) {
        rec.ok = true;
    } else {
        std::string path = FileSystem::get().resolve(name);
        float p = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.f) : 1.f;
        if (Mix_Chunk* c = impl_->chunk(path, p)) {
            rec.ok = true;
            impl_->capInstances(path);
            handle = Mix_PlayChannel(-1, c, loop ? -1 : 0);
            if (handle >= 0) {
                impl_->voices[handle] = {path, ++impl_->starts};
                float g = std::isfinite(gain) ? std::clamp(gain, 0.f, 1.f) : 1.f;
                float pn = std::isfinite(pan) ? std::clamp(pan, -1.f, 1.f) : 0.f;
                Mix_Volume(handle, int(std::lround(g * MIX_MAX_VOLUME / impl_->headroom)));
                // (255, 255) also clears the panning an earlier effect left on this channel.
                Mix_SetPanning(handle, Uint8(std::lround(255.f * std::min(1.f, 1.f - pn))),
                               Uint8(std::lround(255.f * std::min(1.f, 1.f + pn))));
            }
        }
    }
    record(std::move(rec));
    return handle;
}

void Audio::stopEffect(int handle) {
    record({Kind::StopEffect, {}, false, true});
    if (impl_->opened && handle >= 0 && handle < kChannels) Mix_HaltChannel(handle);
}

void Audio::stopAllEffects() {
    record({Kind::StopAllEffects, {}, false, true});
    if (impl_->opened) Mix_HaltChannel(-1);
}

bool Audio::playMusic(const std::string& name, bool loop) {
    open();
    Record rec{Kind::Music, name, loop, false};
    if (impl_->opened) {
        Mix_HaltMusic();
        if (impl_->music) Mix_FreeMusic(impl_->music);
        impl_->music = nullptr;
    }
    music_.clear();
    if (!FileSystem::get().exists(name)) {
        log::debugf("audio", "music not found: %s", name.c_str());
    } else if (!impl_->opened) {
        rec.ok = true;
    } else {
        std::string path = FileSystem::get().resolve(name);
        impl_->music = Mix_LoadMUS_RW(FileSystem::get().openResolved(path), 1);
        if (!impl_->music) {
            log::debugf("audio", "cannot decode %s: %s", path.c_str(), Mix_GetError());
        } else if (Mix_PlayMusic(impl_->music, loop ? -1 : 1) != 0) {
            log::debugf("audio", "cannot play %s: %s", path.c_str(), Mix_GetError());
            rec.ok = true;  // the file is sound; the device refused
        } else {
            rec.ok = true;
        }
    }
    if (rec.ok) music_ = name;
    bool ok = rec.ok;
    record(std::move(rec));
    return ok;
}

void Audio::stopMusic() {
    record({Kind::StopMusic, {}, false, true});
    music_.clear();
    if (!impl_->opened) return;
    Mix_HaltMusic();
    if (impl_->music) Mix_FreeMusic(impl_->music);
    impl_->music = nullptr;
}

void Audio::pauseAll() {
    if (!impl_->opened) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void Audio::resumeAll() {
    if (!impl_->opened) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

void Audio::clearEffects() {
    if (impl_->opened) impl_->freeEffects();
}

void Audio::shutdown() {
    if (impl_->opened) {
        impl_->freeAll();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    music_.clear();
    if (impl_->forcedSilent) {
        // The next open tries the configured device again (one may have appeared).
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        impl_->forcedSilent = false;
    }
    impl_->opened = false;
    impl_->headroom = 1;
    impl_->tried = false;
    impl_->silent = false;
}

}  // namespace eng
