#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

// A folder of our own: created 0700, or an existing one owned by us and not a link.
std::string PrivateFolder(const std::string& path)
{
    mkdir(path.c_str(), 0700);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    return path;
}

}  // namespace

std::string NamedMutexFolder()
{
    if (const char* v = std::getenv("VARSK_RUNTIME_DIR"); v && *v)
        return PrivateFolder(v);
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        return PrivateFolder(std::string(xdg) + "/varsk");
    return PrivateFolder("/tmp/varsk-" + std::to_string(geteuid()));
}

NamedMutex::~NamedMutex() { Close(); }

void NamedMutex::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool NamedMutex::Create(const std::string& name, bool& existed)
{
    existed = false;
    Close();
    if (!IsSafeName(FromUtf8(name)))
        return false;
    const std::string folder = NamedMutexFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        existed = busy;
        return busy;
    }
    m_fd = fd;
    return true;
}

bool NamedMutexExists(const std::string& name)
{
    NamedMutex mutex;
    bool existed = false;
    mutex.Create(name, existed);
    return existed;
}

}  // namespace platform
