// The generated sounds of the asset root: each one decodes with the mixer the game uses,
// effects start at once, music loops have no gap at their seam, and levels are balanced.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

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
    // No two files decode to the same samples (one recipe wired to two names by mistake).
    // The Ogg touch click shares its recipe with btnClick.mp3 but not its codec.
    EXPECT_EQ(contents.size(), names.size());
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

}  // namespace
