#include "engine/files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/log.h"

namespace eng {
namespace {
constexpr std::string_view kLogChannel = "files";

std::string join(const std::string& root, const std::string& folder, std::string_view name) {
    std::string path = root;
    auto append = [&path](std::string_view part) {
        if (part.empty()) return;
        if (!path.empty() && path.back() != '/') path += '/';
        path.append(part);
    };
    append(folder);
    append(name);
    return path;
}

// Quotes a name for a log line; names can come from data files, so control bytes are escaped.
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

FileSystem& FileSystem::get() {
    static FileSystem instance;
    return instance;
}

FileSystem::FileSystem() : folders_{""} {}

void FileSystem::reset() {
    std::lock_guard lock(mutex_);
    root_.clear();
    folders_ = {""};
}

void FileSystem::setAssetRoot(std::string dir) {
    std::lock_guard lock(mutex_);
    root_ = std::move(dir);
}

std::string FileSystem::assetRoot() const {
    std::lock_guard lock(mutex_);
    return root_;
}

bool FileSystem::isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

void FileSystem::setSearchPaths(const std::vector<std::string>& folders) {
    std::vector<std::string> list;
    for (const auto& f : folders) {
        if (!f.empty() && !isSafeName(f)) {
            log::debug(kLogChannel, "search folder '" + printable(f) + "' leaves the asset root; dropped");
            continue;
        }
        if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
    }
    if (std::find(list.begin(), list.end(), "") == list.end()) list.emplace_back();
    std::lock_guard lock(mutex_);
    folders_ = std::move(list);
}

void FileSystem::addSearchPath(const std::string& folder) {
    if (!folder.empty() && !isSafeName(folder)) {
        log::debug(kLogChannel, "search folder '" + printable(folder) + "' leaves the asset root; dropped");
        return;
    }
    std::lock_guard lock(mutex_);
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) folders_.push_back(folder);
}

std::vector<std::string> FileSystem::searchPaths() const {
    std::lock_guard lock(mutex_);
    return folders_;
}

std::string FileSystem::find(std::string_view name, bool logMissing) const {
    if (!isSafeName(name)) {
        log::debug(kLogChannel, "refused file name '" + printable(name) + "': it must stay inside the asset root");
        return {};
    }
    std::string root;
    std::vector<std::string> folders;
    {
        std::lock_guard lock(mutex_);
        root = root_;
        folders = folders_;
    }
    for (const auto& folder : folders) {
        std::string path = join(root, folder, name);
        if (isRegularFile(path)) return path;
    }
    if (logMissing) {
        // Built in steps: GCC 12 misreads "'" + std::string&& as an overlapping copy (-Wrestrict).
        std::string line = "'";
        line += printable(name);
        line += "' is in none of the search folders";
        log::debug(kLogChannel, line);
    }
    return {};
}

std::string FileSystem::resolve(std::string_view name) const { return find(name, true); }

bool FileSystem::exists(std::string_view name) const {
    // Refusals are still worth a line: they point at a bad data file.
    return !(isSafeName(name) ? find(name, false) : find(name, true)).empty();
}

std::vector<uint8_t> FileSystem::readAll(std::string_view name) const {
    std::string path = resolve(name);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        log::debug(kLogChannel, "cannot read '" + printable(path) + "'");
        return {};
    }
    return bytes;
}

std::string FileSystem::readText(std::string_view name) const {
    std::vector<uint8_t> bytes = readAll(name);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace eng
