#include "platform/HeldFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/ModuleLog.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// How often a folder that a clearing of another process took between its making and its
// lock is made again: a clearing takes only folders that are not held, so it can take
// each new one only in that moment.
constexpr int kMakeAttempts = 8;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opened without following a link, and gone meanwhile or no longer a folder: nothing
// of this account's to look at there.
bool GoneOrNoFolder(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

}  // namespace

HeldFolder::HeldFolder(const fs::path& parent, const std::string& prefix, FolderHold hold, std::wstring who,
                       BeforeFolderRemoval beforeRemoval)
    : m_who(std::move(who)), m_beforeRemoval(std::move(beforeRemoval))
{
    const int op = hold == FolderHold::Shared ? LOCK_SH : LOCK_EX;
    for (int attempt = 0; attempt < kMakeAttempts && m_path.empty(); ++attempt) {
        std::string path = (parent / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(path.data())) {
            LogWriteln(TRUE, L"%s: no folder can be made in %hs: %hs", m_who.c_str(), parent.c_str(),
                       std::strerror(errno));
            return;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (!GoneOrNoFolder(errno)) {
                LogWriteln(TRUE, L"%s: the folder %hs cannot be opened: %hs", m_who.c_str(), path.c_str(),
                           std::strerror(errno));
                ::rmdir(path.c_str());
                return;
            }
            continue;  // a clearing took it
        }
        struct stat held{};
        struct stat named{};
        if (::flock(fd, op | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                continue;  // a clearing holds it, and removes it
            // A file system that keeps no locks keeps none on the next folder either.
            LogWriteln(TRUE, L"%s: the folder %hs cannot be locked: %hs", m_who.c_str(), path.c_str(),
                       std::strerror(error));
            ::rmdir(path.c_str());
            return;
        }
        // Held, and still the folder of that name: not one that a clearing removed before
        // this lock (its name may even be another's new folder by now).
        if (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(held, named)) {
            m_fd = fd;
            m_path = path;
            return;
        }
        ::close(fd);
    }
    LogWriteln(TRUE, L"%s: no folder can be held in %hs", m_who.c_str(), parent.c_str());
}

namespace {

fs::path KindParent(const HeldFolderKind& kind, const fs::path& parent)
{
    return parent.empty() && kind.parent ? kind.parent() : parent;
}

}  // namespace

HeldFolder::HeldFolder(const HeldFolderKind& kind, const std::string& infix, const fs::path& parent)
    : HeldFolder(KindParent(kind, parent), kind.prefix + infix, kind.hold, kind.who, kind.beforeRemoval)
{
}

void HeldFolder::Remove()
{
    if (m_path.empty())
        return;
    if (m_beforeRemoval)
        m_beforeRemoval(m_path);
    std::error_code ec;
    fs::remove_all(m_path, ec);
    if (ec)
        LogWriteln(TRUE, L"%s: the folder %hs cannot be removed: %hs", m_who.c_str(), m_path.c_str(),
                   ec.message().c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void ClearUnheldFolders(const fs::path& parent, const std::string& prefix, const std::wstring& who,
                        const BeforeFolderRemoval& beforeRemoval)
{
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory)
            LogWriteln(TRUE, L"%s: %hs cannot be listed: %hs", who.c_str(), parent.c_str(), ec.message().c_str());
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path path = it->path();
        if (path.filename().string().rfind(prefix, 0) != 0)
            continue;
        struct stat named{};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISDIR(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (!GoneOrNoFolder(errno))
                LogWriteln(TRUE, L"%s: the folder %hs an earlier run left cannot be opened: %hs", who.c_str(),
                           path.c_str(), std::strerror(errno));
            continue;
        }
        // The folder looked at is the one locked (not one put in its place since), and no
        // live holder has it, shared or exclusive.
        struct stat held{};
        if (::fstat(fd, &held) == 0 && SameFile(held, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (beforeRemoval)
                beforeRemoval(path);
            std::error_code removed;
            fs::remove_all(path, removed);
            if (removed)
                LogWriteln(TRUE, L"%s: the folder %hs a killed run left cannot be removed: %hs", who.c_str(),
                           path.c_str(), removed.message().c_str());
        }
        ::close(fd);
    }
    if (ec)
        LogWriteln(TRUE, L"%s: %hs cannot be listed: %hs", who.c_str(), parent.c_str(), ec.message().c_str());
}

void ClearUnheldFolders(const HeldFolderKind& kind, const fs::path& parent)
{
    ClearUnheldFolders(KindParent(kind, parent), kind.prefix, kind.who, kind.beforeRemoval);
}

}  // namespace platform
