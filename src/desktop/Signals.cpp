#include "desktop/Signals.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace app {
namespace {

volatile std::sig_atomic_t received = 0;

void onInterrupt(int sig) { received = sig; }

void setHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void installSignalPolicy(bool ownsProcess) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    received = 0;
    if (!ownsProcess) return;
    setHandler(SIGXFSZ, SIG_IGN, 0);
    // SA_RESETHAND: a second Ctrl-C, while the first one's clean-up runs, ends the program.
    // No SA_RESTART: a wait in progress returns with EINTR and sees the flag. A signal the
    // program was started with ignored (a background job of a script, for SIGINT) stays
    // ignored.
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        setHandler(sig, onInterrupt, SA_RESETHAND);
    }
}

int interruptSignal() { return received; }

void resetSignalsInChild() {
    setHandler(SIGINT, SIG_DFL, 0);
    setHandler(SIGTERM, SIG_DFL, 0);
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default: {
            static char buf[24];
            std::snprintf(buf, sizeof buf, "signal %d", sig);
            return buf;
        }
    }
}

}  // namespace app
