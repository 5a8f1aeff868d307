/*
 * Feeds the script parser text held in memory and reads back its result, which carries both the
 * parsed commands and an error text. One script mixes six good commands with comments and a blank
 * line; a table then gives scripts with one bad line each and the exact message expected.
 */
#include <gtest/gtest.h>

#include "app/Script.h"

using app::parseScript;
using app::ScriptCommand;
using Kind = app::ScriptCommand::Kind;

TEST(Script, ParsesEveryCommandAndSkipsCommentsAndBlankLines) {
    auto s = parseScript(
        "# start the game\n"
        "wait 1.5\n"
        "\n"
        "tap 400 240   # centre\n"
        "tap StartBtn\n"
        "swipe 100 200 700 260 0.3\n"
        "key back\n"
        "screenshot out.png\n");
    ASSERT_TRUE(s.ok()) << s.error;
    // Eight lines give six commands, as the comment line and the blank one add none; a shorter
    // list must stop the test before the indexing below.
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].kind, Kind::Wait);
    EXPECT_FLOAT_EQ(s.commands[0].seconds, 1.5f);
    EXPECT_EQ(s.commands[1].kind, Kind::TapPoint);
    EXPECT_FLOAT_EQ(s.commands[1].y1, 240);
    EXPECT_EQ(s.commands[2].kind, Kind::TapName);
    EXPECT_EQ(s.commands[2].text, "StartBtn");
    EXPECT_EQ(s.commands[3].kind, Kind::Swipe);
    EXPECT_FLOAT_EQ(s.commands[3].x2, 700);
    EXPECT_FLOAT_EQ(s.commands[3].seconds, 0.3f);
    EXPECT_EQ(s.commands[4].kind, Kind::KeyBack);
    EXPECT_EQ(s.commands[5].text, "out.png");
    EXPECT_EQ(s.commands[5].line, 8);
}

TEST(Script, BadLinesAreReportedWithTheirNumber) {
    // Numbers must parse whole (2x is refused), and a swipe of 0 seconds fails like a negative
    // wait.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait\n", "line 1: expected: wait SECONDS"},
        {"wait -1\n", "line 1: expected: wait SECONDS"},
        {"# ok\nwait 2x\n", "line 2: expected: wait SECONDS"},
        {"tap 1 2 3\n", "line 1: expected: tap X Y, or tap NAME"},
        {"swipe 1 2 3 4\n", "line 1: expected: swipe X1 Y1 X2 Y2 SECONDS"},
        {"swipe 1 2 3 4 0\n", "line 1: expected: swipe X1 Y1 X2 Y2 SECONDS"},
        {"key home\n", "line 1: expected: key back"},
        {"jump 3\n", "line 1: unknown command 'jump'"},
    };
    for (auto& c : cases) {
        auto s = parseScript(c.text);
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_TRUE(s.commands.empty());
    }
}
