// Preloaded into the updater's second stage by its tests: writes one line per call that
// writes the update journal, syncs, or changes a name (the whole path, also for a name
// given relative to an open folder), in the order the calls are made, to the file named
// by FRESHET_CALL_LOG. With FRESHET_JOURNAL_READ_BYTES=N, reading the
// journal gives at most N bytes and then fails as a failing disk does (EIO); with
// FRESHET_FAIL_RENAME_TO=TEXT, a rename to a path that ends with TEXT fails the same way;
// with FRESHET_FAIL_OPEN=TEXT, so does an open of a path that ends with TEXT (while the
// file FRESHET_FAIL_OPEN_WHILE names exists, when that is set: a test arms it mid-run),
// with the error number FRESHET_FAIL_OPEN_ERRNO instead of EIO when that is set (EACCES:
// the folder cannot be searched by this user, as for a user without the right).
// With FRESHET_STOP_AT_UNLOCK=PATH, the first unlock (flock LOCK_UN) of the folder PATH
// (its whole path, links resolved) logs "stopped-at-unlock <pid>" and stops the process
// (SIGSTOP) right after, until a SIGCONT: a start that found the install free is held
// there, before it takes the install's lock for its gate.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int g_journal = -1;
static long g_readLeft = -1;

static void Logged(const char* format, ...)
{
    const char* path = getenv("FRESHET_CALL_LOG");
    if (!path)
        return;
    char line[4352];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n <= 0)
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    syscall(SYS_write, fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
    syscall(SYS_close, fd);
}

static int IsJournal(const char* path)
{
    static const char name[] = ".freshet-update.journal";
    const size_t length = strlen(path);
    return length >= sizeof name - 1 && strcmp(path + length - (sizeof name - 1), name) == 0;
}

static int Opened(const char* path, int fd)
{
    if (fd >= 0 && IsJournal(path)) {
        g_journal = fd;
        const char* limit = getenv("FRESHET_JOURNAL_READ_BYTES");
        g_readLeft = limit ? atol(limit) : -1;
    }
    return fd;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// Whether an open of `path` is to fail (with EIO, as a failing disk does).
static int FailingOpen(const char* path)
{
    const char* ending = getenv("FRESHET_FAIL_OPEN");
    const size_t length = ending ? strlen(ending) : 0, size = strlen(path);
    if (length == 0 || size < length || strcmp(path + size - length, ending) != 0)
        return 0;
    const char* armed = getenv("FRESHET_FAIL_OPEN_WHILE");
    if (armed && syscall(SYS_faccessat, AT_FDCWD, armed, F_OK) != 0)
        return 0;
    const char* error = getenv("FRESHET_FAIL_OPEN_ERRNO");
    errno = error ? atoi(error) : EIO;
    return 1;
}

// The path of `name` given relative to the open folder `folder`, into `path`.
static const char* Whole(int folder, const char* name, char* path, size_t size)
{
    if (folder == AT_FDCWD || name[0] == '/')
        return name;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0)
        return name;
    snprintf(path + n, size - (size_t)n, "/%s", name);
    return path;
}

// open and open64 take the mode only with O_CREAT or O_TMPFILE.
#define OPEN(name)                                                                 \
    int name(const char* path, int flags, ...)                                     \
    {                                                                              \
        va_list args;                                                              \
        va_start(args, flags);                                                     \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0; \
        va_end(args);                                                              \
        if (FailingOpen(path))                                                     \
            return -1;                                                             \
        return Opened(path, NEXT(name)(path, flags, mode));                        \
    }
OPEN(open)
OPEN(open64)

#define OPENAT(name)                                                               \
    int name(int folder, const char* path, int flags, ...)                         \
    {                                                                              \
        va_list args;                                                              \
        va_start(args, flags);                                                     \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0; \
        va_end(args);                                                              \
        char whole[4096];                                                          \
        if (getenv("FRESHET_FAIL_OPEN") && FailingOpen(Whole(folder, path, whole, sizeof whole))) \
            return -1;                                                             \
        return Opened(path, NEXT(name)(folder, path, flags, mode));                \
    }
OPENAT(openat)
OPENAT(openat64)

int close(int fd)
{
    if (fd == g_journal)
        g_journal = -1;
    return NEXT(close)(fd);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    if (fd == g_journal && g_readLeft >= 0) {
        if (g_readLeft == 0) {
            errno = EIO;
            return -1;
        }
        if ((long)size > g_readLeft)
            size = (size_t)g_readLeft;
        const ssize_t n = NEXT(read)(fd, buffer, size);
        if (n > 0)
            g_readLeft -= n;
        return n;
    }
    return NEXT(read)(fd, buffer, size);
}

ssize_t write(int fd, const void* data, size_t size)
{
    if (fd == g_journal && size > 0)
        Logged("journal-write %c\n", *(const char*)data);
    return NEXT(write)(fd, data, size);
}

int fsync(int fd)
{
    if (fd == g_journal)
        Logged("journal-sync\n");
    return NEXT(fsync)(fd);
}

int fdatasync(int fd)
{
    if (fd == g_journal)
        Logged("journal-sync\n");
    return NEXT(fdatasync)(fd);
}

int syncfs(int fd)
{
    Logged("syncfs\n");
    return NEXT(syncfs)(fd);
}

int mkdir(const char* path, mode_t mode)
{
    Logged("change mkdir %s\n", path);
    return NEXT(mkdir)(path, mode);
}

int link(const char* from, const char* to)
{
    Logged("change link %s\n", to);
    return NEXT(link)(from, to);
}

int mkdirat(int folder, const char* path, mode_t mode)
{
    char whole[4096];
    Logged("change mkdir %s\n", Whole(folder, path, whole, sizeof whole));
    return NEXT(mkdirat)(folder, path, mode);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    char whole[4096];
    Logged("change link %s\n", Whole(toFolder, to, whole, sizeof whole));
    return NEXT(linkat)(fromFolder, from, toFolder, to, flags);
}

// Whether a rename to `path` is to fail.
static int Failing(const char* path)
{
    const char* ending = getenv("FRESHET_FAIL_RENAME_TO");
    const size_t length = ending ? strlen(ending) : 0, size = strlen(path);
    if (length == 0 || size < length || strcmp(path + size - length, ending) != 0)
        return 0;
    errno = EIO;
    return 1;
}

int rename(const char* from, const char* to)
{
    Logged("change rename %s\n", to);
    if (Failing(to))
        return -1;
    return NEXT(rename)(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    char whole[4096];
    const char* path = Whole(toFolder, to, whole, sizeof whole);
    Logged("change rename %s\n", path);
    if (Failing(path))
        return -1;
    return NEXT(renameat)(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    char whole[4096];
    const char* path = Whole(toFolder, to, whole, sizeof whole);
    Logged("change rename %s\n", path);
    if (Failing(path))
        return -1;
    return NEXT(renameat2)(fromFolder, from, toFolder, to, flags);
}

int flock(int fd, int operation)
{
    static int stopped = 0;
    const int result = NEXT(flock)(fd, operation);
    const char* folder = getenv("FRESHET_STOP_AT_UNLOCK");
    if (result == 0 && (operation & LOCK_UN) && folder && !stopped) {
        char link[64], path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            if (strcmp(path, folder) == 0) {
                stopped = 1;
                Logged("stopped-at-unlock %ld\n", (long)getpid());
                kill(getpid(), SIGSTOP);
            }
        }
    }
    return result;
}
