#include "desktop/HostArguments.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

std::string cmdline(const Args& words) {
    std::string out;
    for (const std::string& w : words) out += w + '\0';
    return out;
}

// java ... DesktopHost --frames 9 --save-dir <dir> --headless: the game's arguments are
// places 2, 3 and 4 of main's five.
const Args kLine = {"java",      "-cp", "fruithost.jar", "org.x.DesktopHost",
                    "--frames",  "9",   "--save-dir",    "Spielst\xc3\xa4nde \xf0\x9f\x98\x80",
                    "--headless"};
const std::vector<int> kIndex = {2, 3, 4};

TEST(HostArguments, TakesTheBytesOfTheCommandLineWhenTheyLineUpWithJava) {
    struct Case {
        const char* what;
        Args fromJava;
        bool bytes;  // the command line's bytes, else Java's own strings
    };
    const Case cases[] = {
        // Under LANG=C the JVM made a '?' of every byte above 127.
        {"C locale", {"--save-dir", "Spielst??nde ????", "--headless"}, true},
        {"UTF-8 locale", {"--save-dir", "Spielst\xc3\xa4nde \xf0\x9f\x98\x80", "--headless"}, true},
        // An ASCII argument that differs: the command line is not the one Java saw (an
        // argument file, an embedding launcher); Java's strings are the better guess.
        {"misaligned", {"--save-dir", "elsewhere", "--seconds"}, false},
    };
    for (const Case& c : cases) {
        const Args got = app::hostArguments(cmdline(kLine), 5, kIndex, c.fromJava);
        EXPECT_EQ(got, c.bytes ? Args(kLine.begin() + 6, kLine.end()) : c.fromJava) << c.what;
    }
    // Fewer words than main had, or an index out of range: Java's strings.
    const Args java = {"--save-dir", "x", "--headless"};
    EXPECT_EQ(app::hostArguments(cmdline({"java", "a"}), 5, kIndex, java), java);
    EXPECT_EQ(app::hostArguments(cmdline(kLine), 5, {2, 3, 5}, java), java);
}

TEST(HostArguments, Utf16BecomesStandardUtf8) {
    // "ä", the emoji as a surrogate pair (JNI's modified UTF-8 would give six bytes), and a
    // lone surrogate.
    const char16_t text[] = {u'a', 0x00E4, 0xD83D, 0xDE00, 0xD800, u'z'};
    EXPECT_EQ(app::utf8FromUtf16(text, 6), "a\xc3\xa4\xf0\x9f\x98\x80\xef\xbf\xbdz");
}

}  // namespace
