/*
 * Renders short inline recipes and checks the resulting samples by measurement rather than against
 * stored audio. Successful recipes go through one helper that reports a render error, and the
 * tests then measure pitch, loudness or silence over chosen index ranges, or compare two renders
 * sample for sample. Refused recipes call the renderer directly and look at the error text. The
 * measuring helpers take raw sample indices, which equal time positions only in mono.
 */
#include "synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A failed render is reported but does not stop the test, so callers that index samples rely on
// the recipe being valid.
synth::Rendered renderOk(const std::string& recipe) {
    synth::Rendered r;
    std::string error;
    EXPECT_TRUE(synth::render(recipe, r, error)) << error;
    return r;
}

// Frequency of a mono signal from its upward zero crossings between two sample indices.
double measureHz(const synth::Rendered& r, size_t from, size_t to) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        // Taking zero as the low side counts a wave that touches exactly 0 on its way up once, not
        // twice.
        if (r.samples[i - 1] <= 0 && r.samples[i] > 0) {
            if (crossings == 0) first = i;
            last = i;
            crossings++;
        }
    }
    // A single crossing spans no period and would make the divisor below zero.
    if (crossings < 2) return 0;
    // N crossings enclose N - 1 periods: 5 crossings with 400 samples from first to last give 4 *
    // 44100 / 400 = 441 Hz.
    return (crossings - 1) * double(r.rate) / double(last - first);
}

// The range must not be empty, since its length is the divisor.
double rmsOf(const synth::Rendered& r, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(r.samples[i]) * r.samples[i];
    return std::sqrt(s / double(to - from));
}

const char* kNoiseHit = R"(
normalize -14
inst n wave=noise filter=bp cut=2000 a=0.001 d=0.1 s=0 r=0.01
hit n 0 0.1 x
)";

TEST(Synth, SameRecipeRendersSameSamplesAndSeedChangesNoise) {
    auto a = renderOk(kNoiseHit);
    auto b = renderOk(kNoiseHit);
    // Two empty renders would also compare equal.
    ASSERT_FALSE(a.samples.empty());
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(synth::encodeWav(a), synth::encodeWav(b));
    auto c = renderOk(std::string("seed 9\n") + kNoiseHit);
    // With equal lengths, the inequality below can only come from the sample values.
    ASSERT_EQ(a.samples.size(), c.samples.size());
    EXPECT_NE(a.samples, c.samples);
}

TEST(Synth, EffectStartsAtFirstSampleAndIsNormalisedBelowCeiling) {
    // Two versions of one sound at very different gains end at the same loudness.
    std::string quiet =
        "normalize -14 window 0.05\ninst t wave=tri a=0.0005 d=0.2 s=0 r=0.01 gain=0.05\n"
        "hit t 0 0.2 A4\n";
    // The gain is 40 times the quiet one's, about 32 dB apart before normalising.
    std::string loud =
        "normalize -14 window 0.05\ninst t wave=tri a=0.0005 d=0.2 s=0 r=0.01 gain=2\n"
        "hit t 0 0.2 A4\n";
    auto q = renderOk(quiet), l = renderOk(loud);
    ASSERT_EQ(q.samples.size(), l.samples.size());
    EXPECT_NEAR(q.peakDb, l.peakDb, 0.01);
    EXPECT_LE(q.peakDb, -1.0 + 1e-6);
    size_t firstAudible = 0;
    while (firstAudible < q.samples.size() && std::fabs(q.samples[firstAudible]) < 0.01) firstAudible++;
    // At 44100 Hz the integer division allows 44 samples.
    EXPECT_LT(firstAudible, size_t(q.rate / 1000)) << "more than 1 ms of leading silence";
}

TEST(Synth, NoteNamesAndChordDegreesGiveTheirPitch) {
    // A4 as a note name, then the third (C5) and fifth (E5) of A minor from a track.
    auto hit = renderOk("normalize -14\ninst s wave=sine a=0.001 d=0.1 s=1 r=0.01\nhit s 0 0.5 A4\n");
    // The 0.5 s hit is 22050 samples long, so this window skips the attack and stops before the
    // release.
    EXPECT_NEAR(measureHz(hit, 2000, 20000), 440.0, 2.0);

    auto loop = renderOk(
        "loop\ntempo 60\nbars 1\nsteps 4\nnormalize -14 whole\nchords Am\n"
        "inst s wave=sine a=0.001 d=0.1 s=1 r=0.01 gate=1\ntrack s oct=4 3 - 5 -\n");
    // Each note is held over one following step by '-', so the two split the four steps evenly.
    // The 2000-sample margins keep the change of note and the loop's ends out of the measurement.
    size_t half = loop.samples.size() / 2;
    EXPECT_NEAR(measureHz(loop, 2000, half - 2000), 523.25, 3.0);
    EXPECT_NEAR(measureHz(loop, half + 2000, loop.samples.size() - 2000), 659.26, 3.0);
}

TEST(Synth, RepeatedTokensAndBarLinesAreShorthandOnly) {
    const std::string head =
        "loop\ntempo 120\nbars 2\nsteps 8\nnormalize -14 whole\n"
        "inst p wave=saw a=0.001 d=0.1 s=0 r=0.01\n";
    auto longhand = renderOk(head + "track p C4 . . . E4 - . . | G4 . . . . . . .\n");
    // Both spellings fill 2 bars of 8 steps: here 1 + 3 + 1 + 1 + 2 + 1 + 7 = 16.
    auto shorthand = renderOk(head + "track p C4 .*3 E4 - .*2 G4 .*7\n");
    EXPECT_EQ(longhand.samples, shorthand.samples);
}

TEST(Synth, LoopIsWholeBarsInWholeMp3FramesAndTailsWrapToTheStart) {
    // One bar at 120 BPM is 2 s; the note on the last step is released at 1.95 s and rings
    // on for 0.6 s past the seam.
    auto r = renderOk(
        "loop\ntempo 120\nbars 1\nsteps 4\nnormalize -14 whole\n"
        "inst p wave=sine a=0.001 d=0.05 s=0.8 r=0.6\ntrack p . . . A4\n");
    size_t frames = r.samples.size();
    // An MP3 frame holds 1152 samples per channel. Two seconds are 88200 samples, about 76.6
    // frames, so the length has to move to a whole number, by less than one frame.
    EXPECT_EQ(frames % 1152, 0u);
    EXPECT_NEAR(double(frames) / r.rate, 2.0, 1152.0 / r.rate);
    EXPECT_TRUE(r.loop);
    // The first 50 ms hold no note of their own, so sound here must be the wrapped tail.
    EXPECT_GT(rmsOf(r, 0, r.rate / 20), 0.005);
    // The tail ends near 0.55 s and the note starts at 1.5 s, so 0.6 s to 1 s must be silent.
    EXPECT_LT(rmsOf(r, r.rate * 6 / 10, r.rate), 1e-6);
}

TEST(Synth, FaultyRecipesAreRefusedWithTheirLine) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    const Case cases[] = {
        {"inst a wave=sine\nbogus 1\n", "line 2: unknown command 'bogus'"},
        {"inst a wave=sine\nhit a 0 0.1 H4\n", "line 2: bad note 'H4'"},
        {"hit nobody 0 0.1 A4\n", "line 1: unknown instrument 'nobody'"},
        {"inst a wave=wobble\n", "line 1: unknown wave 'wobble'"},
        {"inst a wave=sine d=-1\n", "out of range"},
        {"inst a wave=sine\ntrack a x\n", "tracks need 'loop'"},
        {"loop\ninst a wave=sine\ntrack a Q\n", "line 3: bad step 'Q'"},
        {"loop\nchords Cxyz\ninst a wave=sine\ntrack a 1\n", "bad chord 'Cxyz'"},
        {"inst a wave=sine\n", "plays no note"},
        {"inst a wave=sine gain=0\nhit a 0 0.1 A4\n", "renders silence"},
        {"normalize 3\n", "line 1: normalize needs a target"},
        {"loop\ninst a wave=sine\ntrack a x .*0\n", "line 3: bad repeat '.*0'"},
    };
    for (const Case& c : cases) {
        synth::Rendered r;
        std::string error;
        EXPECT_FALSE(synth::render(c.recipe, r, error)) << c.recipe;
        // The match is a substring, so an entry may leave out the line number or the rest of the
        // message.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

TEST(Synth, WavHeaderDescribesTheSamples) {
    auto r = renderOk("channels 2\nnormalize -14\ninst s wave=sine a=0.001 d=0.05 s=0 r=0.01\nhit s 0 0.05 A4\n");
    auto wav = synth::encodeWav(r);
    // Stops here on a short buffer, before the fixed offsets below are read.
    ASSERT_GE(wav.size(), 44u);
    auto u32 = [&](size_t at) {
        return uint32_t(wav[at]) | uint32_t(wav[at + 1]) << 8 | uint32_t(wav[at + 2]) << 16 |
               uint32_t(wav[at + 3]) << 24;
    };
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVE", 4), 0);
    EXPECT_EQ(wav[22], 2);  // channels
    EXPECT_EQ(u32(24), 44100u);
    // The sample count already covers both channels, so only the 2 bytes per sample are multiplied
    // in.
    EXPECT_EQ(u32(40), r.samples.size() * 2);
    EXPECT_EQ(wav.size(), 44 + r.samples.size() * 2);
}

}  // namespace
