#include "desktop/Script.h"

#include <cmath>
#include <sstream>

#include "engine/driver.h"

namespace app {
namespace {

bool number(const std::string& s, float& out) {
    if (s.empty()) return false;
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof() && std::isfinite(out);
}

}  // namespace

ScriptParse parseScript(const std::string& text) {
    ScriptParse result;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptCommand c{};
        c.line = lineNo;
        auto fail = [&](const std::string& why) {
            result.error = "line " + std::to_string(lineNo) + ": " + why;
            result.commands.clear();
            return result;
        };
        const std::string& verb = w[0];
        if (verb == "wait") {
            if (w.size() != 2 || !number(w[1], c.seconds) || c.seconds < 0) return fail("expected: wait SECONDS");
            c.kind = ScriptCommand::Kind::Wait;
        } else if (verb == "tap") {
            if (w.size() == 3 && number(w[1], c.x1) && number(w[2], c.y1)) {
                c.kind = ScriptCommand::Kind::TapPoint;
            } else if (w.size() == 2) {
                c.kind = ScriptCommand::Kind::TapName;
                c.text = w[1];
            } else {
                return fail("expected: tap X Y, or tap NAME");
            }
        } else if (verb == "swipe") {
            if (w.size() != 6 || !number(w[1], c.x1) || !number(w[2], c.y1) || !number(w[3], c.x2) ||
                !number(w[4], c.y2) || !number(w[5], c.seconds) || c.seconds <= 0) {
                return fail("expected: swipe X1 Y1 X2 Y2 SECONDS");
            }
            c.kind = ScriptCommand::Kind::Swipe;
        } else if (verb == "key") {
            if (w.size() != 2 || w[1] != "back") return fail("expected: key back");
            c.kind = ScriptCommand::Kind::KeyBack;
        } else if (verb == "screenshot") {
            if (w.size() != 2) return fail("expected: screenshot FILE.png");
            if (eng::shotFormatOf(w[1]) == eng::ShotFormat::None) {
                return fail("a screenshot's name ends in .png, .jpg or .jpeg, not '" + w[1] + "'");
            }
            c.kind = ScriptCommand::Kind::Screenshot;
            c.text = w[1];
        } else {
            return fail("unknown command '" + verb + "'");
        }
        result.commands.push_back(c);
    }
    return result;
}

}  // namespace app
