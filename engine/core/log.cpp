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

void debug(std::string_view tag, std::string_view line) {
    if (sinkRef()) sinkRef()(tag, line);
    if (!quiet) {
        std::fprintf(stderr, "D/%.*s: %.*s\n", int(tag.size()), tag.data(), int(line.size()), line.data());
    }
}

void debugf(std::string_view tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::vector<char> buf(n > 0 ? size_t(n) + 1 : 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    debug(tag, std::string_view(buf.data(), n > 0 ? size_t(n) : 0));
}

Sink setSink(Sink sink) {
    Sink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

void setQuiet(bool q) { quiet = q; }

}  // namespace eng::log
