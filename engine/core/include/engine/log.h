#pragma once
// Debug log: lines under a channel name ("D/channel: text") to stderr (the phone's system
// log on Android, where the channel is the log tag). Tests can capture every line through a
// sink. Each file names its channel in a constant `kLogChannel`.
#include <functional>
#include <string>
#include <string_view>

namespace eng::log {

using Sink = std::function<void(std::string_view channel, std::string_view line)>;

void debug(std::string_view channel, std::string_view line);
// printf-style convenience; the format is the caller's literal, never outside input.
void debugf(std::string_view channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink (an empty function restores stderr); returns the previous one.
Sink setSink(Sink sink);
// While true, lines still go to the sink but stderr stays quiet (tests, benchmarks).
void setQuiet(bool quiet);

}  // namespace eng::log
