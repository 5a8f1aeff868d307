// The generated sounds of the asset root: each one decodes with the mixer the game uses,
// effects start at once, music loops have no gap at their seam, and levels are balanced.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "support_game/game_files.h"

namespace {

const std::string kAudioDir = std::string(FRUIT_ASSET_ROOT) + "/audio/";

std::vector<std::string> musicNames() {
    std::vector<std::string> names = {"mainmenu.mp3", "daojishi.mp3"};
    for (int i = 1; i <= 8; ++i) names.push_back("bgmusic" + std::to_string(i) + ".mp3");
    return names;
}

std::vector<std::string> effectNames() {
    std::vector<std::string> names = {"startandexit.mp3", "btnClick.mp3", "btnclick.mp3", "btnclick.ogg",
                                      "zdbomb.mp3",       "gameover.mp3", "xgsy.mp3"};
    for (int i = 1; i <= 4; ++i) names.push_back("impact_" + std::to_string(i) + ".mp3");
    for (int i = 1; i <= 3; ++i) names.push_back("combo" + std::to_string(i) + ".mp3");
    for (int i = 1; i <= 3; ++i) names.push_back("star" + std::to_string(i) + ".mp3");
    return names;
}

struct Decoded {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
    double seconds() const { return rate ? double(frames()) / rate : 0; }
    // RMS in dBFS over frames [from, to).
    double rmsDb(size_t from, size_t to) const {
        double sum = 0;
        for (size_t i = from * channels; i < to * channels; ++i) sum += double(samples[i]) * samples[i];
        double rms = std::sqrt(sum / std::max<double>(1, double((to - from) * channels))) / 32768.0;
        return rms > 0 ? 20 * std::log10(rms) : -200;
    }
    double peakDb() const {
        int peak = 0;
        for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
        return peak > 0 ? 20 * std::log10(peak / 32768.0) : -200;
    }
    size_t firstAudibleFrame(double thresholdDb) const {
        int limit = int(32768 * std::pow(10.0, thresholdDb / 20));
        for (size_t i = 0; i < samples.size(); ++i) {
            if (std::abs(int(samples[i])) > limit) return i / channels;
        }
        return frames();
    }
};

class AudioFiles : public ::testing::Test {
protected:
    // The mixer is opened once per suite, on the dummy driver whatever the environment says:
    // only the decoders matter here. Opening in SetUp (not SetUpTestSuite) makes a failure
    // fail the tests instead of skipping them.
    void SetUp() override {
        if (!open_) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
            Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
            if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                FAIL() << "cannot open the mixer: " << Mix_GetError();
            }
            open_ = true;
        }
    }
    static void TearDownTestSuite() {
        if (!open_) return;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        open_ = false;
    }
    static inline bool open_ = false;

    // Decodes a whole file into the mixer's output format.
    static bool decode(const std::string& name, Decoded& out) {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS) return false;
        Mix_Chunk* chunk = Mix_LoadWAV((kAudioDir + name).c_str());
        if (!chunk) return false;
        out.rate = rate;
        out.channels = channels;
        const auto* s = reinterpret_cast<const int16_t*>(chunk->abuf);
        out.samples.assign(s, s + chunk->alen / 2);
        Mix_FreeChunk(chunk);
        return true;
    }

    static std::string magic(const std::string& name) {
        std::ifstream f(kAudioDir + name, std::ios::binary);
        char b[4] = {};
        f.read(b, 4);
        return std::string(b, 4);
    }
};

TEST_F(AudioFiles, EveryFileIsWhatItsNameSaysAndDecodes) {
    auto names = musicNames();
    auto effects = effectNames();
    names.insert(names.end(), effects.begin(), effects.end());
    std::set<size_t> contents;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::string m = magic(name);
        if (name.ends_with(".ogg")) {
            EXPECT_EQ(m, "OggS");
        } else {
            // An MP3 starts with a tag or a frame sync, never with another container.
            bool sync = uint8_t(m[0]) == 0xFF && (uint8_t(m[1]) & 0xE0) == 0xE0;
            EXPECT_TRUE(sync || m.starts_with("ID3")) << "not an MP3 stream";
        }
        Decoded d;
        ASSERT_TRUE(decode(name, d)) << Mix_GetError();
        EXPECT_GT(d.frames(), 0u);
        EXPECT_LE(d.peakDb(), -0.3) << "clips after encoding";
        contents.insert(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(d.samples.data()), d.samples.size() * 2)));
    }
    // No two files decode to the same samples (one recipe wired to two names by mistake),
    // but for the click: btnClick.mp3 and btnclick.mp3 are one sound on purpose (the Ogg
    // click shares their recipe but not their codec).
    EXPECT_EQ(contents.size(), names.size() - 1);
}

// One game, one click: the three names the screens play on a button's touch decode to the
// same sound, whatever their codec.
TEST_F(AudioFiles, EveryButtonClicksAlike) {
    Decoded mp3, sameName, ogg;
    ASSERT_TRUE(decode("btnClick.mp3", mp3)) << Mix_GetError();
    ASSERT_TRUE(decode("btnclick.mp3", sameName)) << Mix_GetError();
    ASSERT_TRUE(decode("btnclick.ogg", ogg)) << Mix_GetError();
    EXPECT_EQ(sameName.samples, mp3.samples);
    EXPECT_NEAR(ogg.seconds(), mp3.seconds(), 0.002);
    EXPECT_NEAR(ogg.rmsDb(0, ogg.frames()), mp3.rmsDb(0, mp3.frames()), 0.5);
}

TEST_F(AudioFiles, EffectsAreShortStartAtOnceAndMatchInLoudness) {
    for (const auto& name : effectNames()) {
        SCOPED_TRACE(name);
        Decoded d;
        ASSERT_TRUE(decode(name, d)) << Mix_GetError();
        EXPECT_LT(d.seconds(), 2.5);
        // Audible (above -40 dBFS) within 3 ms of the start: no encoder delay, no silence.
        EXPECT_LE(d.firstAudibleFrame(-40), size_t(d.rate * 3 / 1000));
        // Loudness of the loudest 100 ms (or of the whole click, when shorter).
        size_t win = std::min(d.frames(), size_t(d.rate / 10));
        double loudest = -200;
        for (size_t at = 0; at + win <= d.frames(); at += win / 4 + 1)
            loudest = std::max(loudest, d.rmsDb(at, at + win));
        EXPECT_GT(loudest, -18.0);
        EXPECT_LT(loudest, -10.0);
    }
}

TEST_F(AudioFiles, MusicLoopsOpenAsMusicHaveSaneLengthAndNoGapAtTheSeam) {
    for (const auto& name : musicNames()) {
        SCOPED_TRACE(name);
        Mix_Music* music = Mix_LoadMUS((kAudioDir + name).c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        Mix_FreeMusic(music);
        Decoded d;
        ASSERT_TRUE(decode(name, d)) << Mix_GetError();
        EXPECT_GE(d.seconds(), 15.0);
        EXPECT_LE(d.seconds(), 30.0);
        EXPECT_EQ(d.channels, 2);
        // Encoder padding would show as silence at either end; the loop plays to its last
        // frame and restarts with sound.
        size_t ms20 = size_t(d.rate / 50);
        EXPECT_GT(d.rmsDb(d.frames() - ms20, d.frames()), -45.0) << "silent tail before the seam";
        EXPECT_GT(d.rmsDb(0, ms20), -45.0) << "silent start after the seam";
        double whole = d.rmsDb(0, d.frames());
        EXPECT_GT(whole, -19.0);
        EXPECT_LT(whole, -14.5);
    }
}

// The seam as the game hears it: each loop played twice by the mixer's music player, the way
// the game plays music, captured after mixing. SDL's "disk" driver with no delay runs the
// player as fast as it can decode (its file is /dev/null). The capture must be the loop's
// samples twice over, end to end: a gap, a drop or a click at the join would show as
// samples that differ from the loop's own.
namespace music_seam {

std::mutex mutex;
std::condition_variable ended;
bool finished = false;  // the player's end hook ran
bool captureDone = false;
std::vector<int16_t> captured;

// The end hook runs inside the mixing of the buffer that holds the music's last samples,
// before this post-mix sees that buffer: that one is kept, and the capture ends with it.
void capture(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> lock(mutex);
    if (captureDone) return;
    const auto* s = reinterpret_cast<const int16_t*>(stream);
    captured.insert(captured.end(), s, s + len / 2);
    if (finished) {
        captureDone = true;
        ended.notify_all();
    }
}

void musicFinished() {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
}

void quietLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace music_seam

TEST(MusicLoops, PlayedTwiceByTheMixerTheyJoinWithoutAGap) {
    namespace ms = music_seam;
    eng::Audio::get().shutdown();  // the game's own mixer, if a test before opened it
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    SDL_LogOutputFunction oldLog = nullptr;
    void* oldLogData = nullptr;
    SDL_LogGetOutputFunction(&oldLog, &oldLogData);
    SDL_LogSetOutputFunction(ms::quietLog, nullptr);  // the disk driver warns that it is one
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    SDL_LogSetOutputFunction(oldLog, oldLogData);
    Mix_HookMusicFinished(ms::musicFinished);

    for (const std::string& name : musicNames()) {
        SCOPED_TRACE(name);
        Mix_Chunk* once = Mix_LoadWAV((kAudioDir + name).c_str());
        ASSERT_NE(once, nullptr) << Mix_GetError();
        const auto* loop = reinterpret_cast<const int16_t*>(once->abuf);
        const size_t n = once->alen / 2;
        Mix_Music* music = Mix_LoadMUS((kAudioDir + name).c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        {
            std::lock_guard<std::mutex> lock(ms::mutex);
            ms::captured.clear();
            ms::finished = false;
            ms::captureDone = false;
        }
        Mix_SetPostMix(ms::capture, nullptr);
        ASSERT_EQ(Mix_PlayMusic(music, 2), 0) << Mix_GetError();
        {
            std::unique_lock<std::mutex> lock(ms::mutex);
            ASSERT_TRUE(ms::ended.wait_for(lock, std::chrono::seconds(60), [] { return ms::captureDone; }))
                << "the player did not finish";
        }
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        // The player may start a buffer after the capture: find where the loop begins, by its
        // first clearly audible sample (the quietest ones may round differently).
        const std::vector<int16_t>& got = ms::captured;
        auto audible = [](int16_t v) { return std::abs(int(v)) > 256; };
        const size_t start = std::find_if(got.begin(), got.end(), audible) - got.begin();
        const size_t first = std::find_if(loop, loop + n, audible) - loop;
        ASSERT_GE(start, first);
        const size_t from = (start - first) & ~size_t(1);  // whole stereo frames
        ASSERT_GE(got.size(), from + 2 * n) << "the two passes are shorter than twice the loop";
        for (int pass = 0; pass < 2; ++pass) {
            size_t worst = 0, at = 0;
            for (size_t i = 0; i < n; ++i) {
                const size_t d = size_t(std::abs(int(got[from + pass * n + i]) - int(loop[i])));
                if (d > worst) worst = d, at = i;
            }
            EXPECT_LE(worst, 2u) << "pass " << pass + 1 << " differs from the loop at " << double(at / 2) / 44100.0
                                 << " s of " << double(n / 2) / 44100.0 << " s";
        }
        Mix_FreeChunk(once);
    }
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

// A fruit rush as the game's mixer plays it: the rush sound, then fifteen slices within a
// quarter of a second (a random one of the four slice sounds each, now and then two in one
// frame) and a combo, over the game's music; captured after mixing, on SDL's "disk" driver
// as above. The starts are made from the mixer's own post-mix, so they fall on the buffer the
// schedule gives them whatever the machine's speed. No sample of the mix may clip.
namespace rush {

struct Start {
    size_t frame;  // mixed frames before the start
    std::string name;
};
std::mutex mutex;
std::condition_variable ended;
std::vector<Start> schedule;
size_t next = 0, mixed = 0, endFrame = 0;
bool done = false;
std::vector<int16_t> captured;

void capture(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done) return;
    const auto* s = reinterpret_cast<const int16_t*>(stream);
    captured.insert(captured.end(), s, s + len / 2);
    mixed += size_t(len) / 4;
    // What is due by the end of this buffer sounds from the next one (the mixer's lock is
    // recursive: the post-mix may start a channel).
    while (next < schedule.size() && schedule[next].frame <= mixed) {
        eng::Audio::get().playEffect(schedule[next++].name);
    }
    if (mixed >= endFrame) {
        done = true;
        ended.notify_all();
    }
}

// Fifteen slices from `at` seconds in 0.25 s, frame by frame at 60 frames a second.
std::vector<Start> fruitRush(unsigned seed, size_t rate) {
    std::vector<Start> out{{0, "xgsy.mp3"}};
    unsigned r = seed;
    auto roll = [&r](unsigned n) {
        r = r * 1103515245u + 12345u;
        return (r >> 16) % n;
    };
    const double at = 0.4;
    int frame = 0;
    for (int slice = 0; slice < 15; ++frame) {
        const int together = roll(3) == 0 ? 2 : 1;  // a swipe through two fruits in one frame
        for (int k = 0; k < together && slice < 15; ++k, ++slice) {
            out.push_back({size_t((at + frame / 60.0) * rate), "impact_" + std::to_string(1 + roll(4)) + ".mp3"});
        }
    }
    out.push_back({size_t((at + 1.0) * rate), "combo" + std::to_string(1 + roll(3)) + ".mp3"});
    return out;
}

}  // namespace rush

// The game's mixer on the disk driver, for the tests below.
struct DiskMixer {
    DiskMixer() {
        eng::Audio::get().shutdown();
        testing_support::useGameFiles();
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        SDL_LogOutputFunction oldLog = nullptr;
        void* oldLogData = nullptr;
        SDL_LogGetOutputFunction(&oldLog, &oldLogData);
        SDL_LogSetOutputFunction(music_seam::quietLog, nullptr);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
        ok = !eng::Audio::get().unavailable();
        SDL_LogSetOutputFunction(oldLog, oldLogData);
        int channels = 0;
        Uint16 format = 0;
        ok = ok && Mix_QuerySpec(&rate, &format, &channels) && channels == 2 && format == AUDIO_S16SYS;
    }
    ~DiskMixer() {
        eng::Audio::get().shutdown();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    // What the mixer puts out over `seconds` while the schedule starts its effects.
    std::vector<int16_t> play(std::vector<rush::Start> schedule, double seconds) {
        eng::Audio::get().resetMixStats();
        {
            std::lock_guard<std::mutex> lock(rush::mutex);
            rush::schedule = std::move(schedule);
            rush::next = 0;
            rush::mixed = 0;
            rush::endFrame = size_t(seconds * rate);
            rush::done = false;
            rush::captured.clear();
        }
        Mix_SetPostMix(rush::capture, nullptr);
        {
            std::unique_lock<std::mutex> lock(rush::mutex);
            EXPECT_TRUE(rush::ended.wait_for(lock, std::chrono::seconds(60), [] { return rush::done; }));
        }
        Mix_SetPostMix(nullptr, nullptr);
        eng::Audio::get().stopAllEffects();
        eng::Audio::get().stopMusic();
        std::lock_guard<std::mutex> lock(rush::mutex);
        return rush::captured;
    }
    bool ok = false;
    int rate = 0;
};

TEST(EffectMix, AFruitRushOverTheMusicNeverClips) {
    DiskMixer mixer;
    ASSERT_TRUE(mixer.ok);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(eng::Audio::get().playMusic("bgmusic3.mp3"));
        const std::vector<int16_t> got = mixer.play(rush::fruitRush(seed, size_t(mixer.rate)), 2.0);
        // Clipped samples sit at full scale; a sum the mixer clamped on the way is counted by
        // the mixer itself.
        size_t atFullScale = 0;
        int peak = 0;
        for (int16_t v : got) {
            peak = std::max(peak, std::abs(int(v)));
            atFullScale += v >= 32767 || v <= -32768;
        }
        const eng::Audio::MixStats stats = eng::Audio::get().mixStats();
        EXPECT_EQ(atFullScale, 0u);
        EXPECT_EQ(stats.clampedSamples, 0);
        EXPECT_GT(stats.limitedFrames, 0) << "this rush is louder than full scale: the limiter must act";
        // Loud all the same: the rush is limited, not turned down as a whole.
        EXPECT_GT(20 * std::log10(peak / 32768.0), -3.0);
    }
}

// Where nothing comes near full scale the rules change nothing: an effect alone comes out
// as its file's samples (give or take the two lowest bits the headroom costs).
TEST(EffectMix, AnEffectAloneComesOutAsItsFile) {
    DiskMixer mixer;
    ASSERT_TRUE(mixer.ok);
    Mix_Chunk* once = Mix_LoadWAV((kAudioDir + "impact_1.mp3").c_str());
    ASSERT_NE(once, nullptr) << Mix_GetError();
    const auto* file = reinterpret_cast<const int16_t*>(once->abuf);
    const size_t n = once->alen / 2;
    const std::vector<int16_t> got = mixer.play({{0, "impact_1.mp3"}}, 1.0);
    auto audible = [](int16_t v) { return std::abs(int(v)) > 256; };
    const size_t start = std::find_if(got.begin(), got.end(), audible) - got.begin();
    const size_t first = std::find_if(file, file + n, audible) - file;
    ASSERT_GE(start, first);
    const size_t from = (start - first) & ~size_t(1);
    ASSERT_GE(got.size(), from + n);
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(got[from + i]) - int(file[i])));
    EXPECT_LE(worst, 4);
    EXPECT_EQ(eng::Audio::get().mixStats().limitedFrames, 0);
    Mix_FreeChunk(once);
}

}  // namespace
