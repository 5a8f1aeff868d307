#include "desktop/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace app {

TempFolder::TempFolder(const std::string& prefix) {
    const char* env = std::getenv("TMPDIR");
    const std::string base = env && *env ? env : "/tmp";
    std::string pattern = base + (base.ends_with('/') ? "" : "/") + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data())) {
        path_ = name.data();
    } else {
        error_ = "cannot make a temporary folder in " + base + " (TMPDIR): " + std::strerror(errno);
    }
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    // remove_all removes links themselves, never what they point to.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace app
