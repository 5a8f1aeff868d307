// synth <recipe> <out.wav>: renders one sound recipe to a WAV file and prints its levels.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "synth.h"

// Exit status 2 means a wrong argument count, 1 a recipe that cannot be read or rendered or a WAV
// that cannot be written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: synth <recipe> <out.wav>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "synth: cannot read recipe %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    synth::Rendered r;
    std::string error;
    if (!synth::render(text.str(), r, error)) {
        std::fprintf(stderr, "synth: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    auto wav = synth::encodeWav(r);
    // Opening truncates an existing file, so it waits until rendering has succeeded: a faulty
    // recipe leaves the old WAV untouched.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    if (!out) {
        std::fprintf(stderr, "synth: cannot write %s\n", argv[2]);
        return 1;
    }
    // Samples are interleaved: 88200 of them in 2 channels at 44100 Hz last 1.00 s.
    std::printf("synth: %s %.2f s, peak %.1f dBFS, rms %.1f dBFS\n", argv[2],
                double(r.samples.size()) / r.channels / r.rate, r.peakDb, r.rmsDb);
    return 0;
}
