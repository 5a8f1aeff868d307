#pragma once
// Runs the game as the desktop command line describes: in a window or headless, with
// scripts, screenshots and the other tools for players, content authors and tests.
// main() and the Java host both drive it: start once, then one frame() per frame, then
// finish().
#include "desktop/DesktopOnly.h"

#include <string>
#include <vector>

namespace app {

// What runs the loop. The desktop executable owns its process: the runner installs its
// signal policy (desktop/Signals.h) and may fork the level report's workers. Under the Java
// host the JVM owns the process: its signals stay its own, and nothing forks it.
struct RunnerHost {
    bool javaHost = false;
};

// Parses the arguments (without the program name) and starts the game. Returns 0 on
// success, or the exit status to end with (2 for a bad command line, after a message on
// stderr; 0 for commands that are done at once such as --resolve with every name found).
// `done` is set when there is nothing more to run.
int runnerStart(const std::vector<std::string>& args, bool& done, RunnerHost host = {});
// The status runnerStart refuses with when another copy of the game holds the save folder.
constexpr int kFolderInUseStatus = 3;
// Runs one frame; false when the game has ended (window closed, --seconds reached,
// script finished, director ended, a headless layout shown, SIGINT or SIGTERM received).
bool runnerFrame();
// Writes the last screenshot and the store dump if asked, shuts down; returns the exit status.
int runnerFinish();

}  // namespace app
