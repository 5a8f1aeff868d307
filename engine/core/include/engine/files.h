#pragma once
// Game files: one asset source and an ordered list of search folders inside it. Every read of
// content in the engine and the game goes through here, as SDL_RWops: on the desktop the
// source is a folder (the asset root), on Android the same relative paths read the APK's
// packed assets (SDL_RWFromFile does that there), and a source may also hold its files in
// memory (a pack, docs/formats.md "Asset packs"), so nothing else opens or stats content.
//
// A name resolves to the first folder of the list that holds a regular file of that name
// (folder + "/" + name). The entry "" is the asset root itself, so a name that already
// carries its folder ("res/MainScene.csb") is found through that entry. Names come from
// code and from data files, so a name that could leave the asset root (an absolute path,
// a ".." component, a backslash or a NUL byte) is refused with a log line.
//
// Content does not change while the game runs, so a resolution, found or not, is asked of
// the source once and kept; installing a source or a folder list forgets them, and so does
// forgetResolved() (tools and tests that write content while running).
//
// Pictures may come in a second set drawn at a higher pixel density (docs/formats.md,
// "Density sets"): the folder "2x" of the asset root mirrors the root with every picture
// drawn at twice the pixels, and its sheets' frame lists give every rectangle at twice the
// numbers. With density 2 set, a picture or frame list "X" is looked up in that set first
// (through the same search folders, "2x/<folder>/X"), then as usual; a picture the set
// lacks is taken at density 1 with one log line. Other files never look there.
//
// Lookups may come from the texture loader's worker thread; the state is guarded. The log
// is the loop thread's (a test's sink is no more thread-safe than the test): what the worker
// calls writes no line.
#include <SDL_rwops.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

// Where content comes from; paths are relative to the source ("audio/btnclick.mp3").
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // True when `path` is a regular file of this source.
    virtual bool has(const std::string& path) const = 0;
    // The file for reading (the caller closes it), or null.
    virtual SDL_RWops* open(const std::string& path) const = 0;
    // What resolved paths start with: the folder on disk, or a name for a source in memory.
    virtual std::string label() const = 0;
};

// A folder on disk ("" is the working directory; on Android, the APK's assets).
std::shared_ptr<AssetSource> folderSource(std::string dir);
// Files held in memory by their paths; `label` stands for the folder they came from.
std::shared_ptr<AssetSource> memorySource(std::map<std::string, std::vector<uint8_t>> files, std::string label);
// The files of an asset pack (docs/formats.md), or null with the reason in `error`.
std::shared_ptr<AssetSource> packSource(const std::vector<uint8_t>& pack, std::string label, std::string& error);

class FileSystem {
public:
    static FileSystem& get();

    // The folder every search folder is relative to ("" means the working directory): a
    // folder source.
    void setAssetRoot(std::string dir);
    // Any source in its place (an asset pack, files in memory).
    void setSource(std::shared_ptr<AssetSource> source);
    // The source's label: the asset root folder for a folder source.
    std::string assetRoot() const;

    // Installs the complete list, replacing the current one. The asset root entry ""
    // is appended unless the list holds it already, so the root never drops out of the
    // lookup. Entries that could leave the asset root are dropped with a log line.
    void setSearchPaths(const std::vector<std::string>& folders);
    // Appends one folder to the end of the list (ignored when it is there already).
    void addSearchPath(const std::string& folder);
    std::vector<std::string> searchPaths() const;

    // The path of the first file found for `name` (the label joined with its path in the
    // source), or "" and a log line. It names the file for caches and log lines; read it
    // with openResolved()/readResolved(), never by opening it as a file.
    std::string resolve(std::string_view name) const;
    // True when `name` resolves; writes no log line (for optional files).
    bool exists(std::string_view name) const;
    // The file `name` resolves to, open for reading (the caller closes it), or null and a log line.
    SDL_RWops* open(std::string_view name) const;
    // The whole file as bytes; empty and a log line when it is missing or unreadable.
    std::vector<uint8_t> readAll(std::string_view name) const;
    // The same as text.
    std::string readText(std::string_view name) const;
    // The same for a path resolve() gave.
    SDL_RWops* openResolved(const std::string& path) const;
    // The same without the log line: null with the reason in `why` (for the texture loader's
    // worker, which logs nothing itself: its failures are logged when the load completes).
    SDL_RWops* openResolved(const std::string& path, std::string& why) const;
    std::vector<uint8_t> readResolved(const std::string& path) const;

    // The density whose set is looked in first (1: none; 2: the folder "2x"). A change
    // forgets every resolution kept. Textures are made again by TextureCache::setDensity.
    void setDensity(int density);
    int density() const;
    // The folder of a density's set ("2x"; "" for 1).
    static std::string densityFolder(int density);
    // The density of the file at a resolved path: 2 inside the "2x" set, else 1.
    int densityOf(const std::string& path) const;
    // The resolved path of the same file at the current density: inside the set when the
    // set has it, else the density-1 file ("" for a path that is not one of the source's).
    std::string atCurrentDensity(const std::string& path) const;

    // Forgets every resolution kept, for content written while the process runs.
    void forgetResolved();
    // Changes whenever what a name resolves to may have changed (a new source or folder
    // list, forgetResolved()): caches of content compare it to know when to read again.
    uint64_t generation() const;

    // True for a name that stays inside the asset root (relative, no "..", no "\", no NUL).
    static bool isSafeName(std::string_view name);
    // Reads what is left of `rw` and closes it; false when a read fails.
    static bool readRW(SDL_RWops* rw, std::vector<uint8_t>& out);

    // Back to a fresh process: root "", list {""} (tests).
    void reset();

private:
    FileSystem();
    std::string find(std::string_view name, bool logMissing) const;
    // The path inside the source of `name` through the search folders, under `prefix`
    // ("" for none); "" when no folder has it. Under the lock.
    std::string search(const std::string& prefix, std::string_view name) const;
    // The path inside the source of a resolved path, with the source; false when it is not one.
    bool inSource(const std::string& path, std::shared_ptr<AssetSource>& source, std::string& rel) const;
    void changed();  // under the lock

    mutable std::mutex mutex_;
    std::shared_ptr<AssetSource> source_;
    std::string label_;
    std::vector<std::string> folders_;
    int density_ = 1;
    // name -> path in the source ("" for a name found nowhere).
    mutable std::unordered_map<std::string, std::string> resolved_;
    uint64_t generation_ = 0;
};

}  // namespace eng
