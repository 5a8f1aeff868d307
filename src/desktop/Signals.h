#pragma once
// The desktop program's one signal policy. Handlers only record the signal; the loops that
// can be interrupted (the game's frames, the level report's wait for its workers) read it
// and end the way they end on their own, so a screenshot, a store dump and the removal of
// temporary folders happen on every way out.
//
// - SIGINT and SIGTERM end the run cleanly (a second one of them ends it at once, as
//   without the policy); one the program was started with ignored stays ignored.
// - SIGXFSZ is ignored, so a write past the file size limit fails with EFBIG and goes
//   through the writer's own failure path instead of killing the program.
// Under the Java host the JVM owns the process's signals: its shutdown hook stops the loop
// the same way, and it ignores SIGXFSZ itself.
#include "desktop/DesktopOnly.h"

namespace app {

// Installs the policy when the program owns its process (`ownsProcess`: not under a JVM).
// SDL is told to leave the signals alone either way.
void installSignalPolicy(bool ownsProcess);
// The interrupting signal received since the policy was installed, or 0.
int interruptSignal();
// The dispositions a forked helper process starts from (the parent's flag means nothing
// to it): SIGINT and SIGTERM back to their defaults.
void resetSignalsInChild();
// "SIGINT", "SIGTERM" or "signal N".
const char* signalName(int sig);

}  // namespace app
