#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/audio.h"

#include <gtest/gtest.h>

#include "support/media_stage.h"

using namespace eng;
using testing_support::LogCapture;
using testing_support::MediaStage;

// The suites run with SDL_AUDIODRIVER=dummy: the silent mode a machine without sound gets.
TEST(Audio, SilentModeStillDecodesAndRecordsEveryCall) {
    MediaStage stage;
    Audio& a = Audio::get();
    EXPECT_TRUE(a.silent());
    EXPECT_FALSE(a.unavailable());
    a.setRecording(true);
    LogCapture log;

    int h = a.playEffect("tone.wav");
    EXPECT_GE(h, 0);
    EXPECT_GE(a.playEffect("tone.wav", true, 1.5f, -0.5f, 0.25f), 0);  // looping, pitched
    EXPECT_EQ(a.playEffect("nothing.wav"), -1);
    EXPECT_EQ(a.playEffect("broken.wav"), -1);
    EXPECT_TRUE(a.playMusic("tone.wav"));
    EXPECT_EQ(a.currentMusic(), "tone.wav");
    EXPECT_FALSE(a.playMusic("broken.wav"));
    EXPECT_EQ(a.currentMusic(), "");  // the old music stopped either way
    a.stopEffect(h);
    a.stopMusic();

    const auto& r = a.records();
    ASSERT_EQ(r.size(), 8u);
    struct Expected {
        Audio::Kind kind;
        const char* name;
        bool loop, ok;
    } expected[] = {
        {Audio::Kind::Effect, "tone.wav", false, true},     {Audio::Kind::Effect, "tone.wav", true, true},
        {Audio::Kind::Effect, "nothing.wav", false, false}, {Audio::Kind::Effect, "broken.wav", false, false},
        {Audio::Kind::Music, "tone.wav", true, true},       {Audio::Kind::Music, "broken.wav", true, false},
        {Audio::Kind::StopEffect, "", false, true},         {Audio::Kind::StopMusic, "", false, true}};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].kind, expected[i].kind) << i;
        EXPECT_EQ(r[i].name, expected[i].name) << i;
        EXPECT_EQ(r[i].loop, expected[i].loop) << i;
        EXPECT_EQ(r[i].ok, expected[i].ok) << i;
    }
    EXPECT_FLOAT_EQ(r[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(r[1].pan, -0.5f);
    EXPECT_FLOAT_EQ(r[1].gain, 0.25f);
    EXPECT_TRUE(log.contains("sound not found: nothing.wav"));
    EXPECT_TRUE(log.contains("cannot decode"));
    EXPECT_TRUE(log.contains("broken.wav"));
    a.stopAllEffects();
}

TEST(Audio, FilesResolveThroughTheSearchFolders) {
    MediaStage stage;
    Audio& a = Audio::get();
    a.setRecording(true);
    FileSystem::get().setSearchPaths({"nothing_here", "res"});
    EXPECT_GE(a.playEffect("tone.wav"), 0);  // found through the root entry
    EXPECT_TRUE(a.records().back().ok);
    a.clearRecords();
    a.setRecording(false);
    a.playEffect("tone.wav");
    EXPECT_TRUE(a.records().empty());
    a.stopAllEffects();
}

// A machine whose configured audio driver has no device still gets the silent mixer, so
// sounds keep being checked.
TEST(Audio, WithoutADeviceFallsBackToTheSilentDriver) {
    MediaStage stage;
    Audio& a = Audio::get();
    a.shutdown();
    const char* before = SDL_getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    SDL_setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    EXPECT_TRUE(a.silent());
    EXPECT_FALSE(a.unavailable());
    EXPECT_TRUE(log.contains("no audio device"));
    a.setRecording(true);
    EXPECT_EQ(a.playEffect("broken.wav"), -1);
    EXPECT_FALSE(a.records().back().ok);
    EXPECT_GE(a.playEffect("tone.wav"), 0);
    a.shutdown();
    SDL_setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

// At most two instances of one effect sound at once: a third start stops the oldest, at
// any pitch; other effects are not counted with it. (Looping, so nothing ends by itself;
// a stopped channel is free again, so a new start may take its number.)
TEST(Audio, AThirdInstanceOfOneEffectStopsTheOldest) {
    MediaStage stage;
    Audio& a = Audio::get();
    ASSERT_FALSE(a.unavailable());
    a.stopAllEffects();
    const int first = a.playEffect("tone.wav", true);
    const int second = a.playEffect("tone.wav", true, 1.5f);
    const int other = a.playEffect("tone_b.wav", true);
    ASSERT_TRUE(first >= 0 && second >= 0 && other >= 0);
    EXPECT_EQ(Mix_Playing(-1), 3);
    const int third = a.playEffect("tone.wav", true);
    ASSERT_GE(third, 0);
    EXPECT_EQ(Mix_Playing(-1), 3);
    EXPECT_TRUE(Mix_Playing(second) && Mix_Playing(third) && Mix_Playing(other));
    EXPECT_EQ(third, first);  // the oldest one's channel
    const int fourth = a.playEffect("tone.wav", true);
    EXPECT_EQ(fourth, second);
    EXPECT_EQ(Mix_Playing(-1), 3);
    EXPECT_TRUE(Mix_Playing(third) && Mix_Playing(other));
    a.stopAllEffects();
}

// A small compressed file can hold minutes of sound (these two: 2 minutes of silence, about
// 120 KB each); decoded whole it would stall the game thread and take its memory. The
// bound stops the decode, the failure is remembered until the asset layer is told that
// content changed, and a file fixed on disk then plays.
TEST(Audio, AnEffectDecodesWithinItsBoundAndAFailureIsRemembered) {
    namespace fs = std::filesystem;
    MediaStage stage;
    const fs::path dir = fs::temp_directory_path() / ("fruit-audio-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : {"silence.ogg", "silence.mp3"})
        fs::copy_file(fs::path(FRUIT_TEST_SOUNDS) / name, dir / name);
    fs::copy_file(fs::path(testing_support::mediaFixtures()) / "tone.wav", dir / "tone.wav");
    FileSystem::get().setAssetRoot(dir.string());
    Audio& a = Audio::get();

    EXPECT_GE(a.playEffect("tone.wav"), 0);
    EXPECT_GT(a.effectBytes("tone.wav"), 0u);
    EXPECT_LE(a.effectBytes("tone.wav"), Audio::effectByteBound());
    for (const char* name : {"silence.ogg", "silence.mp3"}) {
        LogCapture log;
        EXPECT_EQ(a.playEffect(name), -1) << name;
        EXPECT_EQ(a.playEffect(name), -1) << name;
        EXPECT_EQ(a.effectBytes(name), 0u) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;  // decoded (and refused) once
        EXPECT_NE(log.lines[0].find("an effect decodes to at most 10 s"), std::string::npos) << log.lines[0];
    }
    fs::copy_file(dir / "tone.wav", dir / "silence.ogg", fs::copy_options::overwrite_existing);
    EXPECT_EQ(a.playEffect("silence.ogg"), -1);
    FileSystem::get().forgetResolved();
    EXPECT_GE(a.playEffect("silence.ogg"), 0);
    a.shutdown();
    fs::remove_all(dir);
}
