/*
 * Records a played game as a text file and plays it back to check that it comes to the same end. A
 * recording starts from the store's contents and two seeds, then keeps input events and frame
 * times in one list, in the order they happened. Writing and parsing share one line format, closed
 * by a checksum. On playback the caller runs prepare(), then nextStep() before each frame until it
 * gives false, then finish(), which compares the game-over lines and the final store with the
 * recorded ones. Both sides hook the engine's log sink, so they depend on the process-wide
 * director, store and log.
 */
#include "desktop/Replay.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/LoadScene.h"
#include "engine/director.h"
#include "engine/particles.h"
#include "engine/safe_file.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "state/Random.h"

namespace app {
namespace {

constexpr const char* kMagic = "fruit-replay";
// Frame times outside this are not a frame of this game.
constexpr float kLongestStep = 1.f;

// FNV-1a in 64 bits: each byte is xored in before the multiplication, and the product wraps modulo
// 2^64. Changing the constants or the order of the two steps would make existing replay files fail
// their checksum.
uint64_t fnv1a(const char* data, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= uint8_t(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Store keys are written with every byte outside [A-Za-z0-9_.-] as %XX, so a key with a
// space or a line break in it stays one word.
std::string encodeKey(const std::string& key) {
    std::string out;
    // The loop variable is unsigned because isalnum takes no negative values, and because a
    // sign-extended byte would print as more than two hex digits and overrun buf.
    for (unsigned char c : key) {
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
            // '%' is not among the characters kept, so it is written as %25 and decodeKey can take
            // each '%' as the start of an escape. For example "a b%" becomes "a%20b%25".
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// The reverse of encodeKey. It gives false for an empty key or for a '%' without two hex digits
// after it, and key may then hold the part decoded so far.
bool decodeKey(const std::string& word, std::string& key) {
    key.clear();
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            key += word[i];
            continue;
        }
        // The length test comes first so that word[i + 2] exists: in "%2" the '%' is at 0 and 0 +
        // 2 >= 2, so the word is refused, while "%20" passes with 2 < 3.
        if (i + 2 >= word.size() || !std::isxdigit(uint8_t(word[i + 1])) || !std::isxdigit(uint8_t(word[i + 2]))) {
            return false;
        }
        key += char(std::strtol(word.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
    }
    return !key.empty();
}

// Numbers go through std::to_chars and std::from_chars, which follow no locale (printf's
// "%a" and strtof would write and want a decimal comma under some).

// As "%a" writes it: "0x1.111112p-6", "-0x1p+0", "0x0p+0".
std::string hexFloat(float v) {
    char buf[48];
    const double d = v;
    // Hexadecimal digits hold the float exactly, so a frame time or a touch position reads back to
    // the same bits. to_chars writes no "0x", so the sign is kept apart and the prefix is put
    // between the two; signbit also keeps the sign of -0.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::hex);
    std::string digits(buf, r.ptr);
    if (!std::isfinite(d)) return (std::signbit(d) ? "-" : "") + digits;
    return (std::signbit(d) ? "-0x" : "0x") + digits;
}

// A decimal or a hexadecimal ("0x...") number, with an optional sign.
bool readFloat(const std::string& word, float& out) {
    std::string_view w(word);
    const bool negative = !w.empty() && w[0] == '-';
    // from_chars accepts neither a leading '+' nor a "0x", so both are taken off here. "-0x1p+0"
    // loses its sign, then its prefix, is read as "1p+0" in hex format, and is negated at the end.
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.remove_prefix(1);
    auto format = std::chars_format::general;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        w.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // from_chars would itself take a minus, so without this test "--1" and "0x-1" would pass as
    // numbers.
    if (w.empty() || w[0] == '-' || w[0] == '+') return false;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), out, format);
    // The whole word must be used up, which refuses "1.5x", and "inf" and "nan", which from_chars
    // can read, are turned away as not finite.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(out)) return false;
    if (negative) out = -out;
    return true;
}

bool readInt(const std::string& word, long lo, long hi, long& out) {
    // The longest 32-bit value, "-2147483648", has 11 characters, so a longer word cannot be in a
    // range used here.
    if (word.empty() || word.size() > 11) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(word.c_str(), &end, 10);
    // A number out of range leaves its value in out although the result is false, so callers must
    // not use out without checking the result.
    return end && *end == '\0' && errno != ERANGE && out >= lo && out <= hi;
}

// The verbs of the event lines. parseReplay tests for the same words as literals, so a change here
// has to be made there too, along with a new format version.
const char* touchWord(eng::InputEvent::Kind k) {
    switch (k) {
        case eng::InputEvent::Kind::TouchBegan:
            return "down";
        case eng::InputEvent::Kind::TouchMoved:
            return "move";
        case eng::InputEvent::Kind::TouchEnded:
            return "up";
        case eng::InputEvent::Kind::TouchCancelled:
            return "cancel";
        case eng::InputEvent::Kind::KeyPressed:
            return "key-down";
        case eng::InputEvent::Kind::KeyReleased:
            return "key-up";
    }
    return "";
}

// Writes the four words that readStoreLine wants: the given verb, the type, the encoded key and
// the value. For example a bool entry "sound" with number 1 gives "store bool sound true".
void storeLine(std::ostringstream& out, const char* word, const eng::Store::Entry& e) {
    out << word << ' ' << (e.isBool ? "bool " : "int ") << encodeKey(e.key) << ' '
        << (e.isBool ? (e.number ? "true" : "false") : std::to_string(e.number)) << '\n';
}

// Reads both "store" and "after" lines; the caller has already looked at w[0]. A bool must be
// spelled true or false, so "bool sound 1" is refused. On failure e may be partly filled.
bool readStoreLine(const std::vector<std::string>& w, eng::Store::Entry& e) {
    if (w.size() != 4 || !decodeKey(w[2], e.key)) return false;
    if (w[1] == "bool") {
        if (w[3] != "true" && w[3] != "false") return false;
        e.isBool = true;
        e.number = w[3] == "true" ? 1 : 0;
        return true;
    }
    long v = 0;
    if (w[1] != "int" || !readInt(w[3], INT32_MIN, INT32_MAX, v)) return false;
    e.isBool = false;
    e.number = int(v);
    return true;
}

// Sends a recorded event through the director's input dispatcher, the same object whose observer
// ReplayRecorder listens to.
void dispatch(const eng::InputEvent& e) {
    eng::InputDispatcher& in = eng::Director::get().input();
    switch (e.kind) {
        case eng::InputEvent::Kind::TouchBegan:
            in.touchBegan(e.id, e.at);
            break;
        case eng::InputEvent::Kind::TouchMoved:
            in.touchMoved(e.id, e.at);
            break;
        case eng::InputEvent::Kind::TouchEnded:
            in.touchEnded(e.id, e.at);
            break;
        case eng::InputEvent::Kind::TouchCancelled:
            in.touchCancelled(e.id, e.at);
            break;
        case eng::InputEvent::Kind::KeyPressed:
            in.keyPressed(e.key);
            break;
        case eng::InputEvent::Kind::KeyReleased:
            in.keyReleased(e.key);
            break;
    }
}

// rfind with position 0 can match only at the start of the line, so this is a prefix test.
// Recorder and player both filter by it, which keeps their two lists comparable.
bool isGameOver(std::string_view tag, std::string_view line) {
    return tag == "game" && line.rfind("game over:", 0) == 0;
}

std::string describe(const eng::Store::Entry& e) {
    return e.key + "=" + (e.isBool ? (e.number ? "true" : "false") : std::to_string(e.number));
}

}  // namespace

// The order of the sections is part of the format: header, events, "end", then the results. Store
// entries come before "events" because parseReplay accepts them only in the header.
std::string writeReplay(const Replay& r) {
    std::ostringstream out;
    out << kMagic << ' ' << Replay::kVersion << '\n';
    out << "level " << r.chapter << ' ' << r.level << '\n';
    out << "seed " << r.seed << '\n';
    out << "particles " << r.particleSeed << '\n';
    for (const eng::Store::Entry& e : r.store) storeLine(out, "store", e);
    out << "events\n";
    for (const Replay::Item& item : r.items) {
        if (item.step) {
            out << "step " << hexFloat(item.dt) << '\n';
            continue;
        }
        const eng::InputEvent& e = item.event;
        out << touchWord(e.kind);
        if (e.kind == eng::InputEvent::Kind::KeyPressed || e.kind == eng::InputEvent::Kind::KeyReleased) {
            out << (e.key == eng::Key::Back ? " back" : " other") << '\n';
        } else {
            out << ' ' << e.id << ' ' << hexFloat(e.at.x) << ' ' << hexFloat(e.at.y) << '\n';
        }
    }
    out << "end\n";
    for (const std::string& line : r.gameOvers) out << "over " << line << '\n';
    for (const eng::Store::Entry& e : r.storeAfter) storeLine(out, "after", e);
    std::string text = out.str();
    char sum[40];
    // The sum covers the text up to and including the line break before the checksum line. The
    // zero padding to 16 digits matters, as parseReplay checks the exact length of this line.
    std::snprintf(sum, sizeof sum, "checksum %016" PRIx64 "\n", fnv1a(text.data(), text.size()));
    return text + sum;
}

// Gives the replay, or nullopt with the reason in error. The version is tested before the
// checksum, so a file of another version is reported as such and its remaining lines are not
// interpreted.
std::optional<Replay> parseReplay(const std::string& text, std::string& error) {
    const std::string magic = std::string(kMagic) + " ";
    if (text.rfind(magic, 0) != 0) {
        error = "not a replay file";
        return std::nullopt;
    }
    {
        long version = 0;
        const size_t eol = text.find('\n');
        const std::string word =
            text.substr(magic.size(), eol == std::string::npos ? std::string::npos : eol - magic.size());
        if (!readInt(word, 0, INT32_MAX, version)) {
            error = "not a replay file";
            return std::nullopt;
        }
        if (version != Replay::kVersion) {
            error = "replay format version " + word + "; this game reads version " + std::to_string(Replay::kVersion);
            // An older replay was played by other rules: it would come to another end.
            if (version < Replay::kVersion)
                error += " (recorded by an older game, whose play differs: record it again)";
            return std::nullopt;
        }
    }
    // The last line is the checksum of everything before it: a file that was cut short or
    // changed anywhere is refused before any of it is played.
    const size_t lastStart = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
    uint64_t sum = 0;
    if (text.empty() || text.back() != '\n' || lastStart == std::string::npos ||
        std::sscanf(text.c_str() + lastStart + 1, "checksum %16" SCNx64 "\n", &sum) != 1 ||
        text.size() - lastStart - 1 != std::strlen("checksum ") + 16 + 1) {
        error = "damaged (it has no checksum line at its end: cut short?)";
        return std::nullopt;
    }
    if (fnv1a(text.data(), lastStart + 1) != sum) {
        error = "damaged (its checksum does not match its contents)";
        return std::nullopt;
    }

    Replay r;
    std::istringstream lines(text.substr(0, lastStart + 1));
    std::string raw;
    int lineNo = 0;
    // The part moves only forward, from Header to Events to End, and each part accepts its own
    // verbs. A "step" before "events" or a "store" after it is therefore an unknown line.
    enum class Part { Header, Events, End } part = Part::Header;
    bool haveLevel = false, haveSeed = false, haveParticles = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    std::getline(lines, raw);  // the first line, read above
    lineNo = 1;
    while (std::getline(lines, raw)) {
        ++lineNo;
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        // Besides refusing blank lines, this guarantees that w[0] exists below.
        if (w.empty()) return fail("empty line");
        const std::string& verb = w[0];
        if (part == Part::Header) {
            long a = 0, b = 0;
            if (verb == "level") {
                if (w.size() != 3 || !readInt(w[1], 1, chapters::kChapterCount, a) ||
                    !readInt(w[2], 1, chapters::kLevelsPerChapter, b)) {
                    return fail("expected: level CHAPTER(1-" + std::to_string(chapters::kChapterCount) + ") LEVEL(1-" +
                                std::to_string(chapters::kLevelsPerChapter) + ")");
                }
                r.chapter = int(a);
                r.level = int(b);
                haveLevel = true;
            } else if (verb == "seed" || verb == "particles") {
                // Seeds are unsigned 32-bit values, so the upper limit is UINT32_MAX and not
                // INT32_MAX.
                if (w.size() != 2 || !readInt(w[1], 0, long(UINT32_MAX), a)) return fail("expected: " + verb + " N");
                (verb == "seed" ? r.seed : r.particleSeed) = unsigned(a);
                (verb == "seed" ? haveSeed : haveParticles) = true;
            } else if (verb == "store") {
                eng::Store::Entry e;
                if (!readStoreLine(w, e)) return fail("expected: store bool|int KEY VALUE");
                r.store.push_back(e);
            } else if (verb == "events") {
                if (w.size() != 1) return fail("expected: events");
                // Level and both seeds have no usable default for a replay, so their absence is an
                // error. Store lines may be missing: the game then started from an empty store.
                if (!haveLevel || !haveSeed || !haveParticles) return fail("level, seed and particles come first");
                part = Part::Events;
            } else {
                return fail("unknown line '" + verb + "'");
            }
            continue;
        }
        if (part == Part::Events) {
            Replay::Item item;
            eng::InputEvent& e = item.event;
            if (verb == "step") {
                if (w.size() != 2 || !readFloat(w[1], item.dt) || item.dt < 0.f || item.dt > kLongestStep) {
                    return fail("expected: step SECONDS (0 to 1)");
                }
                item.step = true;
            } else if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
                long id = 0;
                if (w.size() != 4 || !readInt(w[1], INT32_MIN, INT32_MAX, id) || !readFloat(w[2], e.at.x) ||
                    !readFloat(w[3], e.at.y)) {
                    return fail("expected: " + verb + " ID X Y");
                }
                e.id = int(id);
                e.kind = verb == "down"   ? eng::InputEvent::Kind::TouchBegan
                         : verb == "move" ? eng::InputEvent::Kind::TouchMoved
                         : verb == "up"   ? eng::InputEvent::Kind::TouchEnded
                                          : eng::InputEvent::Kind::TouchCancelled;
            } else if (verb == "key-down" || verb == "key-up") {
                if (w.size() != 2 || (w[1] != "back" && w[1] != "other"))
                    return fail("expected: " + verb + " back|other");
                e.kind = verb == "key-down" ? eng::InputEvent::Kind::KeyPressed : eng::InputEvent::Kind::KeyReleased;
                e.key = w[1] == "back" ? eng::Key::Back : eng::Key::Other;
            } else if (verb == "end") {
                if (w.size() != 1) return fail("expected: end");
                part = Part::End;
                // Skips the push_back below, so the end marker does not become an item.
                continue;
            } else {
                return fail("unknown line '" + verb + "'");
            }
            r.items.push_back(item);
            continue;
        }
        if (verb == "over") {
            // Taken from the raw line, not from the split words, because splitting loses the
            // spacing and ReplayPlayer::finish compares these texts exactly.
            r.gameOvers.push_back(raw.substr(raw.find("over ") + 5));
        } else if (verb == "after") {
            eng::Store::Entry e;
            if (!readStoreLine(w, e)) return fail("expected: after bool|int KEY VALUE");
            r.storeAfter.push_back(e);
        } else {
            return fail("unknown line '" + verb + "'");
        }
    }
    if (part != Part::End) {
        error = "damaged (no end line)";
        return std::nullopt;
    }
    return r;
}

// ---------------------------------------------------------------- recording

ReplayRecorder::ReplayRecorder(std::string path, int chapter, int level, unsigned seed, unsigned particleSeed)
    : path_(std::move(path)) {
    replay_.chapter = chapter;
    replay_.level = level;
    replay_.seed = seed;
    replay_.particleSeed = particleSeed;
    // The snapshot is taken before init(), so it is the store as it stood before the game read it.
    // The seed is merely noted here, while the particle seed is also put into effect.
    replay_.store = eng::Store::get().entries();
    eng::ParticleSystem::setSeedBase(particleSeed);
    // The game reads the player's state from the store; what it holds now is all it starts from.
    GameManager::getInstance()->init();
    eng::Director& d = eng::Director::get();
    frames_ = d.frames();
    // Events and steps go into the same list, which is what fixes between which two frames an
    // event fell. Both callbacks hold this, so the recorder must stay at its address until its
    // destructor has removed them.
    d.input().setObserver([this](const eng::InputEvent& e) { replay_.items.push_back({false, 0.f, e}); });
    previousSink_ = eng::log::setSink([this](std::string_view tag, std::string_view line) {
        if (isGameOver(tag, line)) replay_.gameOvers.emplace_back(line);
        if (previousSink_) previousSink_(tag, line);
    });
}

ReplayRecorder::~ReplayRecorder() {
    eng::Director::get().input().setObserver({});
    // finish() already stops the observer, but the log sink stays in place until here. The sink
    // saved in the constructor is put back, so sinks installed on top of each other have to be
    // undone in reverse order.
    eng::log::setSink(std::move(previousSink_));
}

// To be called after each frame. If the director's frame count has not moved, no step was made and
// none is recorded; if it moved by more than one between calls, only the last step's time would be
// kept.
void ReplayRecorder::afterFrame() {
    eng::Director& d = eng::Director::get();
    if (d.frames() == frames_) return;
    frames_ = d.frames();
    replay_.items.push_back({true, d.lastStepTime(), {}});
}

// To be called once the game is over, since the store as it is now becomes the end that playback
// must reach. The observer goes first, so later input is not recorded.
bool ReplayRecorder::finish() {
    eng::Director::get().input().setObserver({});
    replay_.storeAfter = eng::Store::get().entries();
    const std::string text = writeReplay(replay_);
    if (eng::replaceFile(path_, text) == eng::Replaced::NotWritten) {
        std::fprintf(stderr, "fruitgame: cannot write the replay %s: %s\n", path_.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- playing back

std::unique_ptr<ReplayPlayer> ReplayPlayer::open(const std::string& path, std::string& error) {
    // Opened as binary because the checksum is taken over the exact bytes, line breaks included.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << f.rdbuf();
    std::optional<Replay> r = parseReplay(text.str(), error);
    if (!r) return nullptr;
    std::unique_ptr<ReplayPlayer> p(new ReplayPlayer());
    p->replay_ = std::move(*r);
    return p;
}

ReplayPlayer::~ReplayPlayer() { eng::log::setSink(std::move(previousSink_)); }

// Must succeed before the first nextStep(). The store is pointed at a temporary folder before any
// recorded value is set, so these writes do not go to the folder used until then.
bool ReplayPlayer::prepare() {
    storeDir_ = std::make_unique<TempFolder>("fruit-replay");
    if (!storeDir_->ok()) {
        std::fprintf(stderr, "fruitgame: no folder for the replay's store: %s\n", storeDir_->error().c_str());
        return false;
    }
    eng::Store& store = eng::Store::get();
    store.setDirectory(storeDir_->path());
    for (const eng::Store::Entry& e : replay_.store) {
        if (e.isBool) {
            store.setBool(e.key, e.number != 0);
        } else {
            store.setInt(e.key, e.number);
        }
    }
    // init() has to follow the loop above, as the game takes its state from the store. The seeds
    // are set before the level is asked for, so that its random draws start from the recorded
    // values.
    GameManager::getInstance()->init();
    setFixedSeed(replay_.seed);
    eng::ParticleSystem::setSeedBase(replay_.particleSeed);
    LoadScene::playAfterLoading(replay_.chapter, replay_.level);
    previousSink_ = eng::log::setSink([this](std::string_view tag, std::string_view line) {
        if (isGameOver(tag, line)) gameOvers_.emplace_back(line);
        if (previousSink_) previousSink_(tag, line);
    });
    return true;
}

// Delivers the events recorded ahead of the next step, then gives that step's time. With the items
// down, move, step, up, the first call sends down and move and returns true; the second sends up
// and returns false, leaving dt as it was.
bool ReplayPlayer::nextStep(float& dt) {
    while (next_ < replay_.items.size() && !replay_.items[next_].step) dispatch(replay_.items[next_++].event);
    if (next_ >= replay_.items.size()) return false;
    dt = replay_.items[next_++].dt;
    return true;
}

// Returns 0 when the replay came to the recorded end and 1 otherwise, after printing each
// difference found.
int ReplayPlayer::finish() {
    std::vector<std::string> differences;
    // Running to the longer of the two lists makes a missing or an extra game over show up, with
    // "(none)" for the side that lacks it.
    const size_t overs = std::max(gameOvers_.size(), replay_.gameOvers.size());
    for (size_t i = 0; i < overs; ++i) {
        const std::string recorded = i < replay_.gameOvers.size() ? replay_.gameOvers[i] : "(none)";
        const std::string played = i < gameOvers_.size() ? gameOvers_[i] : "(none)";
        if (recorded != played) differences.push_back("recorded '" + recorded + "', played '" + played + "'");
    }
    const std::vector<eng::Store::Entry> after = eng::Store::get().entries();
    // Entries are compared in sequence, so their order and number count as well as their values. A
    // mismatch is reported as one difference that lists both stores in full.
    if (after != replay_.storeAfter) {
        auto list = [](const std::vector<eng::Store::Entry>& entries) {
            std::string out;
            for (const auto& e : entries) {
                if (!out.empty()) out += ' ';
                out += describe(e);
            }
            return out;
        };
        const std::string recorded = list(replay_.storeAfter), played = list(after);
        differences.push_back("store recorded '" + recorded + "', played '" + played + "'");
    }
    if (differences.empty()) {
        std::printf("replay: the same end as recorded (%zu game over line%s, the same store)\n",
                    replay_.gameOvers.size(), replay_.gameOvers.size() == 1 ? "" : "s");
        return 0;
    }
    for (const std::string& d : differences) std::printf("replay: a different end: %s\n", d.c_str());
    return 1;
}

}  // namespace app
