/*
 * Replaces a file so that its name leads to either the old content or the new, not a mix. The data
 * goes to a new temporary file beside the target, is synced and then renamed over it; last, the
 * folder is synced so that the rename lasts too. A failed write or rename leaves its cause in
 * errno.
 */
#include "engine/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace eng {
namespace {

std::string uniqueSuffix() {
    // The exclusive create is what keeps the write safe; the random part only keeps a name
    // planted in advance from blocking it.
    static std::atomic<uint64_t> counter{0};  // the store's writer thread makes names too
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) {
        r = (uint64_t(::getpid()) << 32) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    // Two names made from the same clock reading still differ by the counter.
    r ^= ++counter;
    char buf[24];
    std::snprintf(buf, sizeof buf, "-%016llx", static_cast<unsigned long long>(r));
    return buf;
}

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

}  // namespace

bool writeNewFile(const std::string& path, const std::string& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Leaves before the unlink below, so a file that already had this name stays.
    if (fd < 0) return false;
    bool ok = writeAllFd(fd, data) && ::fsync(fd) == 0;
    // close and unlink may change errno, so the cause of the first failure is kept aside.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());
        errno = err;
    }
    return ok;
}

bool syncDirectory(const std::string& dir) {
    // A bare name such as "a.json" has an empty parent path, which stands for the current folder.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string replaceTempPrefix(const std::string& path) { return path + ".tmp"; }

Replaced replaceFile(const std::string& path, const std::string& data) {
    std::string tmp;
    bool written = false;
    for (int attempt = 0; attempt < 8 && !written; ++attempt) {
        tmp = replaceTempPrefix(path) + uniqueSuffix();
        written = writeNewFile(tmp, data);
        // Only a taken name earns another try, eight in all; other errors end the loop.
        if (!written && errno != EEXIST) break;
    }
    if (!written) return Replaced::NotWritten;
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        return Replaced::NotWritten;
    }
    // The new content is already in place here, so a failed folder sync is not reported as
    // NotWritten.
    return syncDirectory(std::filesystem::path(path).parent_path().string()) ? Replaced::Done : Replaced::NotSynced;
}

}  // namespace eng
