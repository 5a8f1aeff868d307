/*
 * Hands each debug line to an optional process-wide sink, then to stderr unless quiet; formatted
 * lines take the same path.
 */
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace eng::log {
namespace {
Sink& sinkRef() {
    static Sink sink;
    return sink;
}
bool quiet = false;
}  // namespace

void debug(std::string_view channel, std::string_view line) {
    if (sinkRef()) sinkRef()(channel, line);
    if (!quiet) {
        std::fprintf(stderr, "D/%.*s: %.*s\n", int(channel.size()), channel.data(), int(line.size()), line.data());
    }
}

void debugf(std::string_view channel, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up a va_list, so it runs on the copy and args stays fresh for the real print;
    // a negative n ends as an empty line.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::vector<char> buf(n > 0 ? size_t(n) + 1 : 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    debug(channel, std::string_view(buf.data(), n > 0 ? size_t(n) : 0));
}

Sink setSink(Sink sink) {
    Sink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

void setQuiet(bool q) { quiet = q; }

}  // namespace eng::log
