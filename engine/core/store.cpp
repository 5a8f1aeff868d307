#include "engine/store.h"

#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __ANDROID__
#include <SDL_system.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/safe_file.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kLogChannel = "store";
constexpr const char* kFormat = "fruit-store";
constexpr int kVersion = 1;

// Every temporary file is "<file>.tmp-<16 hex digits>" (replaceFile's names); a start
// removes whatever carries the prefix (older builds used "<file>.tmp").
std::string tempPrefix(const std::string& file) { return replaceTempPrefix(file); }

// The folder locks this process holds, by the lock file's device and inode: the open file
// that carries the lock and how many stores use it.
struct HeldLock {
    int fd = -1;
    int users = 0;
};
// Never destroyed: the process-wide store releases its lock after other statics are gone.
std::map<std::pair<unsigned long, unsigned long>, HeldLock>& heldLocks() {
    static auto* locks = new std::map<std::pair<unsigned long, unsigned long>, HeldLock>;
    return *locks;
}
}  // namespace

Store::FolderLock::FolderLock(FolderLock&& other) noexcept : key_(other.key_) { other.key_ = {0, 0}; }

Store::FolderLock& Store::FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        key_ = other.key_;
        other.key_ = {0, 0};
    }
    return *this;
}

void Store::FolderLock::release() {
    if (!held()) return;
    auto& locks = heldLocks();
    auto it = locks.find(key_);
    if (it != locks.end() && --it->second.users == 0) {
        ::close(it->second.fd);  // the last user: the lock goes with the open file
        locks.erase(it);
    }
    key_ = {0, 0};
}

Store::FolderLock::Result Store::FolderLock::acquire(const std::string& directory, std::string& why) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        release();
        why = ec.message();
        return Result::Unavailable;
    }
    // Not through a link, and not blocking on a FIFO planted under the name.
    const std::string path = (fs::path(directory) / kLockFileName).string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        release();
        why = std::string("'") + path + "': " + (errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return Result::Unavailable;
    }
    const std::pair<unsigned long, unsigned long> key{st.st_dev, st.st_ino};
    if (held() && key == key_) {
        ::close(fd);
        return Result::Held;
    }
    auto& locks = heldLocks();
    if (auto it = locks.find(key); it != locks.end()) {
        ::close(fd);  // an unlocked second open file of this process: closing it keeps the lock
        ++it->second.users;
    } else {
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            release();
            if (err == EWOULDBLOCK) return Result::Busy;
            why = std::string("'") + path + "': " + std::strerror(err);
            return Result::Unavailable;
        }
        locks[key] = HeldLock{fd, 1};
    }
    release();
    key_ = key;
    return Result::Held;
}

std::string Store::printable(const std::string& key) {
    std::string out;
    out.reserve(key.size());
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '=') {
            out += char(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

Store& Store::get() {
    static Store instance;
    return instance;
}

Store::Store(std::string directory) : directory_(std::move(directory)) {
    opened_ = true;
    load();
}

Store::~Store() { waitForWrites(); }

void Store::setDirectory(std::string directory) {
    waitForWrites();
    directory_ = std::move(directory);
    values_.clear();
    writable_ = true;
    opened_ = true;
    load();
}

std::string Store::filePath() const {
    ensureOpen();
    if (directory_.empty()) return {};
    return (fs::path(directory_) / kFileName).string();
}

std::string Store::directoryFor(const char* xdgDataHome, const char* home) {
    // The XDG rules ignore an empty or relative XDG_DATA_HOME.
    if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "fruitgame").string();
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "fruitgame").string();
    return {};
}

std::string Store::defaultDirectory() {
#ifdef __ANDROID__
    // The app's own internal storage: private to it, kept across updates, removed with it.
    const char* dir = SDL_AndroidGetInternalStoragePath();
    if (!dir) log::debug(kLogChannel, std::string("no internal storage path: ") + SDL_GetError());
    return dir ? dir : "";
#else
    // The password database, for a desktop session without HOME, is the desktop runner's
    // business (src/desktop): the phone library asks nothing of it.
    return directoryFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
#endif
}

void Store::ensureOpen() const {
    if (opened_) return;
    // The process-wide store opens on first use, so that --save-dir and tests can pick the
    // folder before anything is read.
    auto* self = const_cast<Store*>(this);
    self->opened_ = true;
    self->directory_ = defaultDirectory();
    self->load();
}

// Keeps the current file aside as "<file>.damaged-<n>" (the first free n). Returns the new
// name, or "" when that failed.
std::string Store::moveAside() const {
    const std::string file = (fs::path(directory_) / kFileName).string();
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        std::string aside = file + ".damaged-" + std::to_string(n);
        if (fs::exists(aside, ec) || fs::is_symlink(aside, ec)) continue;
        if (std::rename(file.c_str(), aside.c_str()) != 0) return {};
        syncDirectory(directory_);
        return aside;
    }
    return {};
}

// The same for a file whose readable part stays in use: `text`, its content, is written to
// the side name. A copy that cannot be written whole (a full disk) is removed again.
std::string Store::copyAside(const std::string& text) const {
    const std::string file = (fs::path(directory_) / kFileName).string();
    for (int n = 1; n < 10000; ++n) {
        std::string aside = file + ".damaged-" + std::to_string(n);
        if (writeNewFile(aside, text)) {
            syncDirectory(directory_);
            return aside;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

// A file that cannot be used: moved aside (the holder of the folder only), defaults.
void Store::setAsideDamaged(const std::string& file, const std::string& problem) {
    if (otherCopy_) {
        log::debug(kLogChannel, "damaged settings '" + file + "' (" + problem +
                                    "): left to the copy of the game that holds the folder; defaults");
        return;
    }
    std::string aside = moveAside();
    if (aside.empty()) {
        writable_ = false;
        log::debug(kLogChannel, "damaged settings '" + file + "' (" + problem +
                                    ") could not be moved aside: defaults, and nothing will be written");
    } else {
        log::debug(kLogChannel,
                   "damaged settings '" + file + "' (" + problem + "): kept it as '" + aside + "'; defaults");
    }
}

void Store::load() {
    values_.clear();
    writable_ = true;
    dirty_ = false;
    otherCopy_ = false;
    if (directory_.empty()) {
        lock_.release();
        log::debug(kLogChannel, "no data folder (HOME is not set): settings are kept in memory only");
        writable_ = false;
        return;
    }
    const std::string file = (fs::path(directory_) / kFileName).string();
    std::error_code ec;

    std::string why;
    switch (lock_.acquire(directory_, why)) {
        case FolderLock::Result::Held:
            break;
        case FolderLock::Result::Busy:
            otherCopy_ = true;
            writable_ = false;
            log::debug(kLogChannel, "another copy of the game is using the folder '" + directory_ +
                                        "': its settings are read, and nothing will be written");
            break;
        case FolderLock::Result::Unavailable:
            log::debug(kLogChannel, "cannot lock the folder (" + why + "): going on without the lock");
            break;
    }

    // A temporary file left by a crash was never renamed in, so the write it carried was
    // never acknowledged: the live file is the right one. (A link is removed, not followed.)
    // Another copy's temporary file may be a write in progress: only the holder removes them.
    const std::string prefix = fs::path(tempPrefix(file)).filename().string();
    for (fs::directory_iterator it(directory_, ec), end; !otherCopy_ && !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (entry.filename().string().compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code rm;
        fs::remove(entry, rm);
        log::debug(kLogChannel, "removed an unfinished write '" + entry.string() + "'");
    }

    // Not blocking on a FIFO planted under the name; only a regular file is read.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            log::debug(kLogChannel, "no saved settings in '" + directory_ + "' yet: defaults");
            return;
        }
        setAsideDamaged(file, std::string("cannot read it: ") + std::strerror(errno));
        return;
    }
    std::string problem;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = std::string("cannot read it: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (st.st_size > kMaxFileBytes) {
        problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    }
    std::string text;
    char buf[4096];
    while (problem.empty()) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = std::string("read error: ") + std::strerror(errno);
        } else if (n == 0) {
            break;
        } else if (text.size() + size_t(n) > size_t(kMaxFileBytes)) {
            problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";  // it grew meanwhile
        } else {
            text.append(buf, size_t(n));
        }
    }
    ::close(fd);

    Parsed parsed;
    if (problem.empty()) parsed = parse(text);
    if (problem.empty()) problem = parsed.problem;
    if (!problem.empty()) {
        setAsideDamaged(file, problem);
        return;
    }
    values_ = std::move(parsed.values);
    if (!parsed.badKeys.empty()) {
        std::string keys;
        for (auto& k : parsed.badKeys) keys += (keys.empty() ? "" : ", ") + printable(k);
        if (otherCopy_) {
            log::debug(kLogChannel, "settings '" + file + "' have unreadable entries (" + keys + "), ignored");
            return;
        }
        std::string aside = copyAside(text);
        if (aside.empty()) {
            writable_ = false;
            log::debug(kLogChannel, "settings '" + file + "' have unreadable entries (" + keys +
                                        ") and no copy could be kept: nothing will be written");
        } else {
            log::debug(kLogChannel, "settings '" + file + "' have unreadable entries (" + keys +
                                        "), ignored; a copy is '" + aside + "'");
        }
    }
}

Store::Parsed Store::parse(const std::string& text) {
    Parsed out;
    rapidjson::Document doc;
    json::parse(doc, text);
    if (doc.HasParseError()) {
        out.problem = std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at byte " +
                      std::to_string(doc.GetErrorOffset());
    } else if (!doc.IsObject()) {
        out.problem = "not a JSON object";
    } else if (!doc.HasMember("format") || !doc["format"].IsString() ||
               std::strcmp(doc["format"].GetString(), kFormat) != 0) {
        out.problem = "not a settings file";
    } else if (!doc.HasMember("version") || !doc["version"].IsInt() || doc["version"].GetInt() != kVersion) {
        out.problem = "unknown version";
    } else if (!doc.HasMember("values") || !doc["values"].IsObject()) {
        out.problem = "no values";
    }
    if (!out.problem.empty()) return out;
    const rapidjson::Value& values = doc["values"];
    for (auto m = values.MemberBegin(); m != values.MemberEnd(); ++m) {
        std::string key(m->name.GetString(), m->name.GetStringLength());
        if (m->value.IsBool()) {
            out.values[key] = Value{true, m->value.GetBool() ? 1 : 0};
        } else if (m->value.IsInt()) {
            out.values[key] = Value{false, m->value.GetInt()};
        } else {
            out.badKeys.push_back(key);
        }
    }
    return out;
}

bool Store::boolValue(const std::string& key, bool fallback) const {
    ensureOpen();
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second.number != 0;
}

int Store::intValue(const std::string& key, int fallback) const {
    ensureOpen();
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second.number;
}

bool Store::has(const std::string& key) const {
    ensureOpen();
    return values_.count(key) != 0;
}

bool Store::setBool(const std::string& key, bool value) { return set(key, Value{true, value ? 1 : 0}); }
bool Store::setInt(const std::string& key, int value) { return set(key, Value{false, value}); }

bool Store::set(const std::string& key, Value v) {
    ensureOpen();
    auto it = values_.find(key);
    // Nothing to write when the file already holds this value.
    if (it != values_.end() && it->second == v && !dirty_) return writable_;
    values_[key] = v;
    dirty_ = true;
    if (batchDepth_ > 0) return writable_;
    return flush();
}

bool Store::flush() {
    if (!dirty_) return writable_;
    if (!save()) return false;
    dirty_ = false;
    return true;
}

Store::Batch::Batch(Store& store) : store_(store) {
    store_.ensureOpen();
    ++store_.batchDepth_;
}

Store::Batch::~Batch() { commit(); }

bool Store::Batch::commit() {
    if (!open_) return store_.writable_ && !store_.dirty_;
    open_ = false;
    if (--store_.batchDepth_ > 0) return store_.writable_;
    return store_.flush();
}

bool Store::Batch::commitInBackground() {
    if (!open_) return store_.writable_;
    open_ = false;
    if (--store_.batchDepth_ > 0) return store_.writable_;
    return store_.flushInBackground();
}

bool Store::flushInBackground() {
    if (!dirty_) return writable_;
    if (!writable_) return false;
    // One write in flight at a time, in order; one that failed leaves its changes dirty, so
    // they go along with this one.
    waitForWrites();
    std::error_code ec;
    if (!fs::is_directory(directory_, ec)) return flush();  // a new folder is made on this thread
    dirty_ = false;
    background_ = std::async(std::launch::async, [this, data = serialize(values_)] { return write(data); });
    return true;
}

bool Store::waitForWrites() const {
    if (!background_.valid()) return true;
    const std::string problem = background_.get();
    if (problem.empty()) return true;
    log::debug(kLogChannel, problem);
    // The changes are still in memory only: the next write takes them along.
    const_cast<Store*>(this)->dirty_ = true;
    return false;
}

std::string Store::serialize(const std::map<std::string, Value>& values) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("format");
    w.String(kFormat);
    w.Key("version");
    w.Int(kVersion);
    w.Key("values");
    w.StartObject();
    for (const auto& [key, v] : values) {
        w.Key(key.c_str(), rapidjson::SizeType(key.size()));
        if (v.isBool) {
            w.Bool(v.number != 0);
        } else {
            w.Int(v.number);
        }
    }
    w.EndObject();
    w.EndObject();
    return std::string(out.GetString(), out.GetSize()) + "\n";
}

bool Store::save() const {
    if (!writable_) return false;
    waitForWrites();
    std::error_code ec;
    if (!fs::is_directory(directory_, ec)) {
        // A new data folder: its own entry must reach the disk too, or a crash can lose the
        // folder with the file in it.
        fs::create_directories(directory_, ec);
        const fs::path parent = fs::path(directory_).parent_path();
        if (!ec && !parent.empty()) syncDirectory(parent.string());
    }
    const std::string problem = write(serialize(values_));
    if (problem.empty()) return true;
    log::debug(kLogChannel, problem);
    return false;
}

std::string Store::write(const std::string& data) const {
    const std::string file = (fs::path(directory_) / kFileName).string();
    const Replaced r = replaceFile(file, data);
    if (r == Replaced::NotWritten) return "cannot save settings to '" + file + "': " + std::strerror(errno);
    ++fileWrites_;
    if (r == Replaced::NotSynced) return "cannot sync the folder '" + directory_ + "'";
    return {};
}

std::string Store::dump() const {
    ensureOpen();
    std::string out;
    for (const auto& [key, v] : values_) {
        out += printable(key);
        out += '=';
        out += v.isBool ? (v.number ? "true" : "false") : std::to_string(v.number);
        out += '\n';
    }
    return out;
}

std::vector<Store::Entry> Store::entries() const {
    ensureOpen();
    std::vector<Entry> out;
    for (const auto& [key, v] : values_) out.push_back({key, v.isBool, v.number});
    return out;
}

}  // namespace eng
