/*
 * Makes a uniquely named folder on construction and removes it on destruction; an empty path_
 * stands for "nothing owned", whether creation failed or release() was called.
 */
#include "desktop/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace app {

namespace {

std::string defaultBase() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return env && *env ? env : "/tmp";
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) : TempFolder(prefix, defaultBase()) {}

TempFolder::TempFolder(const std::string& prefix, const std::string& base) {
    std::string pattern = base + (base.ends_with('/') ? "" : "/") + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data())) {
        path_ = name.data();
    } else {
        error_ = "cannot make a temporary folder in " + base + (base == defaultBase() ? " (TMPDIR)" : "") + ": " +
                 std::strerror(errno);
    }
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    // remove_all removes links themselves, never what they point to.
    std::error_code ec;
    // With `ec`, a failed removal is ignored instead of throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace app
