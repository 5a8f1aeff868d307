// Loaded with LD_PRELOAD in front of the game: every open, stat or access of a content path
// fails with ENOENT and is written down, so a test can show that a run read no content from
// disk. Content paths: anything under a folder of FRUIT_GUARD_DENY, and any file with one of
// the content's extensions outside the folders of FRUIT_GUARD_ALLOW (the pack, the save
// folder, screenshots). Each refusal is a line "<call> <path>" appended to FRUIT_GUARD_LOG.
// Lists are separated by ':'.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Each wrapper below first hands its path to refused, which asks isContent for a verdict and, on a
// refusal, logs the call and sets errno; the wrapper then returns the call's failure value, -1 or
// NULL. Any other path goes on unchanged to the next definition of the same function through REAL.
// Nothing is kept between calls: the lists and the log path are read from the environment each
// time.
static const char* const kContentExtensions[] = {".png", ".jpg", ".jpeg", ".csb",  ".plist", ".json",
                                                 ".mp3", ".ogg", ".wav",  ".ttf", ".otf"};

// Matches whole path components: an entry /a/pack covers /a/pack and /a/pack/x.png but not
// /a/package. Entries are written without a trailing slash, since the character after the match
// must be a slash or the end.
static int underOneOf(const char* path, const char* list) {
    if (!list || !*list) return 0;
    const char* at = list;
    while (*at) {
        const char* end = strchr(at, ':');
        size_t n = end ? (size_t)(end - at) : strlen(at);
        // Without n > 0 an empty entry, as in "a::b", would match every absolute path.
        if (n > 0 && strncmp(path, at, n) == 0 && (path[n] == '\0' || path[n] == '/')) return 1;
        if (!end) break;
        at = end + 1;
    }
    return 0;
}

// The order decides: a denied folder wins over an allowed one, and both win over the extension. A
// null or empty path is passed on, so the real call gives its own result.
static int isContent(const char* path) {
    if (!path || !*path) return 0;
    if (underOneOf(path, getenv("FRUIT_GUARD_DENY"))) return 1;
    // Only absolute paths can be excused, so a relative one is judged by its extension even when
    // it leads into an allowed folder.
    if (path[0] == '/' && underOneOf(path, getenv("FRUIT_GUARD_ALLOW"))) return 0;
    const char* dot = strrchr(path, '.');
    // In /a.b/file the last dot belongs to a folder, so the name has no extension.
    if (!dot || strchr(dot, '/')) return 0;
    for (size_t i = 0; i < sizeof kContentExtensions / sizeof *kContentExtensions; ++i) {
        if (strcasecmp(dot, kContentExtensions[i]) == 0) return 1;
    }
    return 0;
}

// A missing or unopenable log does not change the refusal.
static int refused(const char* call, const char* path) {
    if (!isContent(path)) return 0;
    const char* log = getenv("FRUIT_GUARD_LOG");
    if (log) {
        // Straight to the kernel: the log must not come back through the calls guarded here.
        int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[4096];
            int n = snprintf(line, sizeof line, "%s %s\n", call, path);
            // snprintf returns the length it wanted, so a longer line is capped at the 4095
            // characters the buffer holds.
            if (n > 0) syscall(SYS_write, fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
            syscall(SYS_close, fd);
        }
    }
    // Set last, because the system calls above may change errno.
    errno = ENOENT;
    return 1;
}

// RTLD_NEXT skips this library; calling the function by its plain name would come straight back to
// the wrapper.
#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// The mode argument exists only when a file may be created, and reading an absent one is
// undefined. __O_TMPFILE spans several bits, one shared with O_DIRECTORY, so the whole mask is
// compared.
static mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refused("open", path)) return -1;
    return REAL(open)(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refused("open64", path)) return -1;
    return REAL(open64)(path, flags, mode);
}
// The path is judged as text; dir is not resolved.
int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refused("openat", path)) return -1;
    return REAL(openat)(dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refused("openat64", path)) return -1;
    return REAL(openat64)(dir, path, flags, mode);
}
// Guarded separately because the C library's own fopen does not come back through the open above.
FILE* fopen(const char* path, const char* how) { return refused("fopen", path) ? NULL : REAL(fopen)(path, how); }
FILE* fopen64(const char* path, const char* how) {
    return refused("fopen64", path) ? NULL : REAL(fopen64)(path, how);
}
// A null path, which asks only for a new mode, passes through.
FILE* freopen(const char* path, const char* how, FILE* f) {
    return refused("freopen", path) ? NULL : REAL(freopen)(path, how, f);
}
int stat(const char* path, struct stat* st) { return refused("stat", path) ? -1 : REAL(stat)(path, st); }
int lstat(const char* path, struct stat* st) { return refused("lstat", path) ? -1 : REAL(lstat)(path, st); }
int stat64(const char* path, struct stat64* st) { return refused("stat64", path) ? -1 : REAL(stat64)(path, st); }
int lstat64(const char* path, struct stat64* st) { return refused("lstat64", path) ? -1 : REAL(lstat64)(path, st); }
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    return refused("fstatat", path) ? -1 : REAL(fstatat)(dir, path, st, flags);
}
int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
    return refused("fstatat64", path) ? -1 : REAL(fstatat64)(dir, path, st, flags);
}
// An empty path with AT_EMPTY_PATH asks about dir itself and passes through.
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) {
    return refused("statx", path) ? -1 : REAL(statx)(dir, path, flags, mask, st);
}
int access(const char* path, int how) { return refused("access", path) ? -1 : REAL(access)(path, how); }
int faccessat(int dir, const char* path, int how, int flags) {
    return refused("faccessat", path) ? -1 : REAL(faccessat)(dir, path, how, flags);
}
DIR* opendir(const char* path) { return refused("opendir", path) ? NULL : REAL(opendir)(path); }
