/*
 * Recovers the raw bytes of chosen arguments by counting back from the end of the command line.
 * The first mismatch returns Java's strings whole, so a result never mixes the two sources. The
 * UTF-16 conversion is independent of this and keeps no state.
 */
#include "desktop/HostArguments.h"

#include <algorithm>

namespace app {
namespace {

// Two NULs in a row yield an empty string, so empty arguments keep their position; a final NUL
// adds no entry.
std::vector<std::string> splitNul(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Java holds this argument exactly: plain ASCII, and no '?' that a failed decoding may
// have put in.
bool exactInJava(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80 && c != '?'; });
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::vector<std::string> hostArguments(const std::string& cmdline, int argvCount, const std::vector<int>& index,
                                       const std::vector<std::string>& fromJava) {
    const std::vector<std::string> all = splitNul(cmdline);
    if (argvCount < 0 || index.size() != fromJava.size() || all.size() < size_t(argvCount)) return fromJava;
    // The size check above keeps this from wrapping below zero. With 5 pieces and argvCount 2,
    // first is 3 and index 1 reads all[4].
    const size_t first = all.size() - size_t(argvCount);
    std::vector<std::string> out;
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i] < 0 || index[i] >= argvCount) return fromJava;
        const std::string& bytes = all[first + size_t(index[i])];
        // A difference counts as misalignment only where Java's copy is exact; elsewhere it is
        // expected, and the raw bytes win.
        if (exactInJava(fromJava[i]) && bytes != fromJava[i]) return fromJava;
        out.push_back(bytes);
    }
    return out;
}

std::string utf8FromUtf16(const char16_t* chars, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = chars[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
            // The increment consumes the low surrogate too: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(chars[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace app
