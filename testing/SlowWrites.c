// Preloaded into a recording program by its tests: a disk that is slow or stalls, for
// the writes to the files whose names end with ".mp4" (or with VARSK_TEST_WRITES_ENDING,
// e.g. ".avi", when that is set).
//   VARSK_TEST_WRITE_DELAY_MS=N   every such write takes N ms longer (a network folder,
//                                 a USB stick);
//   VARSK_TEST_STALL_WRITES=PATH  while the file PATH exists, such a write does not
//                                 return (a disk that stopped answering);
//   VARSK_TEST_COUNT_WRITES=PATH  the number of such writes so far is kept in PATH.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

static int IsRecording(int fd)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    const char* ending = getenv("VARSK_TEST_WRITES_ENDING");
    if (!ending || !*ending)
        ending = ".mp4";
    const size_t length = strlen(ending);
    return (size_t)n >= length && strcmp(path + n - length, ending) == 0;
}

static void Nap(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

static void Hold(int fd)
{
    const int saved = errno;
    if (fd < 0 || !IsRecording(fd)) {
        errno = saved;
        return;
    }
    static long s_count;
    const char* counter = getenv("VARSK_TEST_COUNT_WRITES");
    if (counter) {
        FILE* f = fopen(counter, "w");
        if (f) {
            fprintf(f, "%ld\n", __atomic_add_fetch(&s_count, 1, __ATOMIC_SEQ_CST));
            fclose(f);
        }
    }
    const char* delay = getenv("VARSK_TEST_WRITE_DELAY_MS");
    if (delay)
        Nap(atol(delay));
    const char* stall = getenv("VARSK_TEST_STALL_WRITES");
    struct stat st;
    while (stall && stat(stall, &st) == 0)
        Nap(50);
    errno = saved;
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

ssize_t write(int fd, const void* data, size_t size)
{
    Hold(fd);
    return NEXT("write", ssize_t (*)(int, const void*, size_t))(fd, data, size);
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    Hold(fd);
    return NEXT("writev", ssize_t (*)(int, const struct iovec*, int))(fd, parts, count);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    Hold(fd);
    return NEXT("pwrite", ssize_t (*)(int, const void*, size_t, off_t))(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at)
{
    Hold(fd);
    return NEXT("pwrite64", ssize_t (*)(int, const void*, size_t, off_t))(fd, data, size, at);
}

ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t at)
{
    Hold(fd);
    return NEXT("pwritev", ssize_t (*)(int, const struct iovec*, int, off_t))(fd, parts, count, at);
}
