/*
 * Keeps named bool and int settings in memory and mirrors them to one JSON file in a data folder.
 * Getters and setters first call ensureOpen, which loads the file on first use; a set changes the
 * map, then rewrites the whole file through a temporary file, fsync and rename, so the live name
 * holds either the old content or the new. When load cannot use a file it tries to keep it under
 * another name, and if that fails it clears writable_, after which save refuses to write.
 */
#include "engine/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/json_read.h"
#include "engine/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kTag = "store";
constexpr const char* kFormat = "fruit-store";
// load accepts only this exact version and format name. Changing either makes it set existing
// files aside and start from defaults.
constexpr int kVersion = 1;

// The temporary file sits beside the live one because rename cannot cross file systems.
std::string tempPath(const std::string& file) { return file + ".tmp"; }

// write may take fewer bytes than asked, so the loop goes on from done: of 5000 bytes, if 4096 are
// taken, the next call offers the last 904. A signal that interrupts the call is no error.
bool writeAllFd(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Makes the rename itself durable: without it a crash can bring back the old directory entry.
bool syncDirectory(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

Store& Store::get() {
    static Store instance;
    return instance;
}

Store::Store(std::string directory) : directory_(std::move(directory)) {
    // Set before anything else runs, so ensureOpen never replaces the given folder with the
    // default one.
    opened_ = true;
    load();
}

void Store::setDirectory(std::string directory) {
    directory_ = std::move(directory);
    values_.clear();
    writable_ = true;
    opened_ = true;
    load();
}

// An empty result means there is no data folder and the values live in memory only.
std::string Store::filePath() const {
    ensureOpen();
    if (directory_.empty()) return {};
    return (fs::path(directory_) / kFileName).string();
}

std::string Store::directoryFor(const char* xdgDataHome, const char* home) {
    // The XDG rules ignore an empty or relative XDG_DATA_HOME.
    if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "fruitgame").string();
    // A home of "/home/u" gives "/home/u/.local/share/fruitgame".
    if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "fruitgame").string();
    return {};
}

std::string Store::defaultDirectory() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Without a usable HOME the password database is asked. It may have no entry either; home
        // then stays null or empty, which directoryFor accepts.
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    return directoryFor(std::getenv("XDG_DATA_HOME"), home);
}

// Const so that the getters can call it, although the first call fills in the folder and the
// values.
void Store::ensureOpen() const {
    if (opened_) return;
    // The process-wide store opens on first use, so that --save-dir and tests can pick the
    // folder before anything is read.
    auto* self = const_cast<Store*>(this);
    self->opened_ = true;
    self->directory_ = defaultDirectory();
    self->load();
}

// Keeps the current file aside as "<file>.damaged-<n>" (moved, or copied when its readable
// part is still in use). Returns the new name, or "" when that failed.
std::string Store::keepAside(bool move) const {
    const std::string file = (fs::path(directory_) / kFileName).string();
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        std::string aside = file + ".damaged-" + std::to_string(n);
        // exists follows links and reports a dangling one as absent, hence the second test. A
        // taken name must be skipped because rename would replace what is there: with "damaged-1"
        // present, the next file becomes "damaged-2".
        if (fs::exists(aside, ec) || fs::is_symlink(aside, ec)) continue;
        if (move) {
            if (std::rename(file.c_str(), aside.c_str()) != 0) return {};
        } else {
            fs::copy_file(file, aside, fs::copy_options::none, ec);
            if (ec) return {};
        }
        syncDirectory(directory_);
        return aside;
    }
    // All 9999 names are taken. Callers treat this like a failed move or copy and stop writing.
    return {};
}

// When the file as a whole is unusable the map stays empty, so getters return their fallbacks;
// when only some entries are bad, the good ones are kept.
void Store::load() {
    values_.clear();
    writable_ = true;
    if (directory_.empty()) {
        log::debug(kTag, "no data folder (HOME is not set): settings are kept in memory only");
        writable_ = false;
        return;
    }
    const std::string file = (fs::path(directory_) / kFileName).string();
    std::error_code ec;

    // A temporary file left by a crash was never renamed in, so the write it carried was
    // never acknowledged: the live file is the right one.
    const std::string tmp = tempPath(file);
    if (fs::exists(tmp, ec) || fs::is_symlink(tmp, ec)) {
        fs::remove(tmp, ec);
        log::debug(kTag, "removed an unfinished write '" + tmp + "'");
    }

    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The normal first run: writable_ stays true, so the first set creates the file.
        if (errno == ENOENT) {
            log::debug(kTag, "no saved settings in '" + directory_ + "' yet: defaults");
            return;
        }
        // Taken before keepAside, whose own system calls can overwrite errno.
        std::string why = std::strerror(errno);
        std::string aside = keepAside(true);
        if (aside.empty()) {
            writable_ = false;
            log::debug(kTag, "cannot read '" + file + "' (" + why +
                                 ") nor move it aside: defaults, and nothing will be written");
        } else {
            log::debug(kTag, "cannot read '" + file + "' (" + why + "): kept it as '" + aside + "'; defaults");
        }
        return;
    }
    std::string text;
    bool readOk = true;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Text read so far is not parsed after an error, since it may be cut off anywhere.
            readOk = false;
            break;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);

    std::string problem;
    rapidjson::Document doc;
    if (!readOk) {
        problem = "read error";
    } else {
        json::parse(doc, text);
        // The order of these tests matters: members may be looked up only in an object, and a
        // member's value read only once it is known to exist with the right type.
        if (doc.HasParseError()) {
            problem = std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at byte " +
                      std::to_string(doc.GetErrorOffset());
        } else if (!doc.IsObject()) {
            problem = "not a JSON object";
        } else if (!doc.HasMember("format") || !doc["format"].IsString() ||
                   std::strcmp(doc["format"].GetString(), kFormat) != 0) {
            problem = "not a settings file";
        } else if (!doc.HasMember("version") || !doc["version"].IsInt() || doc["version"].GetInt() != kVersion) {
            problem = "unknown version";
        } else if (!doc.HasMember("values") || !doc["values"].IsObject()) {
            problem = "no values";
        }
    }
    if (!problem.empty()) {
        std::string aside = keepAside(true);
        if (aside.empty()) {
            writable_ = false;
            log::debug(kTag, "damaged settings '" + file + "' (" + problem +
                                 ") could not be moved aside: defaults, and nothing will be written");
        } else {
            log::debug(kTag, "damaged settings '" + file + "' (" + problem + "): kept it as '" + aside + "'; defaults");
        }
        return;
    }

    std::vector<std::string> bad;
    for (auto& m : doc["values"].GetObject()) {
        // The explicit length keeps a key that contains a zero byte whole; serialize writes keys
        // the same way.
        std::string key(m.name.GetString(), m.name.GetStringLength());
        if (m.value.IsBool()) {
            // Bools are stored as 1 or 0 beside a flag for their kind. The getters ignore that
            // flag, so intValue on a true entry gives 1 and boolValue on 5 gives true.
            values_[key] = Value{true, m.value.GetBool() ? 1 : 0};
        } else if (m.value.IsInt()) {
            // Only whole numbers that fit an int pass; 2.5, 3000000000 or a string lands in bad.
            values_[key] = Value{false, m.value.GetInt()};
        } else {
            bad.push_back(key);
        }
    }
    if (!bad.empty()) {
        std::string keys;
        for (auto& k : bad) keys += (keys.empty() ? "" : ", ") + k;
        // Copied, not moved, because the good entries stay in use. The next save writes only
        // values_, so the ignored entries survive just in this copy.
        std::string aside = keepAside(false);
        if (aside.empty()) {
            writable_ = false;
            log::debug(kTag, "settings '" + file + "' have unreadable entries (" + keys +
                                 ") and no copy could be kept: nothing will be written");
        } else {
            log::debug(kTag, "settings '" + file + "' have unreadable entries (" + keys + "), ignored; a copy is '" +
                                 aside + "'");
        }
    }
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

// The map changes even when saving fails. False means the value is not confirmed on disk, yet
// getters return it for the rest of the run.
bool Store::set(const std::string& key, Value v) {
    ensureOpen();
    values_[key] = v;
    return save();
}

std::string Store::serialize() const {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("format");
    w.String(kFormat);
    w.Key("version");
    w.Int(kVersion);
    w.Key("values");
    w.StartObject();
    for (const auto& [key, v] : values_) {
        w.Key(key.c_str(), rapidjson::SizeType(key.size()));
        // The kind decides between true or false and a number, so load gets back the same kind it
        // was given.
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
    std::error_code ec;
    if (!fs::is_directory(directory_, ec)) {
        // A new data folder: its own entry must reach the disk too, or a crash can lose the
        // folder with the file in it.
        fs::create_directories(directory_, ec);
        const fs::path parent = fs::path(directory_).parent_path();
        if (!ec && !parent.empty()) syncDirectory(parent.string());
    }
    const std::string file = (fs::path(directory_) / kFileName).string();
    const std::string tmp = tempPath(file);
    const std::string data = serialize();

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::debug(kTag, "cannot write '" + tmp + "': " + std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the live name
    // pointing at incomplete content.
    bool ok = writeAllFd(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    // close stands first in the condition so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log::debug(kTag, "cannot save settings to '" + file + "': " + std::strerror(err));
        return false;
    }
    // The new file is already in place here; false only warns that the rename may not outlast a
    // crash.
    if (!syncDirectory(directory_)) {
        log::debug(kTag, "cannot sync the folder '" + directory_ + "'");
        return false;
    }
    return true;
}

// Gives one line per entry, such as "a=true" or "b=5", and an empty string when nothing is stored.
std::string Store::dump() const {
    ensureOpen();
    std::string out;
    for (const auto& [key, v] : values_) {
        out += key;
        out += '=';
        out += v.isBool ? (v.number ? "true" : "false") : std::to_string(v.number);
        out += '\n';
    }
    return out;
}

}  // namespace eng
