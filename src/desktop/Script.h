#pragma once
// Scripts for the desktop command line: one command a line, `#` starts a comment.
//
//   wait SECONDS                 let game time pass
//   tap X Y | tap NAME           press and release (a NAME is the centre of the first
//                                visible node of that name in the running scene)
//   swipe X1 Y1 X2 Y2 SECONDS    a touch that moves every step from one point to the other
//   key back                     press and release the back key
//   screenshot FILE.png          save the current frame (.png, .jpg or .jpeg)
#include "desktop/DesktopOnly.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct ScriptCommand {
    enum class Kind { Wait, TapPoint, TapName, Swipe, KeyBack, Screenshot } kind;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, seconds = 0;
    std::string text;  // node name or file name
    int line = 0;
};

struct ScriptParse {
    std::vector<ScriptCommand> commands;
    std::string error;  // "line N: ..." when the script is bad
    bool ok() const { return error.empty(); }
};

ScriptParse parseScript(const std::string& text);

}  // namespace app
