#pragma once
// A small deterministic synthesiser for the game's sounds: reads a text recipe (instruments,
// timed hits for effects, a step sequencer with chords for music loops) and renders it to
// 16-bit PCM. The recipe format is described in docs/content.md, "Sounds".
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

struct Rendered {
    int rate = 44100;
    int channels = 1;
    bool loop = false;
    std::vector<float> samples;  // interleaved, -1..1
    double peakDb = 0, rmsDb = 0;
};

// Parses and renders a recipe. On a fault in the recipe, returns false and puts a message
// naming the line into `error`.
bool render(const std::string& recipeText, Rendered& out, std::string& error);

// Little-endian RIFF/WAVE, 16-bit PCM.
std::vector<uint8_t> encodeWav(const Rendered& r);

}  // namespace synth
