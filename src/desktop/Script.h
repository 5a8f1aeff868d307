#pragma once
// Scripts for the desktop command line: one command a line, `#` starts a comment.
//
//   wait SECONDS                 let game time pass
//   tap X Y | tap NAME           press and release (a NAME is the centre of the first
//                                visible node of that name in the running scene)
//   swipe X1 Y1 X2 Y2 SECONDS    a touch that moves every step from one point to the other
//   key back                     press and release the back key
//   screenshot FILE.png          save the current frame (.png, .jpg or .jpeg)
//   screenshots FRAMES FILE.png  from now on save a frame every FRAMES frames
//   screenshots off              stop doing so
//   waitfor NAME[|NAME]... [SECONDS]
//                                wait until a visible node of one of those names has its
//                                centre on the screen and has stood still for a moment (at
//                                most SECONDS, default 60; else the run fails)
//   autoplay off | autoplay on   hold the --autoplay bot (to look at a screen it would
//                                leave) and let it go on
// A screenshot's name may hold {frame}: the number of frames run so far, six digits.
#include "desktop/DesktopOnly.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct ScriptCommand {
    enum class Kind { Wait, TapPoint, TapName, Swipe, KeyBack, Screenshot, Screenshots, WaitFor, Autoplay } kind;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, seconds = 0;
    int frames = 0;                  // screenshots: the period; 0 stops them
    bool on = false;                 // autoplay
    std::string text;                // node name or file name
    std::vector<std::string> names;  // waitfor: any of these
    int line = 0;
};

struct ScriptParse {
    std::vector<ScriptCommand> commands;
    std::string error;  // "line N: ..." when the script is bad
    bool ok() const { return error.empty(); }
};

ScriptParse parseScript(const std::string& text);

// A screenshot's file name with its {frame} replaced by the frame count.
std::string shotFileName(const std::string& pattern, unsigned long long frame);

// How long a waited-for node must keep its place and size: a dialog still popping in is not there yet.
constexpr double kWaitForStillSeconds = 0.1;
constexpr float kWaitForDefaultSeconds = 60.f;

}  // namespace app
