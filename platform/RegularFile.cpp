#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/FileOps.h"

namespace platform {
namespace {

// Refuses what is no regular file and puts the descriptor back to blocking reads.
int KeepIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat info{};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0)
        return fd;
    ::close(fd);
    errno = error;
    return -1;
}

int Flags(bool followLinks)
{
    return O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
}

}  // namespace

int OpenRegularFile(const std::string& path, bool followLinks)
{
    return KeepIfRegular(::open(path.c_str(), Flags(followLinks)));
}

int OpenRegularFileAt(int folderFd, const char* name, bool followLinks)
{
    return KeepIfRegular(::openat(folderFd, name, Flags(followLinks)));
}

bool ReadAllFrom(int fd, std::string& bytes, std::size_t maxBytes)
{
    // Read in pieces through the one reader (ReadFull), one byte past the bound at most.
    bytes.clear();
    constexpr std::size_t kPiece = 65536;
    while (true) {
        const std::size_t had = bytes.size();
        const std::size_t want = std::min(kPiece, maxBytes - had + 1);
        bytes.resize(had + want);
        int error = 0;
        const std::size_t got = ReadFull(fd, bytes.data() + had, want, &error);
        bytes.resize(had + got);
        if (error != 0) {
            bytes.clear();
            errno = error;
            return false;
        }
        if (bytes.size() > maxBytes) {
            bytes.clear();
            errno = EFBIG;
            return false;
        }
        if (got < want)
            return true;
    }
}

bool ReadRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes, bool followLinks)
{
    bytes.clear();
    const int fd = OpenRegularFile(path, followLinks);
    if (fd < 0)
        return false;
    const bool read = ReadAllFrom(fd, bytes, maxBytes);
    const int error = errno;
    ::close(fd);
    errno = error;
    return read;
}

}  // namespace platform
