#pragma once
// Debug log: tagged lines to stderr (the phone's system log on Android). Tests can capture
// every line through a sink.
#include <functional>
#include <string>
#include <string_view>

namespace eng::log {

using Sink = std::function<void(std::string_view tag, std::string_view line)>;

void debug(std::string_view tag, std::string_view line);
// printf-style convenience; the format is the caller's literal, never outside input.
void debugf(std::string_view tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink (an empty function restores stderr); returns the previous one.
Sink setSink(Sink sink);
// While true, lines still go to the sink but stderr stays quiet (tests, benchmarks).
void setQuiet(bool quiet);

}  // namespace eng::log
