#pragma once
// Sound effects and looping background music through SDL2_mixer, by file name (resolved
// through the search folders).
//
// The device opens at the first call. When no audio device can be opened the mixer runs
// on SDL's silent "dummy" driver instead: nothing is heard, but every call still resolves
// and decodes its file, so a missing or broken sound is logged (and a test finds it) as it
// would be with sound. Decoded effects are cached by resolved path.
//
// Two mixing rules keep many effects from clipping: at most two instances of one effect
// (one file, at any pitch) sound at once, a further start stopping the oldest; and the mix
// is made with headroom and brought back to full level through a limiter, so a sum louder
// than full scale is turned down instead of clipped (docs/architecture.md, "Audio").
//
// An effect is decoded whole into memory, so it is bounded: at most kEffectMaxSeconds of
// sound, effectByteBound() bytes in the mixer's format. Decoding stops as soon as it would
// need more (a small compressed file can hold minutes of silence), and a file that fails
// to decode is not tried again until it changes on disk. Music is streamed and unbounded.
//
// Every call can be recorded for tests: kind, name, loop and whether the file played.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Audio {
public:
    static Audio& get();

    enum class Kind { Effect, Music, StopMusic, StopEffect, StopAllEffects };
    struct Record {
        Kind kind;
        std::string name;
        bool loop = false;
        bool ok = false;  // resolved and decoded (stops: always true)
        float pitch = 1.f, pan = 0.f, gain = 1.f;
    };

    // Plays an effect once or looping. pitch 1 is the recorded speed (it changes length
    // too); pan -1 left .. 1 right; gain 0 .. 1. Returns a handle for stopEffect, or -1 when
    // the file is missing, cannot be decoded or no channel is free.
    int playEffect(const std::string& name, bool loop = false, float pitch = 1.f, float pan = 0.f, float gain = 1.f);
    void stopEffect(int handle);
    void stopAllEffects();
    // Replaces the background music (looping unless told otherwise). False when the file
    // is missing or cannot be decoded; the old music has stopped either way.
    bool playMusic(const std::string& name, bool loop = true);
    void stopMusic();
    void pauseAll();
    void resumeAll();
    // The music last started and not stopped since (empty for none).
    const std::string& currentMusic() const { return music_; }

    // What the mixer made of what it played since the last reset: samples whose sum it
    // had to clamp (none while at most kHeadroom full-scale sounds add up), frames the
    // limiter turned down, and the loudest mixed sum before limiting (1 is full scale).
    struct MixStats {
        long long clampedSamples = 0;
        long long limitedFrames = 0;
        double loudestSum = 0;
    };
    MixStats mixStats() const;
    void resetMixStats();
    static constexpr double kEffectMaxSeconds = 10;
    // The most bytes an effect may decode to: kEffectMaxSeconds in the mixer's format
    // (the usual 44.1 kHz stereo 16-bit before the device opens).
    static size_t effectByteBound();
    // The bytes of an effect decoded and cached, by name (0: none).
    size_t effectBytes(const std::string& name) const;

    // True when nothing can be heard (no device, or the dummy driver).
    bool silent();
    // True when the mixer could not be started at all (files are then only looked up).
    bool unavailable();

    void setRecording(bool on) { recording_ = on; }
    const std::vector<Record>& records() const { return records_; }
    void clearRecords() { records_.clear(); }

    // Stops the effects and forgets every decoded effect and remembered failure (the next
    // play decodes its file again).
    void clearEffects();
    // Stops everything, frees the decoded sounds and closes the device (the next call
    // opens it again).
    void shutdown();

private:
    Audio();
    ~Audio();
    void open();
    void record(Record r);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string music_;
    std::vector<Record> records_;
    bool recording_ = false;
};

}  // namespace eng
