#pragma once
// The saved settings: booleans and integers by string key, kept in one JSON file
// ("settings.json") in the user's data folder. The file format is in docs/formats.md.
//
// Every change is written through at once and atomically: the whole file goes to a new
// temporary file in the same folder (created exclusively under a fresh name, so it is
// never an existing file or a link), is flushed and synced, renamed over the old file, and
// the folder is synced. A crash at any moment leaves the old or the new file, never a torn
// one, and a set that returned true survives a crash right after it. Setting a key to the
// value it already holds writes nothing.
//
// Changes that belong together (a grant of several items) are made inside a Batch: they
// reach the disk in one replacement when the outermost batch ends, so a crash keeps all of
// them or none.
//
// A batch may also end in the background (Batch::commitInBackground, the end of a game):
// the replacement then runs on a writer thread of its own while the frame goes on. Such a
// batch is acknowledged when waitForWrites() has returned true after it; until then a crash
// keeps all of it or none. Writes stay in order: any later write of the store, another
// folder, the store's end and fileWrites() wait for the one in flight first.
//
// A damaged or unreadable file is never overwritten: it is renamed aside to
// "settings.json.damaged-<n>" and logged, and the store starts from defaults. If it cannot
// be moved aside, the store keeps its values in memory only and writes nothing. A file
// that is sound but holds some entries of another type keeps the readable entries; a copy
// of the original is kept aside the same way (a copy that cannot be written whole, on a
// full disk, is removed) and the bad entries are logged.
//
// One copy of the game owns a folder: opening a store takes an advisory lock on
// "settings.lock" in it (the folder is made then if need be), held until the store moves to
// another folder or the process ends; every store of one process over the same folder
// shares it. A store whose folder another process holds reads the file but writes nothing,
// removes nothing and moves nothing aside (lockedByAnotherCopy() tells; the desktop runner
// refuses to start then). Leftover temporary files are removed by the holder only.
//
// Only a regular file of at most kMaxFileBytes is read; anything else (a folder, a FIFO, a
// device, a larger file) counts as damaged and is moved aside like one.
//
// Types: a boolean read as an integer is 1 (true) or 0 (false); an integer read as a
// boolean is true when it is non-zero. Setting a key replaces its value and its type.
//
// Used from the game-loop thread only.
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class Store {
public:
    // The process-wide store. It opens the default folder on first use unless
    // setDirectory() chose another one before.
    static Store& get();

    // A store over the file in `directory` (the folder is created on the first write).
    explicit Store(std::string directory);

    // Re-opens the store over another folder, dropping what is in memory (--save-dir, tests).
    void setDirectory(std::string directory);
    const std::string& directory() const { return directory_; }
    std::string filePath() const;

    bool boolValue(const std::string& key, bool fallback) const;
    int intValue(const std::string& key, int fallback) const;
    bool has(const std::string& key) const;
    // Return false when the value could not be made durable (it is still kept in memory).
    // Inside a batch they only change memory and return whether the store can write; the
    // batch's commit() tells whether the changes were made durable.
    bool setBool(const std::string& key, bool value);
    bool setInt(const std::string& key, int value);

    // Holds back the writes of the store while alive; the outermost batch writes every
    // change made meanwhile in one replacement of the file when it commits or ends.
    // Batches nest: an inner one joins the outer one.
    class Batch {
    public:
        explicit Batch(Store& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch now. True when its changes are durable (an inner batch: when the
        // store can still write; the outer one decides).
        bool commit();
        // Ends the batch now and hands its replacement of the file to the writer thread.
        // True when the write was handed over (or nothing needed writing); whether it was
        // made durable is waitForWrites()'s answer.
        bool commitInBackground();

    private:
        Store& store_;
        bool open_ = true;
    };

    // Every key as a "key=value" line, sorted by key; booleans as true/false. Keys are
    // shown with printable() so that every byte is visible.
    std::string dump() const;
    // Every key with its value and type, sorted by key.
    struct Entry {
        std::string key;
        bool isBool = false;
        int number = 0;  // a boolean's is 1 or 0
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries() const;
    // False after a damaged file could not be moved aside, or while another copy of the game
    // holds the folder: nothing is written then.
    bool writable() const { return writable_; }
    // True when another process held the folder's lock when this store opened it.
    bool lockedByAnotherCopy() const {
        ensureOpen();
        return otherCopy_;
    }
    // How many times this store has replaced its file (tests, benchmarks); waits for a
    // write in flight.
    long fileWrites() const {
        waitForWrites();
        return fileWrites_;
    }
    // Waits for the background write in flight, if any. True when every change handed to
    // the writer so far is durable; a failed write leaves its changes to the next write.
    bool waitForWrites() const;
    // True while a background write is in flight.
    bool writing() const { return background_.valid(); }
    ~Store();

    // Where the store lives by default, as the platform says: on Android the app's internal
    // storage (SDL_AndroidGetInternalStoragePath); on the desktop $XDG_DATA_HOME/fruitgame
    // when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/fruitgame, else ""
    // (kept in memory; the desktop runner first looks HOME up in the password database).
    static std::string defaultDirectory();
    // The same rule over given values (null means unset).
    static std::string directoryFor(const char* xdgDataHome, const char* home);

    static constexpr const char* kFileName = "settings.json";
    static constexpr const char* kLockFileName = "settings.lock";
    // A larger settings file is not read (it counts as damaged): the game writes a few
    // hundred bytes, and a huge file must not take the memory at every start.
    static constexpr long kMaxFileBytes = 1 << 20;

    // A key (any bytes) as text: printable ASCII as it is, '\\' and '=' and every other byte
    // as \xHH, so a dump line stays one "key=value" line whatever the key holds.
    static std::string printable(const std::string& key);

    // What a settings file holds: the readable values, the keys of unreadable entries, or
    // why it is no settings file at all (`problem` is then set and nothing else). The file
    // reader and the writer's text, without the file system.
    struct Value {
        bool isBool = false;
        int number = 0;
        bool operator==(const Value&) const = default;
    };
    struct Parsed {
        std::string problem;
        std::map<std::string, Value> values;
        std::vector<std::string> badKeys;
    };
    static Parsed parse(const std::string& text);
    static std::string serialize(const std::map<std::string, Value>& values);

    // The lock on a folder, shared by the stores of this process over the same folder.
    class FolderLock {
    public:
        FolderLock() = default;
        FolderLock(FolderLock&& other) noexcept;
        FolderLock& operator=(FolderLock&& other) noexcept;
        ~FolderLock() { release(); }
        // Takes the lock of `directory` (made if missing). Busy: another process holds it.
        enum class Result { Held, Busy, Unavailable };
        Result acquire(const std::string& directory, std::string& why);
        void release();
        bool held() const { return key_.first != 0 || key_.second != 0; }

    private:
        std::pair<unsigned long, unsigned long> key_{0, 0};  // device and inode of the lock file
    };

private:
    Store() = default;  // the process-wide one, opened lazily
    void ensureOpen() const;
    void load();
    bool set(const std::string& key, Value v);
    bool flush();
    bool flushInBackground();
    bool save() const;
    // Replaces the file with `data`; empty when done, else why not (logged by the caller on
    // the loop thread). Touches no member but the folder's name, so the writer may run it.
    std::string write(const std::string& data) const;
    std::string moveAside() const;
    void setAsideDamaged(const std::string& file, const std::string& problem);
    std::string copyAside(const std::string& text) const;

    std::string directory_;
    std::map<std::string, Value> values_;
    bool writable_ = true;
    bool dirty_ = false;  // memory holds changes the file does not (a batch, a failed write)
    int batchDepth_ = 0;
    mutable long fileWrites_ = 0;
    mutable std::future<std::string> background_;  // the writer's answer
    mutable bool opened_ = false;
    bool otherCopy_ = false;
    FolderLock lock_;
};

}  // namespace eng
