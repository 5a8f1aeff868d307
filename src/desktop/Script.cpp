/*
 * Turns script text into a list of typed commands in one pass: each line loses its comment, is
 * split into words at white space and is checked in full before its command joins the list. The
 * first bad line ends the parse with an error and an empty list, so a caller gets the whole script
 * or none of it. Nothing runs here, and screenshot names keep their {frame} until shotFileName
 * fills in a count.
 */
#include "desktop/Script.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/driver.h"

namespace app {
namespace {

// The whole word must be a number: a read that stops early, as at the s of "1.5s", leaves eof
// unset and is refused. `out` may be overwritten even when the result is false.
bool number(const std::string& s, float& out) {
    if (s.empty()) return false;
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof() && std::isfinite(out);
}

// Digits alone, so signs are refused, and six at most, which keeps std::stoi within int: 999999
// passes, 1000000 does not. `out` is left alone on failure.
bool wholeNumber(const std::string& s, int& out) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(s);
    return true;
}

}  // namespace

std::string shotFileName(const std::string& pattern, unsigned long long frame) {
    static const std::string kFrame = "{frame}";
    std::string name = pattern;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06llu", frame);
    // The search resumes inside the digits just put in, which hold no brace, so it cannot match
    // its own output. With frame 42, "a{frame}.png" becomes "a000042.png"; a count past 999999
    // just gets longer.
    for (size_t at = name.find(kFrame); at != std::string::npos; at = name.find(kFrame, at + 1)) {
        name.replace(at, kFrame.size(), digits);
    }
    return name;
}

ScriptParse parseScript(const std::string& text) {
    ScriptParse result;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        // Cut before the split into words, so a # ends the line even in the middle of a name.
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
            // Two numbers make a point; a single word is a name even if it looks like a number, so
            // "tap 12" gives TapName with the text "12".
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
        } else if (verb == "screenshots") {
            c.kind = ScriptCommand::Kind::Screenshots;
            if (w.size() == 2 && w[1] == "off") {
                // 0 is the stop mark, which is why the other form refuses a period below 1.
                c.frames = 0;
            } else if (w.size() != 3 || !wholeNumber(w[1], c.frames) || c.frames < 1) {
                return fail("expected: screenshots FRAMES FILE.png, or screenshots off");
            } else if (eng::shotFormatOf(w[2]) == eng::ShotFormat::None) {
                return fail("a screenshot's name ends in .png, .jpg or .jpeg, not '" + w[2] + "'");
            } else if (w[2].find("{frame}") == std::string::npos) {
                return fail("the names of repeated screenshots hold {frame}, or each one replaces the last");
            } else {
                c.text = w[2];
            }
        } else if (verb == "autoplay") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("expected: autoplay on, or autoplay off");
            c.kind = ScriptCommand::Kind::Autoplay;
            c.on = w[1] == "on";
        } else if (verb == "waitfor") {
            c.kind = ScriptCommand::Kind::WaitFor;
            c.seconds = kWaitForDefaultSeconds;
            if ((w.size() != 2 && w.size() != 3) || (w.size() == 3 && (!number(w[2], c.seconds) || c.seconds <= 0))) {
                return fail("expected: waitfor NAME[|NAME]... [SECONDS]");
            }
            std::istringstream alternatives(w[1]);
            // An empty name between bars, as in "a||b", turns up here and is refused. getline
            // yields no last empty piece for "a|", hence the separate check of the final character
            // below.
            for (std::string name; std::getline(alternatives, name, '|');) {
                if (name.empty()) return fail("expected: waitfor NAME[|NAME]... [SECONDS]");
                c.names.push_back(name);
            }
            if (c.names.empty() || w[1].back() == '|') return fail("expected: waitfor NAME[|NAME]... [SECONDS]");
            c.text = w[1];
        } else {
            return fail("unknown command '" + verb + "'");
        }
        result.commands.push_back(c);
    }
    return result;
}

}  // namespace app
