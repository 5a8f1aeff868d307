#pragma once
// Writing files so that no planted link or half-written file can do harm: what the store
// does with settings.json, for every file the game writes by a name it was given.
#include <string>

namespace eng {

// Creates `path`, which must not exist yet (O_EXCL | O_NOFOLLOW: it is never an existing
// file or a link whose target would be overwritten), writes `data` and syncs it. On
// failure nothing of it is left behind and errno tells why.
bool writeNewFile(const std::string& path, const std::string& data);

// Makes a rename in `dir` durable: without it a crash can bring back the old entry.
bool syncDirectory(const std::string& dir);

// Replaces `path` with a file holding `data`, atomically: the text goes to a new file
// "<path>.tmp-<16 hex digits>" made by writeNewFile, which is renamed over `path` (a link
// at `path` is replaced, never followed), and the folder is synced. A crash leaves the old
// file or the new one. errno tells why when the result is not Done.
enum class Replaced { Done, NotWritten, NotSynced };
Replaced replaceFile(const std::string& path, const std::string& data);

// The prefix of replaceFile's temporary files for `path`, for clean-up.
std::string replaceTempPrefix(const std::string& path);

}  // namespace eng
