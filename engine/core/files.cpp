/*
 * Finds game content by name and hands it out as SDL streams, from a disk folder, a map held in
 * memory or a parsed pack. A name is checked, looked up in a cache of earlier answers, then tried
 * in each search folder, with the density folder first for pictures and frame lists. The result is
 * the source's label joined to a relative path, and opening it strips that label again to ask the
 * source. One mutex guards the source, label, folders, density and cache, and every change to them
 * clears the cache and raises the generation. Files are opened and read outside that lock, through
 * a shared pointer that keeps the source alive.
 */
#include "engine/files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#ifndef __ANDROID__
#include <sys/stat.h>
#endif

#include "engine/log.h"

namespace eng {
namespace {
constexpr std::string_view kLogChannel = "files";
// The newline is part of the match, so a first line that merely begins with the same text, such as
// one ending in 10, is refused.
constexpr std::string_view kPackMagic = "fruit-asset-pack 1\n";

// Empty parts vanish and a slash goes in only where one is needed: ("", "2x", "a.png") gives
// "2x/a.png", and ("assets/", "", "a.png") gives "assets/a.png". An empty root therefore gives a
// relative path, never one that starts at "/".
std::string join(const std::string& root, std::string_view folder, std::string_view name) {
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

// `end` in lower case; the name's own may be any.
bool endsWith(std::string_view s, std::string_view end) {
    // Without this check the unsigned subtraction below would wrap for a name shorter than the
    // ending.
    if (s.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - end.size() + i])) != end[i]) return false;
    }
    return true;
}

// What a density set holds: pictures, and the frame lists of its sheets (whose numbers are
// in the sheet's pixels). Nothing else is looked for there.
bool isPicture(std::string_view name) {
    return endsWith(name, ".png") || endsWith(name, ".jpg") || endsWith(name, ".jpeg");
}
bool inDensitySet(std::string_view name) { return isPicture(name) || endsWith(name, ".plist"); }

// Quotes a name for a log line; names can come from data files, so control bytes are escaped.
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable. A newline becomes \x0a,
        // which keeps a name from splitting its log line.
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

// Asks the disk every time and remembers nothing, so a file added while the game runs is found as
// soon as FileSystem's own cache is cleared.
class FolderSource final : public AssetSource {
public:
    explicit FolderSource(std::string dir) : dir_(std::move(dir)) {}
    bool has(const std::string& path) const override {
#ifdef __ANDROID__
        // The APK's assets have no stat; a file that opens is there (folders do not open).
        SDL_RWops* rw = SDL_RWFromFile(join(dir_, "", path).c_str(), "rb");
        if (rw) SDL_RWclose(rw);
        return rw != nullptr;
#else
        struct stat st {};
        // Folders and other non-regular entries count as absent, so a folder's name never resolves
        // as a file.
        return ::stat(join(dir_, "", path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
    }
    SDL_RWops* open(const std::string& path) const override {
        return SDL_RWFromFile(join(dir_, "", path).c_str(), "rb");
    }
    std::string label() const override { return dir_; }

private:
    std::string dir_;
};

// A read-only stream over shared bytes: it keeps them alive, so a file still open (music
// streams while it plays, a font reads glyphs for as long as it is open) outlives its source.
struct SharedBytes {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Stays between 0 and the number of bytes: seek clamps it and read moves it only over bytes
    // that exist. The subtraction in read relies on this.
    Sint64 pos = 0;
};
SharedBytes& sharedOf(SDL_RWops* rw) { return *static_cast<SharedBytes*>(rw->hidden.unknown.data1); }

// The stream owns one SharedBytes, which its close callback deletes along with the SDL_RWops, so
// it must be closed through SDL_RWclose. The callbacks capture nothing, as SDL takes plain
// function pointers; they reach their state through data1.
SDL_RWops* openShared(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new SharedBytes{std::move(bytes), 0};
    rw->size = [](SDL_RWops* r) -> Sint64 { return Sint64(sharedOf(r).bytes->size()); };
    rw->seek = [](SDL_RWops* r, Sint64 offset, int whence) -> Sint64 {
        SharedBytes& s = sharedOf(r);
        const Sint64 size = Sint64(s.bytes->size());
        const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s.pos : size;
        if (whence != RW_SEEK_SET && whence != RW_SEEK_CUR && whence != RW_SEEK_END) return SDL_SetError("bad whence");
        // A seek past either end lands on that end instead of failing: in 100 bytes, 10 past the
        // end gives 100, and 50 back from 20 gives 0.
        s.pos = std::clamp<Sint64>(base + offset, 0, size);
        return s.pos;
    };
    rw->read = [](SDL_RWops* r, void* out, size_t size, size_t count) -> size_t {
        SharedBytes& s = sharedOf(r);
        if (size == 0) return 0;
        const size_t left = s.bytes->size() - size_t(s.pos);
        // Only whole items are read. With 10 bytes left, a size of 4 and a count of 5, n is 2: 8
        // bytes are copied and the last 2 stay unread. The zero-size return above keeps this
        // division valid.
        const size_t n = std::min(count, left / size);
        std::copy_n(s.bytes->data() + s.pos, n * size, static_cast<uint8_t*>(out));
        s.pos += Sint64(n * size);
        return n;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t {
        SDL_SetError("content is read-only");
        return 0;
    };
    rw->close = [](SDL_RWops* r) -> int {
        delete static_cast<SharedBytes*>(r->hidden.unknown.data1);
        SDL_FreeRW(r);
        return 0;
    };
    return rw;
}

class MemorySource final : public AssetSource {
public:
    MemorySource(std::map<std::string, std::vector<uint8_t>> files, std::string label) : label_(std::move(label)) {
        for (auto& [path, bytes] : files) {
            // The map was passed by value, so its bytes can be moved out without a copy. Each open
            // stream then shares them with this source.
            files_.emplace(path, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
        }
    }
    bool has(const std::string& path) const override { return files_.count(path) > 0; }
    SDL_RWops* open(const std::string& path) const override {
        auto it = files_.find(path);
        if (it == files_.end()) {
            SDL_SetError("no such file");
            return nullptr;
        }
        return openShared(it->second);
    }
    std::string label() const override { return label_; }

private:
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files_;
    std::string label_;
};
}  // namespace

std::shared_ptr<AssetSource> folderSource(std::string dir) { return std::make_shared<FolderSource>(std::move(dir)); }

std::shared_ptr<AssetSource> memorySource(std::map<std::string, std::vector<uint8_t>> files, std::string label) {
    return std::make_shared<MemorySource>(std::move(files), std::move(label));
}

// Parses the whole pack before making a source. The first bad entry returns null with the reason
// in `error`, so a damaged pack is never half loaded; on success `error` is left as it was. A pack
// with nothing after its first line gives an empty source.
std::shared_ptr<AssetSource> packSource(const std::vector<uint8_t>& pack, std::string label, std::string& error) {
    const std::string_view text(reinterpret_cast<const char*>(pack.data()), pack.size());
    if (text.substr(0, kPackMagic.size()) != kPackMagic) {
        error = "not an asset pack (it does not start with \"fruit-asset-pack 1\")";
        return nullptr;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    size_t at = kPackMagic.size();
    while (at < text.size()) {
        // One entry: "<size> <path>\n", then that many bytes.
        const size_t eol = text.find('\n', at);
        // Only the first blank separates size from path, so a path may hold blanks itself: "12
        // ui/a b.png" is 12 bytes named "ui/a b.png".
        const size_t blank = text.find(' ', at);
        uint64_t size = 0;
        const char* first = text.data() + at;
        // With no blank the digit range is empty, which the checks below refuse.
        const char* digitsEnd = blank == std::string_view::npos ? first : text.data() + blank;
        const auto [end, ec] = std::from_chars(first, digitsEnd, size);
        // A blank after the newline belongs to later data, not to this header. Comparing `end`
        // with `digitsEnd` refuses sizes such as "12x", and `ec` catches numbers too large for 64
        // bits.
        if (eol == std::string_view::npos || blank == std::string_view::npos || blank > eol || ec != std::errc() ||
            end != digitsEnd || digitsEnd == first) {
            error = "damaged entry header at byte " + std::to_string(at);
            return nullptr;
        }
        const std::string path(text.substr(blank + 1, eol - blank - 1));
        if (!FileSystem::isSafeName(path)) {
            error = "entry '" + printable(path) + "' leaves the asset root";
            return nullptr;
        }
        // Compared by subtraction because eol + 1 is at most the text's size, while adding a huge
        // `size` to it could overflow and pass.
        if (size > text.size() - (eol + 1)) {
            error = "entry '" + printable(path) + "' runs past the end of the pack";
            return nullptr;
        }
        if (!files
                 .emplace(path, std::vector<uint8_t>(pack.begin() + long(eol + 1), pack.begin() + long(eol + 1 + size)))
                 .second) {
            error = "entry '" + printable(path) + "' is in the pack twice";
            return nullptr;
        }
        // The next header follows the data directly, with no separator. The first entry starts at
        // byte 19; if it is "5 a.txt", its newline is at 26 and the next header at 26 + 1 + 5 =
        // 32.
        at = eol + 1 + size;
    }
    return memorySource(std::move(files), std::move(label));
}

FileSystem& FileSystem::get() {
    // Never destroyed: the texture loader's worker may still read through it while the
    // process exits.
    static FileSystem* instance = new FileSystem();
    return *instance;
}

// The single empty folder stands for the root itself, so names are found there before any search
// path is set.
FileSystem::FileSystem() : source_(folderSource("")), folders_{""} {}

// Takes no lock, so callers must hold the mutex. Cached answers depend on source, folders and
// density, so a setter that alters one of these without calling this would leave stale paths in
// use.
void FileSystem::changed() {
    resolved_.clear();
    ++generation_;
}

// The generation is not set back but goes up once more, so a number noted before the reset does
// not come round again.
void FileSystem::reset() {
    std::lock_guard lock(mutex_);
    source_ = folderSource("");
    label_.clear();
    folders_ = {""};
    density_ = 1;
    changed();
}

void FileSystem::setAssetRoot(std::string dir) { setSource(folderSource(std::move(dir))); }

// A null source becomes the working directory, so `source_` is never null and lookups need not
// check it.
void FileSystem::setSource(std::shared_ptr<AssetSource> source) {
    if (!source) source = folderSource("");
    std::string label = source->label();
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
    label_ = std::move(label);
    changed();
}

std::string FileSystem::assetRoot() const {
    std::lock_guard lock(mutex_);
    return label_;
}

// Compares whole path segments, so "a/../b" is refused while "a..b" passes. Backslashes are
// refused because some platforms treat them as separators, and a zero byte because it would cut
// the name short in C calls.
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
    // The root is searched last unless the caller gave it a place of its own in the list, which is
    // then kept.
    if (std::find(list.begin(), list.end(), "") == list.end()) list.emplace_back();
    std::lock_guard lock(mutex_);
    folders_ = std::move(list);
    changed();
}

void FileSystem::addSearchPath(const std::string& folder) {
    if (!folder.empty() && !isSafeName(folder)) {
        log::debug(kLogChannel, "search folder '" + printable(folder) + "' leaves the asset root; dropped");
        return;
    }
    std::lock_guard lock(mutex_);
    // A new folder goes behind all others, the root included, so it only supplies names found
    // nowhere else. Adding a known folder keeps the cache and the generation.
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
        folders_.push_back(folder);
        changed();
    }
}

std::vector<std::string> FileSystem::searchPaths() const {
    std::lock_guard lock(mutex_);
    return folders_;
}

std::string FileSystem::densityFolder(int density) { return density > 1 ? std::to_string(density) + "x" : ""; }

void FileSystem::setDensity(int density) {
    // Clamped before the comparison, so asking for 3 when the density is already 2 changes nothing
    // and keeps the cache.
    density = std::clamp(density, 1, 2);
    std::lock_guard lock(mutex_);
    if (density == density_) return;
    density_ = density;
    changed();
}

int FileSystem::density() const {
    std::lock_guard lock(mutex_);
    return density_;
}

// Judges by the path alone, not the density now set: "2x/ui/a.png" under the root gives 2. Any
// other path, even one outside the source, gives 1.
int FileSystem::densityOf(const std::string& path) const {
    std::shared_ptr<AssetSource> source;
    std::string rel;
    if (path.empty() || !inSource(path, source, rel)) return 1;
    const std::string set = densityFolder(2) + "/";
    return rel.compare(0, set.size(), set) == 0 ? 2 : 1;
}

// Turns a path resolved at either density into the one for the current density. With label
// "assets" and density 2, "assets/ui/a.png" becomes "assets/2x/ui/a.png" if the source has that
// file, and otherwise stays as it was. The density 1 path is returned without asking whether it
// exists.
std::string FileSystem::atCurrentDensity(const std::string& path) const {
    std::shared_ptr<AssetSource> source;
    std::string rel;
    if (path.empty() || !inSource(path, source, rel)) return {};
    const std::string set = densityFolder(2) + "/";
    if (rel.compare(0, set.size(), set) == 0) rel.erase(0, set.size());
    // Locked only now because inSource takes the same mutex for its own work.
    std::lock_guard lock(mutex_);
    const std::string dense = join("", densityFolder(density_), rel);
    return join(label_, "", density_ > 1 && source->has(dense) ? dense : rel);
}

void FileSystem::forgetResolved() {
    std::lock_guard lock(mutex_);
    changed();
}

uint64_t FileSystem::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::string FileSystem::find(std::string_view name, bool logMissing) const {
    if (!isSafeName(name)) {
        log::debug(kLogChannel, "refused file name '" + printable(name) + "': it must stay inside the asset root");
        return {};
    }
    std::string rel;
    std::string label;
    {
        // Held through the lookups: they are few (each name once), and a second thread asking
        // for the same name waits for the answer instead of asking the source again.
        std::lock_guard lock(mutex_);
        label = label_;
        const std::string key(name);
        auto it = resolved_.find(key);
        // An empty cached value is a known miss, so a missing name is not searched for again until
        // something changes.
        if (it != resolved_.end()) {
            rel = it->second;
        } else {
            const bool dense = density_ > 1 && inDensitySet(name);
            // All folders are tried at the higher density before any at density 1, so a dense
            // picture in the last folder wins over a plain one in the first.
            if (dense) rel = search(densityFolder(density_), name);
            const bool fellBack = dense && rel.empty();
            if (rel.empty()) rel = search("", name);
            // Said once per name, since the answer is then cached. A frame list that falls back
            // does so silently.
            if (fellBack && !rel.empty() && isPicture(name)) {
                std::string line = "'";
                line += printable(name);
                line += "' has no picture at density " + std::to_string(density_) + "; using density 1";
                log::debug(kLogChannel, line);
            }
            resolved_.emplace(key, rel);
        }
    }
    if (!rel.empty()) return join(label, "", rel);
    if (logMissing) {
        // Built in steps: GCC 12 misreads "'" + std::string&& as an overlapping copy (-Wrestrict).
        std::string line = "'";
        line += printable(name);
        line += "' is in none of the search folders";
        log::debug(kLogChannel, line);
    }
    return {};
}

// Reads the folders and the source without locking, so the caller must hold the mutex. The first
// folder that has the file wins, which makes the list's order the precedence.
std::string FileSystem::search(const std::string& prefix, std::string_view name) const {
    for (const auto& folder : folders_) {
        std::string candidate = join(prefix, folder, name);
        if (source_->has(candidate)) return candidate;
    }
    return {};
}

std::string FileSystem::resolve(std::string_view name) const { return find(name, true); }

bool FileSystem::exists(std::string_view name) const {
    // Refusals are still worth a line: they point at a bad data file.
    return !(isSafeName(name) ? find(name, false) : find(name, true)).empty();
}

// Splits a resolved path into its source and the path inside it. With label "assets",
// "assets/ui/a.png" gives "ui/a.png", but "assets2/a.png" is refused because no slash follows the
// label. With an empty label the whole path is taken, and isSafeName then refuses absolute ones.
// The copied pointer keeps the source usable after the lock is released, even if another replaces
// it.
bool FileSystem::inSource(const std::string& path, std::shared_ptr<AssetSource>& source, std::string& rel) const {
    std::lock_guard lock(mutex_);
    source = source_;
    if (label_.empty()) {
        rel = path;
    } else if (path.size() > label_.size() && path.compare(0, label_.size(), label_) == 0 &&
               (label_.back() == '/' || path[label_.size()] == '/')) {
        rel = path.substr(label_.size() + (label_.back() == '/' ? 0 : 1));
    } else {
        return false;
    }
    return isSafeName(rel);
}

SDL_RWops* FileSystem::openResolved(const std::string& path) const {
    std::string why;
    SDL_RWops* rw = openResolved(path, why);
    if (!rw) log::debug(kLogChannel, why);
    return rw;
}

SDL_RWops* FileSystem::openResolved(const std::string& path, std::string& why) const {
    std::shared_ptr<AssetSource> source;
    std::string rel;
    // Lines built in steps: GCC 12 misreads "'" + std::string&& as an overlapping copy (-Wrestrict).
    why = "'";
    why += printable(path);
    if (path.empty() || !inSource(path, source, rel)) {
        why += "' is not a file of the asset root";
        return nullptr;
    }
    SDL_RWops* rw = source->open(rel);
    if (!rw) {
        why += "' cannot be opened: ";
        why += SDL_GetError();
        return nullptr;
    }
    // An empty `why` goes with an open stream; the text begun above is only for failures.
    why.clear();
    return rw;
}

// The caller owns the stream and must close it. A name that is not found has already been logged
// by resolve.
SDL_RWops* FileSystem::open(std::string_view name) const {
    const std::string path = resolve(name);
    return path.empty() ? nullptr : openResolved(path);
}

// Takes over the stream and closes it whether or not the read succeeds, so callers must not use it
// afterwards. A short read returns false and leaves `out` empty rather than partly filled.
bool FileSystem::readRW(SDL_RWops* rw, std::vector<uint8_t>& out) {
    out.clear();
    if (!rw) return false;
    const Sint64 size = SDL_RWsize(rw);
    bool ok = true;
    if (size >= 0) {
        out.resize(size_t(size));
        // Items of one byte make the returned count a byte count, so it can be compared with the
        // full size.
        ok = size == 0 || SDL_RWread(rw, out.data(), 1, out.size()) == out.size();
    } else {
        // A stream of unknown length: read it in blocks.
        uint8_t block[16384];
        size_t n = 0;
        while ((n = SDL_RWread(rw, block, 1, sizeof block)) > 0) out.insert(out.end(), block, block + n);
    }
    SDL_RWclose(rw);
    if (!ok) out.clear();
    return ok;
}

// An empty result may mean an empty file or a failed one; only the log tells them apart.
std::vector<uint8_t> FileSystem::readResolved(const std::string& path) const {
    std::vector<uint8_t> bytes;
    SDL_RWops* rw = openResolved(path);
    if (!rw) return {};
    if (!readRW(rw, bytes)) log::debug(kLogChannel, "cannot read '" + printable(path) + "'");
    return bytes;
}

std::vector<uint8_t> FileSystem::readAll(std::string_view name) const {
    const std::string path = resolve(name);
    return path.empty() ? std::vector<uint8_t>() : readResolved(path);
}

// The bytes are taken as they are, with no change of encoding or line ends. A missing file gives
// an empty string.
std::string FileSystem::readText(std::string_view name) const {
    std::vector<uint8_t> bytes = readAll(name);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace eng
