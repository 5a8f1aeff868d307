#include "synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Deterministic noise: every note gets its own generator seeded from the recipe seed and the
// note's index, so a recipe always renders to the same samples.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        if (s == 0) s = 1;
    }
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return double(s >> 11) / double(1ull << 52) - 1.0;
    }
};

enum class Wave { Sine, Tri, Saw, Square, Pulse, Noise };
enum class Filter { None, Low, High, Band };

struct Instrument {
    Wave wave = Wave::Sine;
    double duty = 0.5;
    double a = 0.005, d = 0.1, s = 0.7, r = 0.1;
    double gain = 0.5, pan = 0;
    double gate = 0.9;  // sequenced notes last this share of their steps
    double tune = 0;    // semitones
    double baseHz = 261.63;
    Filter filter = Filter::None;
    double cut = 20000, cutTo = -1, cutTime = 0.1, q = 0.707;
    double glide = 1, glideTime = 0.05;
    double bendTo = 1, bendTime = 0.1;
    double vib = 0, vibRate = 5, vibDelay = 0;
    int unison = 1;
    double detune = 0, spread = 0.5;  // cents; stereo spread of unison voices
    double fmRatio = 0, fmIndex = 0, fmDecay = 1;
    double noise = 0;  // noise mixed into a tonal wave
    double drive = 0;
    double echo = 0, echoSteps = 0, echoFb = 0.35, echoMix = 0;
    double reverbSend = 1;
};

struct Note {
    std::string inst;
    double start = 0, dur = 0, hz = 0, vel = 1;
};

struct Recipe {
    int rate = 44100, channels = 1;
    bool loop = false;
    double length = -1;  // seconds; -1: until the last tail ends
    double tempo = 120, swing = 0;
    int steps = 16, bars = 4, chordSteps = -1;
    uint64_t seed = 1;
    double normalizeDb = -16, ceilingDb = -1, window = 0.1;
    bool windowed = true;
    double reverbMix = 0, reverbSize = 0.7, reverbDamp = 0.4;
    double fadeIn = 0, fadeOut = 0;  // milliseconds
    double transpose = 0;
    std::map<std::string, Instrument> insts;
    std::vector<std::string> chords;
    std::vector<Note> notes;
};

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
double gainToDb(double g) { return g <= 1e-12 ? -240.0 : 20.0 * std::log10(g); }

// Note names: C4 = 60, A4 = 440 Hz. Accepts "C#4", "Db3".
bool parseNoteName(const std::string& t, int& midi) {
    if (t.empty()) return false;
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    char c = char(std::toupper(static_cast<unsigned char>(t[0])));
    if (c < 'A' || c > 'G') return false;
    int pc = base[c - 'A'];
    size_t i = 1;
    if (i < t.size() && t[i] == '#')
        pc++, i++;
    else if (i < t.size() && t[i] == 'b')
        pc--, i++;
    if (i >= t.size()) return false;
    bool neg = false;
    if (t[i] == '-') neg = true, i++;
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    int oct = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) oct = oct * 10 + (t[i++] - '0');
    if (i != t.size()) return false;
    midi = (neg ? -oct : oct) * 12 + 12 + pc;
    return true;
}

double midiToHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

struct Chord {
    int root = 0;  // pitch class
    int third = 4, fifth = 7, seventh = 10;
    bool hasSeventh = false;
};

bool parseChord(const std::string& t, Chord& c) {
    if (t.empty()) return false;
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};
    char r = t[0];
    if (r < 'A' || r > 'G') return false;
    c.root = base[r - 'A'];
    size_t i = 1;
    if (i < t.size() && t[i] == '#')
        c.root++, i++;
    else if (i < t.size() && t[i] == 'b')
        c.root--, i++;
    c.root = (c.root + 12) % 12;
    std::string q = t.substr(i);
    c.third = 4, c.fifth = 7, c.seventh = 10, c.hasSeventh = false;
    if (q == "" || q == "maj") {
    } else if (q == "m") {
        c.third = 3;
    } else if (q == "7") {
        c.hasSeventh = true;
    } else if (q == "m7") {
        c.third = 3, c.hasSeventh = true;
    } else if (q == "maj7") {
        c.seventh = 11, c.hasSeventh = true;
    } else if (q == "sus2") {
        c.third = 2;
    } else if (q == "sus4") {
        c.third = 5;
    } else if (q == "dim") {
        c.third = 3, c.fifth = 6, c.seventh = 9;
    } else if (q == "add9") {
        c.seventh = 14, c.hasSeventh = true;
    } else {
        return false;
    }
    return true;
}

bool parseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

bool setInstParam(Instrument& in, const std::string& key, const std::string& val, std::string& err) {
    if (key == "wave") {
        static const std::map<std::string, Wave> waves = {{"sine", Wave::Sine},   {"tri", Wave::Tri},
                                                          {"saw", Wave::Saw},     {"square", Wave::Square},
                                                          {"pulse", Wave::Pulse}, {"noise", Wave::Noise}};
        auto it = waves.find(val);
        if (it == waves.end()) return err = "unknown wave '" + val + "'", false;
        in.wave = it->second;
        return true;
    }
    if (key == "filter") {
        static const std::map<std::string, Filter> filters = {
            {"none", Filter::None}, {"lp", Filter::Low}, {"hp", Filter::High}, {"bp", Filter::Band}};
        auto it = filters.find(val);
        if (it == filters.end()) return err = "unknown filter '" + val + "'", false;
        in.filter = it->second;
        return true;
    }
    if (key == "note") {
        int m;
        if (!parseNoteName(val, m)) return err = "bad note '" + val + "'", false;
        in.baseHz = midiToHz(m);
        return true;
    }
    double v;
    if (!parseNumber(val, v)) return err = "bad number '" + val + "' for " + key, false;
    static const std::map<std::string, double Instrument::*> fields = {
        {"duty", &Instrument::duty},
        {"a", &Instrument::a},
        {"d", &Instrument::d},
        {"s", &Instrument::s},
        {"r", &Instrument::r},
        {"gain", &Instrument::gain},
        {"pan", &Instrument::pan},
        {"gate", &Instrument::gate},
        {"tune", &Instrument::tune},
        {"hz", &Instrument::baseHz},
        {"cut", &Instrument::cut},
        {"cutto", &Instrument::cutTo},
        {"cuttime", &Instrument::cutTime},
        {"q", &Instrument::q},
        {"glide", &Instrument::glide},
        {"glidetime", &Instrument::glideTime},
        {"bendto", &Instrument::bendTo},
        {"bendtime", &Instrument::bendTime},
        {"vib", &Instrument::vib},
        {"vibrate", &Instrument::vibRate},
        {"vibdelay", &Instrument::vibDelay},
        {"detune", &Instrument::detune},
        {"spread", &Instrument::spread},
        {"fm", &Instrument::fmRatio},
        {"fmi", &Instrument::fmIndex},
        {"fmdecay", &Instrument::fmDecay},
        {"noise", &Instrument::noise},
        {"drive", &Instrument::drive},
        {"echo", &Instrument::echo},
        {"echosteps", &Instrument::echoSteps},
        {"echofb", &Instrument::echoFb},
        {"echomix", &Instrument::echoMix},
        {"reverb", &Instrument::reverbSend},
    };
    if (key == "unison") {
        if (v < 1 || v > 8) return err = "unison must be 1..8", false;
        in.unison = int(v);
        return true;
    }
    auto it = fields.find(key);
    if (it == fields.end()) return err = "unknown instrument parameter '" + key + "'", false;
    in.*(it->second) = v;
    if (in.a < 0 || in.d < 0 || in.r < 0 || in.cutTime <= 0 || in.glideTime <= 0 || in.bendTime <= 0 ||
        in.fmDecay <= 0 || in.q <= 0 || in.cut <= 0 || in.baseHz <= 0)
        return err = "parameter '" + key + "' out of range", false;
    in.echoFb = std::clamp(in.echoFb, 0.0, 0.95);
    return true;
}

// One token of a sequencer track: a note name, a chord degree (1 3 5 7 8 2 4 6 9 10 12),
// 'c' (the whole chord), 'x' (the instrument's own note), '.' (rest) or '-' (hold).
// Suffixes: ' (octave up), _ (octave down), :v (velocity).
struct Step {
    enum Kind { Rest, Hold, Notes } kind = Rest;
    std::vector<double> midi;  // for Notes
    double vel = 1;
};

bool parseStep(const std::string& tok, const Chord& chord, int oct, double instBaseMidi, Step& st, std::string& err) {
    st = Step{};
    if (tok == ".") return true;
    if (tok == "-") return st.kind = Step::Hold, true;
    std::string body = tok;
    auto colon = body.find(':');
    if (colon != std::string::npos) {
        if (!parseNumber(body.substr(colon + 1), st.vel) || st.vel < 0)
            return err = "bad velocity in '" + tok + "'", false;
        body = body.substr(0, colon);
    }
    int shift = 0;
    while (!body.empty() && (body.back() == '\'' || body.back() == '_')) {
        shift += body.back() == '\'' ? 12 : -12;
        body.pop_back();
    }
    st.kind = Step::Notes;
    // Several notes at once: "C4+E4+G4".
    std::stringstream parts(body);
    std::string part;
    while (std::getline(parts, part, '+')) {
        int m;
        int rootMidi = (oct + 1) * 12 + chord.root;
        if (part == "x") {
            st.midi.push_back(instBaseMidi + shift);
        } else if (part == "c") {
            st.midi.push_back(rootMidi + shift);
            st.midi.push_back(rootMidi + chord.third + shift);
            st.midi.push_back(rootMidi + chord.fifth + shift);
            if (chord.hasSeventh) st.midi.push_back(rootMidi + chord.seventh + shift);
        } else if (parseNoteName(part, m)) {
            st.midi.push_back(m + shift);
        } else {
            static const std::map<std::string, int> degrees = {{"1", 0},  {"2", 2},  {"4", 5},   {"6", 9},
                                                               {"8", 12}, {"9", 14}, {"11", 17}, {"13", 21}};
            auto it = degrees.find(part);
            int off;
            if (it != degrees.end())
                off = it->second;
            else if (part == "3")
                off = chord.third;
            else if (part == "5")
                off = chord.fifth;
            else if (part == "7")
                off = chord.seventh;
            else if (part == "10")
                off = chord.third + 12;
            else if (part == "12")
                off = chord.fifth + 12;
            else
                return err = "bad step '" + tok + "'", false;
            st.midi.push_back(rootMidi + off + shift);
        }
    }
    return true;
}

struct PendingTrack {
    std::string inst;
    int res = 1, oct = 4, line = 0;
    std::vector<std::string> tokens;
};

double stepSeconds(const Recipe& r) { return 60.0 / r.tempo * 4.0 / r.steps; }

// Whole loop length in samples, rounded to whole MP3 frames (1152 samples) so that every
// encoder frame is full and the loop length survives encoding exactly.
long loopSamples(const Recipe& r) {
    double secs = stepSeconds(r) * r.steps * r.bars;
    long n = std::lround(secs * r.rate / 1152.0) * 1152;
    return std::max<long>(n, 1152);
}

bool expandTracks(Recipe& r, const std::vector<PendingTrack>& tracks, std::string& err) {
    std::vector<Chord> chords;
    for (auto& name : r.chords) {
        Chord c;
        if (!parseChord(name, c)) return err = "bad chord '" + name + "'", false;
        chords.push_back(c);
    }
    if (chords.empty()) chords.push_back(Chord{});
    int chordSteps = r.chordSteps > 0 ? r.chordSteps : r.steps;
    int totalSteps = r.steps * r.bars;
    // Steps are placed on the grid of the exact loop length, so the last bar ends on the seam.
    double stepLen = double(loopSamples(r)) / r.rate / totalSteps;
    for (auto& t : tracks) {
        auto instIt = r.insts.find(t.inst);
        if (instIt == r.insts.end())
            return err = "line " + std::to_string(t.line) + ": unknown instrument '" + t.inst + "'", false;
        const Instrument& in = instIt->second;
        if (t.tokens.empty()) return err = "line " + std::to_string(t.line) + ": empty track", false;
        double baseMidi = 69.0 + 12.0 * std::log2(in.baseHz / 440.0);
        int n = int(t.tokens.size());
        int count = (totalSteps + t.res - 1) / t.res;
        // The pattern repeats to fill the loop; a note holds through following '-' tokens,
        // also across the seam (the tail wraps to the start).
        for (int i = 0; i < count; ++i) {
            int stepIndex = i * t.res;
            const Chord& chord = chords[(stepIndex / chordSteps) % chords.size()];
            Step st;
            if (!parseStep(t.tokens[i % n], chord, t.oct, baseMidi, st, err)) {
                err = "line " + std::to_string(t.line) + ": " + err;
                return false;
            }
            if (st.kind != Step::Notes) continue;
            int len = 1;
            while (len < n && t.tokens[(i + len) % n] == "-" && len < count) len++;
            double start = stepIndex * stepLen;
            if (stepIndex % 2 == 1) start += r.swing * stepLen;
            for (double m : st.midi) {
                Note note;
                note.inst = t.inst;
                note.start = start;
                note.dur = len * t.res * stepLen * in.gate;
                note.hz = midiToHz(m + r.transpose);
                note.vel = st.vel;
                r.notes.push_back(note);
            }
        }
    }
    return true;
}

bool parseRecipe(const std::string& text, Recipe& r, std::string& err) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::vector<PendingTrack> tracks;
    auto fail = [&](const std::string& what) {
        err = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        lineNo++;
        // A comment starts with '#' at the start of a word ("F#4" is a note).
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                line.resize(i);
                break;
            }
        }
        std::istringstream ls(line);
        std::vector<std::string> w;
        std::string tok;
        while (ls >> tok) w.push_back(tok);
        if (w.empty()) continue;
        const std::string& cmd = w[0];
        auto num = [&](size_t i, double& v) {
            if (i >= w.size() || !parseNumber(w[i], v)) return fail("'" + cmd + "' needs a number"), false;
            return true;
        };
        double v;
        if (cmd == ">") {
            if (tracks.empty()) return fail("'>' continues a track, but there is none");
            tracks.back().tokens.insert(tracks.back().tokens.end(), w.begin() + 1, w.end());
        } else if (cmd == "rate") {
            if (!num(1, v) || v < 8000 || v > 96000) return fail("rate must be 8000..96000");
            r.rate = int(v);
        } else if (cmd == "channels") {
            if (!num(1, v) || (v != 1 && v != 2)) return fail("channels must be 1 or 2");
            r.channels = int(v);
        } else if (cmd == "loop") {
            r.loop = true;
        } else if (cmd == "length") {
            if (!num(1, v) || v <= 0 || v > 120) return fail("length must be 0..120 s");
            r.length = v;
        } else if (cmd == "tempo") {
            if (!num(1, v) || v < 20 || v > 400) return fail("tempo must be 20..400");
            r.tempo = v;
        } else if (cmd == "swing") {
            if (!num(1, v) || v < 0 || v > 0.5) return fail("swing must be 0..0.5");
            r.swing = v;
        } else if (cmd == "steps" || cmd == "bars" || cmd == "chordsteps") {
            if (!num(1, v) || v < 1 || v > 256) return fail(cmd + " must be 1..256");
            (cmd == "steps" ? r.steps : cmd == "bars" ? r.bars : r.chordSteps) = int(v);
        } else if (cmd == "seed") {
            if (!num(1, v)) return false;
            r.seed = uint64_t(v);
        } else if (cmd == "transpose") {
            if (!num(1, v)) return false;
            r.transpose = v;
        } else if (cmd == "normalize") {
            // normalize <target dB> [window <s> | whole] [ceiling <dB>]
            if (!num(1, v) || v > 0) return fail("normalize needs a target in dBFS (<= 0)");
            r.normalizeDb = v;
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "whole")
                    r.windowed = false;
                else if (w[i] == "window" && num(i + 1, v) && v > 0)
                    r.window = v, ++i;
                else if (w[i] == "ceiling" && num(i + 1, v) && v <= 0)
                    r.ceilingDb = v, ++i;
                else
                    return fail("bad normalize option '" + w[i] + "'");
            }
        } else if (cmd == "reverb") {
            if (!num(1, v) || v < 0 || v > 1) return fail("reverb mix must be 0..1");
            r.reverbMix = v;
            if (w.size() > 2 && (!num(2, r.reverbSize) || r.reverbSize < 0 || r.reverbSize > 0.98))
                return fail("reverb size must be 0..0.98");
            if (w.size() > 3 && (!num(3, r.reverbDamp) || r.reverbDamp < 0 || r.reverbDamp > 1))
                return fail("reverb damping must be 0..1");
        } else if (cmd == "fade") {
            if (!num(1, r.fadeIn) || !num(2, r.fadeOut) || r.fadeIn < 0 || r.fadeOut < 0)
                return fail("fade needs two lengths in ms");
        } else if (cmd == "chords") {
            r.chords.assign(w.begin() + 1, w.end());
        } else if (cmd == "inst") {
            if (w.size() < 2) return fail("inst needs a name");
            Instrument inst;
            size_t first = 2;
            // "inst name like other k=v ...": start from another instrument.
            if (w.size() > 3 && w[2] == "like") {
                auto it = r.insts.find(w[3]);
                if (it == r.insts.end()) return fail("unknown instrument '" + w[3] + "'");
                inst = it->second;
                first = 4;
            }
            for (size_t i = first; i < w.size(); ++i) {
                auto eq = w[i].find('=');
                if (eq == std::string::npos) return fail("expected key=value, got '" + w[i] + "'");
                std::string e;
                if (!setInstParam(inst, w[i].substr(0, eq), w[i].substr(eq + 1), e)) return fail(e);
            }
            r.insts[w[1]] = inst;
        } else if (cmd == "hit") {
            // hit <inst> <time s> <duration s> <note|hz> [velocity]
            if (w.size() < 5) return fail("hit needs: inst time duration note [velocity]");
            if (!r.insts.count(w[1])) return fail("unknown instrument '" + w[1] + "'");
            Note n;
            n.inst = w[1];
            if (!num(2, n.start) || !num(3, n.dur) || n.start < 0 || n.dur < 0) return fail("bad time or duration");
            int m;
            if (parseNoteName(w[4], m))
                n.hz = midiToHz(m + r.transpose);
            else if (w[4] == "x")
                n.hz = r.insts[w[1]].baseHz;
            else if (!num(4, n.hz) || n.hz <= 0)
                return fail("bad note '" + w[4] + "'");
            if (w.size() > 5 && (!num(5, n.vel) || n.vel < 0)) return fail("bad velocity");
            r.notes.push_back(n);
        } else if (cmd == "track") {
            // track <inst> [res=n] [oct=n] tokens...
            if (w.size() < 2) return fail("track needs an instrument");
            PendingTrack t;
            t.inst = w[1];
            t.line = lineNo;
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i].rfind("res=", 0) == 0 && parseNumber(w[i].substr(4), v) && v >= 1)
                    t.res = int(v);
                else if (w[i].rfind("oct=", 0) == 0 && parseNumber(w[i].substr(4), v))
                    t.oct = int(v);
                else
                    t.tokens.push_back(w[i]);
            }
            tracks.push_back(t);
        } else if (cmd == "|") {
            // bar separators on their own are decoration
        } else {
            return fail("unknown command '" + cmd + "'");
        }
    }
    // Bar lines inside tracks are only for reading; "tok*n" stands for n copies of tok.
    for (auto& t : tracks) {
        std::vector<std::string> expanded;
        for (const auto& tok : t.tokens) {
            if (tok == "|") continue;
            auto star = tok.rfind('*');
            if (star == std::string::npos) {
                expanded.push_back(tok);
                continue;
            }
            double count;
            if (star == 0 || !parseNumber(tok.substr(star + 1), count) || count < 1 || count > 4096 ||
                count != std::floor(count)) {
                lineNo = t.line;
                return fail("bad repeat '" + tok + "'");
            }
            expanded.insert(expanded.end(), size_t(count), tok.substr(0, star));
        }
        t.tokens.swap(expanded);
    }
    if (!tracks.empty() && !r.loop) {
        lineNo = tracks.front().line;
        return fail("tracks need 'loop' (effects use 'hit')");
    }
    if (!expandTracks(r, tracks, err)) return false;
    if (r.notes.empty()) {
        lineNo = 0;
        return fail("the recipe plays no note");
    }
    return true;
}

// Topology-preserving state-variable filter (stable under fast cutoff changes).
struct Svf {
    double ic1 = 0, ic2 = 0;
    double process(double x, double cutHz, double q, Filter type, double rate) {
        double fc = std::clamp(cutHz, 10.0, rate * 0.45);
        double g = std::tan(kPi * fc / rate);
        double k = 1.0 / q;
        double a1 = 1.0 / (1.0 + g * (g + k));
        double a2 = g * a1, a3 = g * a2;
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        switch (type) {
            case Filter::Low:
                return v2;
            case Filter::Band:
                return v1;
            case Filter::High:
                return x - k * v1 - v2;
            default:
                return x;
        }
    }
};

double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double oscillator(Wave w, double phase, double dt, double duty) {
    switch (w) {
        case Wave::Sine:
            return std::sin(2 * kPi * phase);
        case Wave::Tri:
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::Saw:
            return 2.0 * phase - 1.0 - polyBlep(phase, dt);
        case Wave::Square:
        case Wave::Pulse: {
            double pw = w == Wave::Square ? 0.5 : std::clamp(duty, 0.05, 0.95);
            double v = phase < pw ? 1.0 : -1.0;
            v += polyBlep(phase, dt);
            double p2 = phase - pw;
            if (p2 < 0) p2 += 1.0;
            v -= polyBlep(p2, dt);
            return v;
        }
        default:
            return 0.0;
    }
}

double envelope(const Instrument& in, double t, double noteOff) {
    auto level = [&](double tt) {
        if (tt < in.a) return in.a > 0 ? tt / in.a : 1.0;
        double x = in.d > 0 ? (tt - in.a) / in.d : 1.0;
        if (x >= 1) return in.s;
        double c = (1 - x) * (1 - x);
        return in.s + (1 - in.s) * c;
    };
    if (t < noteOff) return level(t);
    double l0 = level(noteOff);
    if (in.r <= 0) return 0.0;
    double x = (t - noteOff) / in.r;
    if (x >= 1) return 0.0;
    return l0 * (1 - x) * (1 - x);
}

double noteLength(const Instrument& in, const Note& n) {
    double off = n.dur;
    // A percussive sound (no sustain) ends when its decay does, however long it is held.
    if (in.s <= 0) off = std::min(off, in.a + in.d);
    return off + in.r;
}

// Adds one note to the two-channel bus. In a loop, whatever runs past the end wraps to the
// start, so the seam carries the same tails as every other bar line.
void renderNote(const Recipe& r, const Instrument& in, const Note& n, uint64_t seed, std::vector<double>& L,
                std::vector<double>& R, long total) {
    double rate = r.rate;
    double noteOff = n.dur;
    if (in.s <= 0) noteOff = std::min(noteOff, in.a + in.d);
    long len = long(std::ceil(noteLength(in, n) * rate));
    long start = std::lround(n.start * rate);
    Rng rng(seed);
    int voices = in.unison;
    std::vector<double> phase(voices), fmPhase(voices);
    std::vector<Svf> filtL(voices), filtR(voices);
    for (int v = 0; v < voices; ++v) phase[v] = voices > 1 ? (rng.next() * 0.5 + 0.5) : 0.0;
    double baseHz = n.hz * std::pow(2.0, in.tune / 12.0);
    bool hasCutEnv = in.cutTo > 0;
    double amp = in.gain * n.vel / std::sqrt(double(voices));
    for (long i = 0; i < len; ++i) {
        double t = i / rate;
        double env = envelope(in, t, noteOff);
        double glide = 1.0 + (in.glide - 1.0) * std::exp(-t / in.glideTime);
        double bend = std::pow(in.bendTo, std::min(t / in.bendTime, 1.0));
        double vib = 0;
        if (in.vib > 0 && t > in.vibDelay)
            vib = in.vib * std::sin(2 * kPi * in.vibRate * (t - in.vibDelay)) * std::min(1.0, (t - in.vibDelay) / 0.2);
        double hz = baseHz * glide * bend * std::pow(2.0, vib / 12.0);
        double cut = hasCutEnv ? in.cutTo * std::pow(in.cut / in.cutTo, std::exp(-t / in.cutTime)) : in.cut;
        double fmIdx = in.fmIndex * std::exp(-t / in.fmDecay);
        double outL = 0, outR = 0;
        for (int v = 0; v < voices; ++v) {
            double det = voices > 1 ? in.detune * (2.0 * v / (voices - 1) - 1.0) : 0.0;
            double f = hz * std::pow(2.0, det / 1200.0);
            double dt = std::min(f / rate, 0.5);
            double p = phase[v];
            if (in.fmRatio > 0) {
                p += fmIdx * std::sin(2 * kPi * fmPhase[v]) / (2 * kPi);
                p -= std::floor(p);
                fmPhase[v] += f * in.fmRatio / rate;
                fmPhase[v] -= std::floor(fmPhase[v]);
            }
            double s = in.wave == Wave::Noise ? rng.next() : oscillator(in.wave, p, dt, in.duty);
            if (in.noise > 0) s += in.noise * rng.next();
            phase[v] += dt;
            phase[v] -= std::floor(phase[v]);
            double pan = in.pan;
            if (voices > 1) pan += in.spread * (2.0 * v / (voices - 1) - 1.0);
            pan = std::clamp(pan, -1.0, 1.0);
            double sl = s, sr = s;
            if (in.filter != Filter::None) {
                sl = filtL[v].process(s, cut, in.q, in.filter, rate);
                sr = r.channels == 2 && voices > 1 ? filtR[v].process(s, cut, in.q, in.filter, rate) : sl;
                if (voices == 1) sr = sl;
            }
            double angle = (pan + 1.0) * kPi / 4.0;
            outL += sl * std::cos(angle) * std::sqrt(2.0);
            outR += sr * std::sin(angle) * std::sqrt(2.0);
        }
        outL *= env * amp;
        outR *= env * amp;
        if (in.drive > 0) {
            double k = std::tanh(in.drive);
            outL = std::tanh(in.drive * outL) / k;
            outR = std::tanh(in.drive * outR) / k;
        }
        long idx = start + i;
        if (r.loop)
            idx %= total;
        else if (idx >= total)
            break;
        L[idx] += outL;
        R[idx] += outR;
    }
}

// Runs a stateful process over the buffer; in a loop it runs twice and keeps the second pass,
// so the state at the seam is the state the loop itself leaves behind.
template <class Fn>
void processBus(bool loop, std::vector<double>& L, std::vector<double>& R, Fn&& fn) {
    size_t n = L.size();
    std::vector<double> outL(n), outR(n);
    int passes = loop ? 2 : 1;
    for (int p = 0; p < passes; ++p) {
        for (size_t i = 0; i < n; ++i) {
            double l = L[i], r = R[i];
            fn(l, r);
            if (p == passes - 1) outL[i] = l, outR[i] = r;
        }
    }
    L.swap(outL);
    R.swap(outR);
}

struct Echo {
    std::vector<double> bufL, bufR;
    size_t pos = 0;
    double fb, mix;
    Echo(size_t delay, double fb_, double mix_)
        : bufL(std::max<size_t>(delay, 1)), bufR(bufL.size()), fb(fb_), mix(mix_) {}
    void operator()(double& l, double& r) {
        double dl = bufL[pos], dr = bufR[pos];
        // Ping-pong: each repeat crosses to the other side.
        bufL[pos] = l + dr * fb;
        bufR[pos] = r + dl * fb;
        pos = (pos + 1) % bufL.size();
        l += dr * mix;
        r += dl * mix;
    }
};

// A small plate of parallel combs and series all-passes per side.
struct Reverb {
    struct Comb {
        std::vector<double> b;
        size_t p = 0;
        double store = 0;
        double run(double x, double fb, double damp) {
            double y = b[p];
            store = y * (1 - damp) + store * damp;
            b[p] = x + store * fb;
            p = (p + 1) % b.size();
            return y;
        }
    };
    struct AllPass {
        std::vector<double> b;
        size_t p = 0;
        double run(double x) {
            double y = b[p];
            b[p] = x + y * 0.5;
            p = (p + 1) % b.size();
            return y - x;
        }
    };
    std::vector<Comb> cl, cr;
    std::vector<AllPass> al, ar;
    double fb, damp, mix;
    Reverb(int rate, double size, double damp_, double mix_) : fb(0.7 + 0.28 * size), damp(damp_), mix(mix_) {
        static const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491};
        static const int alls[] = {556, 441, 341};
        double scale = rate / 44100.0;
        for (int c : combs) {
            cl.push_back({std::vector<double>(size_t(c * scale)), 0, 0});
            cr.push_back({std::vector<double>(size_t((c + 23) * scale)), 0, 0});
        }
        for (int a : alls) {
            al.push_back({std::vector<double>(size_t(a * scale)), 0});
            ar.push_back({std::vector<double>(size_t((a + 23) * scale)), 0});
        }
    }
    void operator()(double& l, double& r) {
        double in = (l + r) * 0.05;
        double wl = 0, wr = 0;
        for (auto& c : cl) wl += c.run(in, fb, damp);
        for (auto& c : cr) wr += c.run(in, fb, damp);
        for (auto& a : al) wl = a.run(wl);
        for (auto& a : ar) wr = a.run(wr);
        l = wl * mix;
        r = wr * mix;
    }
};

}  // namespace

bool render(const std::string& recipeText, Rendered& out, std::string& error) {
    Recipe r;
    if (!parseRecipe(recipeText, r, error)) return false;
    long total;
    if (r.loop) {
        total = loopSamples(r);
    } else if (r.length > 0) {
        total = long(std::ceil(r.length * r.rate));
    } else {
        double end = 0;
        for (auto& n : r.notes) end = std::max(end, n.start + noteLength(r.insts.at(n.inst), n));
        total = long(std::ceil(end * r.rate)) + 1;
    }
    if (r.reverbMix > 0 && !r.loop && r.length <= 0) total += long(0.4 * r.rate);  // room for the tail

    // Instruments render to their own bus first, so that each can have its own echo and
    // reverb send.
    std::vector<double> L(total), R(total), revL(total), revR(total);
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> buses;
    for (size_t i = 0; i < r.notes.size(); ++i) {
        const Note& n = r.notes[i];
        auto& bus = buses[n.inst];
        if (bus.first.empty()) bus.first.assign(total, 0.0), bus.second.assign(total, 0.0);
        renderNote(r, r.insts.at(n.inst), n, r.seed * 1000003ull + i, bus.first, bus.second, total);
    }
    for (auto& [name, bus] : buses) {
        const Instrument& in = r.insts.at(name);
        double echoSec = in.echoSteps > 0 ? in.echoSteps * stepSeconds(r) : in.echo;
        if (echoSec > 0 && in.echoMix > 0)
            processBus(r.loop, bus.first, bus.second, Echo(size_t(echoSec * r.rate), in.echoFb, in.echoMix));
        for (long i = 0; i < total; ++i) {
            L[i] += bus.first[i];
            R[i] += bus.second[i];
            revL[i] += bus.first[i] * in.reverbSend;
            revR[i] += bus.second[i] * in.reverbSend;
        }
    }
    if (r.reverbMix > 0) {
        processBus(r.loop, revL, revR, Reverb(r.rate, r.reverbSize, r.reverbDamp, r.reverbMix));
        for (long i = 0; i < total; ++i) L[i] += revL[i], R[i] += revR[i];
    }
    if (r.channels == 1) {
        for (long i = 0; i < total; ++i) L[i] = R[i] = 0.5 * (L[i] + R[i]);
    }

    // Loudness: the RMS of the loudest window (effects) or of the whole sound (music) is
    // brought to the target; peaks above the ceiling are then rounded off softly.
    auto rmsOf = [&](long from, long to) {
        double sum = 0;
        for (long i = from; i < to; ++i) sum += L[i] * L[i] + R[i] * R[i];
        return std::sqrt(sum / std::max<long>(1, 2 * (to - from)));
    };
    double loud = 0;
    if (r.windowed) {
        long win = std::min<long>(total, std::max<long>(1, long(r.window * r.rate)));
        long hop = std::max<long>(1, win / 4);
        for (long s = 0; s + win <= total; s += hop) loud = std::max(loud, rmsOf(s, s + win));
    } else {
        loud = rmsOf(0, total);
    }
    if (loud <= 1e-9) return error = "the recipe renders silence", false;
    double gain = dbToGain(r.normalizeDb) / loud;
    double ceiling = dbToGain(r.ceilingDb);
    double knee = ceiling * 0.7;
    auto limit = [&](double x) {
        double a = std::fabs(x);
        if (a <= knee) return x;
        double y = knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
        return x < 0 ? -y : y;
    };
    out.rate = r.rate;
    out.channels = r.channels;
    out.loop = r.loop;
    out.samples.assign(size_t(total) * r.channels, 0.f);
    long fadeIn = long(r.fadeIn / 1000.0 * r.rate), fadeOut = long(r.fadeOut / 1000.0 * r.rate);
    double peak = 0, sum = 0;
    for (long i = 0; i < total; ++i) {
        double f = 1.0;
        if (i < fadeIn) f *= double(i) / fadeIn;
        if (total - 1 - i < fadeOut) f *= double(total - 1 - i) / fadeOut;
        double l = limit(L[i] * gain) * f, rr = limit(R[i] * gain) * f;
        if (r.channels == 1) {
            out.samples[i] = float(l);
        } else {
            out.samples[2 * i] = float(l);
            out.samples[2 * i + 1] = float(rr);
        }
        peak = std::max({peak, std::fabs(l), std::fabs(rr)});
        sum += l * l + rr * rr;
    }
    out.peakDb = gainToDb(peak);
    out.rmsDb = gainToDb(std::sqrt(sum / (2.0 * total)));
    return true;
}

std::vector<uint8_t> encodeWav(const Rendered& r) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    uint32_t dataBytes = uint32_t(r.samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    u32(36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(uint16_t(r.channels));
    u32(uint32_t(r.rate));
    u32(uint32_t(r.rate * r.channels * 2));
    u16(uint16_t(r.channels * 2));
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    for (float s : r.samples) {
        long v = std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0);
        u16(uint16_t(int16_t(v)));
    }
    return b;
}

}  // namespace synth
