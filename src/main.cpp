// The desktop executable: runs the game in a window, or headless for scripts and tests.
#include <string>
#include <vector>

#include "desktop/Runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool done = false;
    int status = app::runnerStart(args, done);
    if (done || status != 0) return status;
    while (app::runnerFrame()) {
    }
    return app::runnerFinish();
}
