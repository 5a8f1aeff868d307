#include "engine/store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/stage.h"

using eng::Store;
using testing_support::LogCapture;
namespace fs = std::filesystem;

namespace {
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir =
            fs::temp_directory_path() / ("fruit-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path file() const { return dir / Store::kFileName; }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};
}  // namespace

TEST_F(StoreTest, MissingFileGivesFallbacksAndWritesNothing) {
    LogCapture log;
    Store s(dir.string());
    EXPECT_TRUE(s.boolValue("isHaveMusic", true));
    EXPECT_EQ(s.intValue("shalouNum", 1), 1);
    EXPECT_FALSE(s.has("shalouNum"));
    // The folder is made for its lock, and holds nothing else.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), Store::kLockFileName);
    EXPECT_TRUE(s.writable());
    EXPECT_TRUE(log.contains("no saved settings"));
}

TEST_F(StoreTest, EverySetIsOnDiskAtOnceWithTheTypeItWasSetWith) {
    Store s(dir.string());
    EXPECT_TRUE(s.setBool("isHaveMusic", false));
    EXPECT_TRUE(s.setInt("shalouNum", -3));
    EXPECT_TRUE(s.setInt("Star_1_1", 3));
    EXPECT_TRUE(s.setInt("big", 2147483647));
    EXPECT_TRUE(s.setInt("small", -2147483647 - 1));
    // Keys are texts of any kind; JSON escaping must bring them back unchanged.
    const std::string odd = "quote\" back\\slash\nnew line \xe4\xb8\xad";
    EXPECT_TRUE(s.setInt(odd, 7));
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));

    Store again(dir.string());
    EXPECT_FALSE(again.boolValue("isHaveMusic", true));
    EXPECT_EQ(again.intValue("shalouNum", 0), -3);
    EXPECT_EQ(again.intValue("big", 0), 2147483647);
    EXPECT_EQ(again.intValue("small", 0), -2147483647 - 1);
    EXPECT_EQ(again.intValue(odd, 0), 7);
    // Types cross over: a boolean reads as 1 / 0, an integer as true when non-zero.
    EXPECT_EQ(again.intValue("isHaveMusic", 5), 0);
    EXPECT_TRUE(again.boolValue("Star_1_1", false));
    EXPECT_FALSE(again.boolValue("nothing", false));
    // Setting a key replaces its value and its type.
    again.setInt("isHaveMusic", 4);
    EXPECT_EQ(Store(dir.string()).dump().find("isHaveMusic=4") != std::string::npos, true);
}

TEST_F(StoreTest, DumpIsSortedKeyValueLines) {
    Store s(dir.string());
    s.setInt("b", 2);
    s.setBool("a", true);
    s.setBool("c", false);
    EXPECT_EQ(s.dump(), "a=true\nb=2\nc=false\n");
}

TEST_F(StoreTest, DamagedFilesAreKeptAsideAndDefaultsUsed) {
    const std::string cases[] = {
        "",                                                             // empty (a crash of an old writer)
        "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"a\"",  // torn
        "[1,2,3]",                                                      // not an object
        "{\"values\":{\"shalouNum\":9}}",                               // not ours
        "{\"format\":\"fruit-store\",\"version\":2,\"values\":{}}",     // a later version
        "{\"format\":\"fruit-store\",\"version\":1,\"values\":[]}",
        std::string("\x00\x01\x02garbage", 10),
        std::string(1000000, '['),  // deep enough to overflow a recursive parse
    };
    int n = 0;
    for (const std::string& original : cases) {
        SCOPED_TRACE(n);
        write(file(), original);
        LogCapture log;
        Store s(dir.string());
        ++n;
        const fs::path aside = file().string() + ".damaged-" + std::to_string(n);
        EXPECT_EQ(s.intValue("shalouNum", 1), 1);
        EXPECT_TRUE(log.contains("damaged settings"));
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(read(aside), original) << "the damaged file is kept as it was";
        EXPECT_FALSE(fs::exists(file()));
        // The next write makes a sound file again and leaves the damaged copies alone.
        EXPECT_TRUE(s.setInt("shalouNum", 4));
        EXPECT_EQ(Store(dir.string()).intValue("shalouNum", 0), 4);
        EXPECT_EQ(read(aside), original);
    }
}

TEST_F(StoreTest, EntriesOfAnotherTypeAreSkippedAndTheRestKept) {
    const std::string original =
        "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"shalouNum\":3,\"name\":\"x\",\"f\":1.5,"
        "\"huge\":99999999999,\"isHaveMusic\":false,\"nul\":null}}";
    write(file(), original);
    LogCapture log;
    Store s(dir.string());
    EXPECT_EQ(s.intValue("shalouNum", 1), 3);
    EXPECT_FALSE(s.boolValue("isHaveMusic", true));
    for (const char* bad : {"name", "f", "huge", "nul"}) EXPECT_FALSE(s.has(bad)) << bad;
    EXPECT_TRUE(log.contains("unreadable entries"));
    EXPECT_EQ(read(file().string() + ".damaged-1"), original);
    s.setInt("xgsyNum", 2);
    EXPECT_EQ(Store(dir.string()).dump(), "isHaveMusic=false\nshalouNum=3\nxgsyNum=2\n");
}

TEST_F(StoreTest, AnUnfinishedWriteIsDroppedForTheLiveFile) {
    {
        Store s(dir.string());
        s.setInt("shalouNum", 2);
    }
    write(file().string() + ".tmp", "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"shalouNum\":9}}");
    LogCapture log;
    Store s(dir.string());
    EXPECT_EQ(s.intValue("shalouNum", 0), 2);
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
    EXPECT_TRUE(log.contains("unfinished write"));
}

// A link planted where the temporary file used to go is neither followed nor truncated.
TEST_F(StoreTest, TheTemporaryFileIsNeverALinkOrAnExistingFile) {
    Store s(dir.string());
    ASSERT_TRUE(s.setInt("a", 1));
    write(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", file().string() + ".tmp");
    ASSERT_TRUE(s.setInt("a", 2));
    EXPECT_EQ(read(dir / "victim"), "precious");
    EXPECT_EQ(Store(dir.string()).intValue("a", 0), 2);
    // The next start removes the link itself, never its target.
    EXPECT_FALSE(fs::is_symlink(file().string() + ".tmp"));
    EXPECT_EQ(read(dir / "victim"), "precious");
}

// On a full disk the copy of a file with unreadable entries cannot be written: nothing of
// it stays behind, launch after launch, and the file itself is left as it was.
TEST_F(StoreTest, AFullDiskLeavesNoPartialCopyAside) {
    const std::string original =
        "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"shalouNum\":3,\"name\":\"x\"}}";
    write(file(), original);
    for (int launch = 0; launch < 2; ++launch) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Any byte written to a file now fails, as on a full disk.
            rlimit none{0, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
            std::signal(SIGXFSZ, SIG_IGN);
            eng::log::setQuiet(true);
            Store s(dir.string());
            ::_exit(s.writable() || s.intValue("shalouNum", 0) != 3 ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename() != Store::kLockFileName) {
            EXPECT_EQ(e.path(), file());
        }
    }
    EXPECT_EQ(read(file()), original);
}

// Changes made in a batch reach the disk in one replacement of the file; a value that does
// not change costs no write.
TEST_F(StoreTest, ABatchIsOneReplacementAndAnUnchangedValueNone) {
    Store s(dir.string());
    ASSERT_TRUE(s.setInt("a", 1));
    const long before = s.fileWrites();
    {
        Store::Batch outer(s);
        EXPECT_TRUE(s.setInt("a", 2));
        {
            Store::Batch inner(s);
            EXPECT_TRUE(s.setBool("b", true));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(Store(dir.string()).dump(), "a=1\n") << "nothing reaches the disk before the batch ends";
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(s.fileWrites(), before + 1);
    EXPECT_EQ(Store(dir.string()).dump(), "a=2\nb=true\n");
    EXPECT_TRUE(s.setInt("a", 2));
    EXPECT_TRUE(s.setBool("b", true));
    { Store::Batch nothing(s); }
    EXPECT_EQ(s.fileWrites(), before + 1);
    // The same value under another type is a change.
    EXPECT_TRUE(s.setInt("b", 1));
    EXPECT_EQ(s.fileWrites(), before + 2);
}

// A batch ended in the background is one replacement too, acknowledged by waitForWrites();
// a later write waits for it, so the file never goes back to older values; a failed
// background write leaves its changes to the next write.
TEST_F(StoreTest, ABatchEndedInTheBackgroundIsOneReplacementInOrderWithLaterWrites) {
    Store s(dir.string());
    ASSERT_TRUE(s.setInt("a", 1));
    const long before = s.fileWrites();
    {
        Store::Batch batch(s);
        s.setInt("a", 2);
        s.setBool("b", true);
        EXPECT_TRUE(batch.commitInBackground());
    }
    EXPECT_TRUE(s.waitForWrites());
    EXPECT_FALSE(s.writing());
    EXPECT_EQ(s.fileWrites(), before + 1);
    EXPECT_EQ(Store(dir.string()).dump(), "a=2\nb=true\n");

    {
        Store::Batch batch(s);
        s.setInt("a", 3);
        batch.commitInBackground();
    }
    EXPECT_TRUE(s.setInt("a", 4));
    EXPECT_EQ(Store(dir.string()).intValue("a", 0), 4);
    EXPECT_EQ(s.fileWrites(), before + 3);

    // The file's place taken by a folder: the replacement fails on the writer.
    fs::remove(file());
    fs::create_directories(file() / "in-the-way");
    LogCapture log;
    {
        Store::Batch batch(s);
        s.setInt("c", 5);
        EXPECT_TRUE(batch.commitInBackground()) << "handed over";
    }
    EXPECT_FALSE(s.waitForWrites());
    EXPECT_TRUE(log.contains("cannot save settings"));
    fs::remove_all(file());
    EXPECT_TRUE(s.setInt("d", 6));
    EXPECT_EQ(Store(dir.string()).dump(), "a=4\nb=true\nc=5\nd=6\n");
}

TEST_F(StoreTest, AFolderThatCannotBeWrittenKeepsValuesInMemory) {
    // The data folder's path runs through a regular file, so it can never be created.
    write(dir / "blocker", "x");
    LogCapture log;
    Store s((dir / "blocker" / "data").string());
    EXPECT_FALSE(s.setInt("shalouNum", 5));
    EXPECT_EQ(s.intValue("shalouNum", 1), 5);
    // Setting the value it holds in memory again is still no durable write.
    EXPECT_FALSE(s.setInt("shalouNum", 5));
    Store::Batch batch(s);
    s.setInt("xgsyNum", 2);
    EXPECT_FALSE(batch.commit());
    EXPECT_TRUE(log.contains("cannot"));
    EXPECT_EQ(read(dir / "blocker"), "x");
}

TEST_F(StoreTest, SetDirectoryReopensOverAnotherFolder) {
    Store s(dir.string());
    s.setInt("a", 1);
    s.setDirectory((dir / "other").string());
    EXPECT_FALSE(s.has("a"));
    s.setDirectory(dir.string());
    EXPECT_EQ(s.intValue("a", 0), 1);
}

TEST(StoreDirectory, FollowsTheDataHomeRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data", "/home/p", "/data/fruitgame"},
        {"relative/dir", "/home/p", "/home/p/.local/share/fruitgame"},
        {"", "/home/p", "/home/p/.local/share/fruitgame"},
        {nullptr, "/home/p", "/home/p/.local/share/fruitgame"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Store::directoryFor(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(StoreDirectory, NoFolderMeansMemoryOnly) {
    LogCapture log;
    Store s("");
    EXPECT_FALSE(s.writable());
    EXPECT_FALSE(s.setInt("a", 3));
    EXPECT_EQ(s.intValue("a", 0), 3);
}

// A writer killed at an arbitrary moment leaves a sound file holding a value at least as new
// as the last write it acknowledged. The child reports every acknowledged write through a
// pipe; the parent kills it after a number of them, without waiting on a clock.
TEST_F(StoreTest, AKilledWriterLeavesTheOldOrTheNewFileAndLosesNoAcknowledgedWrite) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            eng::log::setQuiet(true);
            Store s(dir.string());
            for (int i = 1;; ++i) {
                if (!s.setInt("shalouNum", i)) ::_exit(3);
                char b = 1;
                if (::write(fds[1], &b, 1) != 1) ::_exit(4);
            }
        }
        ::close(fds[1]);
        const int acknowledged = 40 + 17 * round;
        char b;
        for (int n = 0; n < acknowledged; ++n) ASSERT_EQ(::read(fds[0], &b, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;

        LogCapture log;
        Store after(dir.string());
        EXPECT_GE(after.intValue("shalouNum", 0), acknowledged);
        EXPECT_FALSE(log.contains("damaged")) << log.lines.front();
        EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
        for (const auto& e : fs::directory_iterator(dir)) {
            EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos);
        }
    }
}

// Only a regular file of at most kMaxFileBytes is read. A FIFO must not block the start, a
// link to an endless device must not be read for ever, a valid but huge file must not take
// the memory: each is moved aside like a damaged file (nothing is deleted) and a set makes a
// sound file again.
TEST_F(StoreTest, AnythingButASmallRegularFileIsKeptAside) {
    const std::string sound = "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"shalouNum\":7}}";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        bool read;  // the file is sound and read
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, false},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
        {"a valid file one byte too large",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << sound << std::string(Store::kMaxFileBytes + 1 - sound.size(), ' ');
         },
         false},
        {"a valid file of exactly the largest size",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << sound << std::string(Store::kMaxFileBytes - sound.size(), ' ');
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.plant(file());
        LogCapture log;
        Store s(dir.string());
        if (c.read) {
            EXPECT_EQ(s.intValue("shalouNum", 1), 7);
            EXPECT_FALSE(log.contains("damaged"));
            continue;
        }
        EXPECT_EQ(s.intValue("shalouNum", 1), 1);
        EXPECT_TRUE(log.contains("damaged settings"));
        EXPECT_TRUE(fs::exists(fs::symlink_status(file().string() + ".damaged-1")));
        EXPECT_TRUE(s.setInt("shalouNum", 4));
        EXPECT_EQ(Store(dir.string()).intValue("shalouNum", 0), 4);
    }
}

// A key may hold any byte (JSON allows \u0000): the dump and the log show every one.
TEST_F(StoreTest, KeysAreShownWithEveryByteVisible) {
    write(file(),
          "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"a\\u0000b\":1,\"k=v\\n\\\\\":true,"
          "\"\\u0000bad\":\"x\"}}");
    LogCapture log;
    Store s(dir.string());
    EXPECT_EQ(s.intValue(std::string("a\0b", 3), 0), 1);
    EXPECT_EQ(s.dump(), "a\\x00b=1\nk\\x3dv\\x0a\\x5c=true\n");
    EXPECT_TRUE(log.contains("unreadable entries (\\x00bad)"));
    EXPECT_EQ(Store::printable("Star_1_2 \xe4\xb8\xad"), "Star_1_2 \\xe4\\xb8\\xad");
}

// One process owns a folder. A store that opens a folder another process holds reads the
// settings but writes nothing, leaves the other's temporary files (maybe a write in
// progress) and damaged copies alone; stores of the same process share the lock, which
// goes when the store moves to another folder.
TEST_F(StoreTest, OneProcessOwnsTheFolder) {
    {
        Store s(dir.string());
        ASSERT_TRUE(s.setInt("shalouNum", 3));
    }
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        eng::log::setQuiet(true);
        Store holder(dir.string());
        char b = holder.lockedByAnotherCopy() ? 0 : 1;
        if (::write(fromChild[1], &b, 1) != 1) ::_exit(4);
        (void)::read(toChild[0], &b, 1);  // holds the folder until told to go
        ::_exit(holder.writable() ? 0 : 1);
    }
    char b = 0;
    ASSERT_EQ(::read(fromChild[0], &b, 1), 1);
    ASSERT_EQ(b, 1) << "the first process did not get the folder";

    const fs::path leftover = file().string() + ".tmp-0123456789abcdef";
    write(leftover, "a write in progress");
    LogCapture log;
    Store second(dir.string());
    EXPECT_TRUE(second.lockedByAnotherCopy());
    EXPECT_TRUE(log.contains("another copy of the game"));
    EXPECT_EQ(second.intValue("shalouNum", 0), 3);
    EXPECT_FALSE(second.setInt("shalouNum", 9));
    EXPECT_TRUE(fs::exists(leftover));
    write(file(), "torn");
    second.setDirectory(dir.string());
    EXPECT_FALSE(fs::exists(file().string() + ".damaged-1"));
    EXPECT_EQ(read(file()), "torn");
    write(file(), "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"shalouNum\":3}}");

    b = 1;
    ASSERT_EQ(::write(toChild[1], &b, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);

    // The holder is gone: the next open owns the folder and clears the leftover.
    second.setDirectory(dir.string());
    EXPECT_FALSE(second.lockedByAnotherCopy());
    EXPECT_FALSE(fs::exists(leftover));
    // A relaunch in the same process keeps the folder; so does a second store of the process.
    second.setDirectory(dir.string());
    Store third(dir.string());
    EXPECT_FALSE(second.lockedByAnotherCopy());
    EXPECT_FALSE(third.lockedByAnotherCopy());
    EXPECT_TRUE(second.setInt("shalouNum", 5));
    EXPECT_TRUE(third.setInt("xgsyNum", 2));
    // Once both have moved on, another process gets the folder.
    second.setDirectory((dir / "elsewhere").string());
    third.setDirectory("");
    const pid_t next = ::fork();
    ASSERT_GE(next, 0);
    if (next == 0) {
        eng::log::setQuiet(true);
        ::_exit(Store(dir.string()).lockedByAnotherCopy() ? 1 : 0);
    }
    ::waitpid(next, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
