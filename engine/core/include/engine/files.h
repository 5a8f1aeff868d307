#pragma once
// Game files: an asset root and an ordered list of search folders relative to it.
//
// A name resolves to the first folder of the list that holds a regular file of that name
// (folder + "/" + name). The entry "" is the asset root itself, so a name that already
// carries its folder ("res/MainScene.csb") is found through that entry. Names come from
// code and from data files, so a name that could leave the asset root (an absolute path,
// a ".." component, a backslash or a NUL byte) is refused with a log line.
//
// Lookups may come from the texture loader's worker thread; the folder list is guarded.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileSystem {
public:
    static FileSystem& get();

    // The folder every search folder is relative to ("" means the working directory).
    void setAssetRoot(std::string dir);
    std::string assetRoot() const;

    // Installs the complete list, replacing the current one. The asset root entry ""
    // is appended unless the list holds it already, so the root never drops out of the
    // lookup. Entries that could leave the asset root are dropped with a log line.
    void setSearchPaths(const std::vector<std::string>& folders);
    // Appends one folder to the end of the list (ignored when it is there already).
    void addSearchPath(const std::string& folder);
    std::vector<std::string> searchPaths() const;

    // The path of the first file found for `name`, or "" and a log line.
    std::string resolve(std::string_view name) const;
    // True when `name` resolves; writes no log line (for optional files).
    bool exists(std::string_view name) const;
    // The whole file as bytes; empty and a log line when it is missing or unreadable.
    std::vector<uint8_t> readAll(std::string_view name) const;
    // The same as text.
    std::string readText(std::string_view name) const;

    // True for a name that stays inside the asset root (relative, no "..", no "\", no NUL).
    static bool isSafeName(std::string_view name);

    // Back to a fresh process: root "", list {""} (tests).
    void reset();

private:
    FileSystem();
    std::string find(std::string_view name, bool logMissing) const;

    mutable std::mutex mutex_;
    std::string root_;
    std::vector<std::string> folders_;
};

}  // namespace eng
