#pragma once
// Replays (--record FILE, --replay FILE): what one run of `--play C L` needs to be played
// again exactly, and the end it came to. The file format is in docs/formats.md ("Replays").
//
// A run is reproduced by its inputs: the level, the seed of rand() (a run that records
// fixes it, from --seed or from the clock once), the seed of the particle systems, the
// store it started from, and then, in order, every event handed to the input dispatcher and
// every step with its frame time. Sprite sheets arrive at the same step because the
// recording run waits for the background decodes before every frame, as the headless
// driver does. The recording also keeps its end (every "game over" line and the store as
// it was left), so that a replay can say whether it came to the same end.
#include "desktop/DesktopOnly.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/TempFolder.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/store.h"

namespace app {

struct Replay {
    // Raised whenever what a replay plays to changes (docs/formats.md, "Replays").
    static constexpr int kVersion = 6;
    int chapter = 1, level = 1;
    unsigned seed = 0;
    unsigned particleSeed = 1;
    std::vector<eng::Store::Entry> store;  // the store the run started from
    // The run: events and steps in the order they happened.
    struct Item {
        bool step = false;
        float dt = 0.f;         // a step
        eng::InputEvent event;  // else an event
    };
    std::vector<Item> items;
    // The end it came to.
    std::vector<std::string> gameOvers;  // "game over: ..." lines, in order
    std::vector<eng::Store::Entry> storeAfter;
};

// The file text, ending with its checksum line.
std::string writeReplay(const Replay& replay);
// The replay of a file's text, or nothing and `error` ("line N: ..." or why the whole file
// is refused): a foreign file, another version, a damaged or cut file.
std::optional<Replay> parseReplay(const std::string& text, std::string& error);

// Records the run from now on: the dispatcher's events, the steps (afterFrame), the game
// over lines of the log. Construct it once the store is in place and before the game
// starts, with rand() already fixed to `seed`; it seeds the particle systems itself. The
// file is written by finish().
class ReplayRecorder {
public:
    ReplayRecorder(std::string path, int chapter, int level, unsigned seed, unsigned particleSeed);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;
    // After every frame: records the step if one ran.
    void afterFrame();
    // Writes the file (through a temporary one, renamed into place). False after a message
    // on stderr when it cannot be written.
    bool finish();

private:
    std::string path_;
    Replay replay_;
    uint64_t frames_ = 0;
    eng::log::Sink previousSink_;
};

// Plays a replay back: the store it started from in a private temporary folder, removed
// when the player goes (the player's saved settings are never touched), the seeds and the level set, then its events
// and steps one frame at a time.
class ReplayPlayer {
public:
    // The replay in the file, or null and `error` when it is refused.
    static std::unique_ptr<ReplayPlayer> open(const std::string& path, std::string& error);
    ~ReplayPlayer();
    // Before the game starts: the store, the seeds, the level to play after loading.
    bool prepare();
    // Hands the events up to the next step to the dispatcher and gives that step's frame
    // time; false when the run is over (its last events handed on).
    bool nextStep(float& dt);
    // Compares the end with the recorded one and prints the verdict on stdout; 0 when they
    // are the same, 1 when they differ.
    int finish();

private:
    ReplayPlayer() = default;
    Replay replay_;
    size_t next_ = 0;
    std::unique_ptr<TempFolder> storeDir_;
    std::vector<std::string> gameOvers_;
    eng::log::Sink previousSink_;
};

}  // namespace app
