#include "platform/ProfileFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/Guarded.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform::profile {
namespace {

using Clock = std::chrono::steady_clock;

// Enough for any real link chain; the kernel's own limit for a path is 40.
constexpr int kMostLinks = 40;
// Each round after the first means another writer replaced the file meanwhile.
constexpr int kMostLockRounds = 10000;
constexpr int kMostReads = 4;
// A write's new file is ".<name>.profile-write-" and six of mkostemp(3)'s characters:
// hidden, and marked as this layer's own, so that the sweep of abandoned ones can never
// take a file of the person's (client.yol.backup, a dated copy) or another program's
// save in progress (GLib and Qt write "<name>.XXXXXX" and rename it).
constexpr std::string_view kTemporaryMarker = ".profile-write-";
constexpr std::string_view kTemporaryLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kTemporaryTail = 6;

platform::Guarded<FileSeams> g_seams;

void Reached(const FileSeams& seams, FileStep step)
{
    if (seams.reached)
        seams.reached(step);
}

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name the chain of symbolic links at `path` ends in (`path` itself when it is no
// link); that name may not exist yet (a dangling link).
bool FollowLinks(const std::string& path, std::string& target)
{
    std::string current = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            target = current;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        std::string link(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return false;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/') {
            current = link;
        } else {
            const std::string folder = FolderOf(current);
            current = (folder == "/" ? folder : folder + "/") + link;
        }
    }
    errno = ELOOP;
    return false;
}

bool OpenForReading(int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY; }

// flock(LOCK_EX) that gives up at `deadline` (platform::FlockWithin: a holder known stuck
// is not waited on again): 0, or -1 with errno (EWOULDBLOCK when another holder kept it
// until then, `holders` naming it).
int LockBy(int fd, Clock::time_point deadline, const FileSeams& seams, std::wstring& holders)
{
    if (seams.lockNeedsWriting && OpenForReading(fd)) {
        errno = EBADF;
        return -1;
    }
    const auto left = std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero());
    return FlockWithin(fd, LOCK_EX, std::chrono::ceil<std::chrono::milliseconds>(left), &holders) ? 0 : -1;
}

// A lock error after which the write goes on unlocked: the file system keeps no locks
// (a network share without its lock service), or none on a descriptor that is only
// open for reading (a network file system's emulated flock, on a file this process
// may not write).
bool NoLockKept(int error, int fd)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || (error == EBADF && OpenForReading(fd));
}

// Opens the settings file `target` to lock it: for writing where this process may,
// else for reading; made (empty) when it is missing. -1 with errno otherwise.
int OpenToLock(const std::string& target, bool& created)
{
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    created = false;
    int fd = ::open(target.c_str(), O_RDWR | kFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        fd = ::open(target.c_str(), O_RDONLY | kFlags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(target.c_str(), O_RDWR | kFlags | O_CREAT | O_EXCL, FileModeIn(target, 0666));
        created = fd >= 0;
    }
    return fd;
}

// The name of a write's new file for the settings file `name`, before its tail.
std::string TemporaryHead(std::string_view name)
{
    std::string head = ".";
    head += name;
    head += kTemporaryMarker;
    return head;
}

bool IsTemporaryName(std::string_view entry, std::string_view head)
{
    return entry.size() == head.size() + kTemporaryTail && entry.starts_with(head) &&
           entry.substr(head.size()).find_first_not_of(kTemporaryLetters) == std::string_view::npos;
}

// Removes the temporary files of writes to `target` that no writer holds any more:
// regular files of the temporary name whose lock this process can take. One that
// cannot be opened or locked here stays (it is being written, or on a file system
// without locks nobody can tell).
void RemoveAbandonedTemporaries(const std::string& target)
{
    const std::string head = TemporaryHead(FileNameOf(std::string_view(target)));
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(FolderOf(target).c_str()), ::closedir);
    if (!folder)
        return;
    const int at = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get())) {
        struct stat named {};
        if (!IsTemporaryName(entry->d_name, head) || ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, there {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, entry->d_name, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == opened.st_dev &&
            there.st_ino == opened.st_ino)
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
}

bool ReadFrom(int fd, std::size_t expected, std::string& bytes)
{
    bytes.resize(expected + 1);  // one more, so that the end is seen without growing
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() + 65536);  // grown since it was measured
        int error = 0;
        const std::size_t wanted = bytes.size() - done;
        const std::size_t got = ReadFull(fd, bytes.data() + done, wanted, &error, static_cast<off_t>(done));
        if (error != 0)
            return false;
        done += got;
        if (got < wanted)
            break;
    }
    bytes.resize(done);
    return true;
}

}  // namespace

FileSeams GetFileSeams() { return g_seams.Get(); }

void SetFileSeams(const FileSeams& seams) { g_seams.Set(seams); }

FileIdentity FileIdentity::Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

bool FileIdentity::operator==(const FileIdentity& o) const
{
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

bool Settled(const struct stat& st)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Before(st.st_ctim, now);
}

int OpenToRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadWhole(int fd, std::string& bytes, FileIdentity& identity, bool& settled)
{
    const FileSeams seams = GetFileSeams();
    for (int attempt = 0; attempt < kMostReads; ++attempt) {
        struct stat before {}, after {};
        if (::fstat(fd, &before) != 0 || !ReadFrom(fd, static_cast<std::size_t>(before.st_size), bytes))
            return false;
        Reached(seams, FileStep::Read);
        if (::fstat(fd, &after) != 0)
            return false;
        identity = FileIdentity::Of(after);
        if (FileIdentity::Of(before) == identity && static_cast<off_t>(bytes.size()) == after.st_size) {
            settled = Settled(after);
            return true;
        }
    }
    settled = false;
    return true;
}

WriteLock::~WriteLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

bool WriteLock::Acquire(const std::string& path)
{
    const FileSeams seams = GetFileSeams();
    const auto deadline = Clock::now() + seams.lockWait;
    for (int round = 0; round < kMostLockRounds; ++round) {
        std::string target;
        if (!FollowLinks(path, target))
            return false;
        bool created = false;
        const int fd = OpenToLock(target, created);
        if (fd < 0 && (errno == EEXIST || errno == ELOOP))
            continue;  // made, or made a link, since it was looked at
        if (fd < 0)
            return false;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return false;
        }
        std::wstring holders;
        int locked = LockBy(fd, deadline, seams, holders);
        if (locked != 0 && NoLockKept(errno, fd))
            locked = 0;
        struct stat there {};
        if (locked == 0 && ::lstat(target.c_str(), &there) == 0 && there.st_dev == opened.st_dev &&
            there.st_ino == opened.st_ino && ::fstat(fd, &m_stat) == 0) {
            m_fd = fd;
            m_target = std::move(target);
            m_created = created;
            Reached(seams, FileStep::Locked);
            return true;
        }
        if (locked != 0 && errno == EWOULDBLOCK)
            LogWriteln(FALSE, L"WriteLock::Acquire => %s is locked past %lld ms by %s; nothing is written",
                       FromUtf8(target).c_str(), static_cast<long long>(seams.lockWait.count()),
                       holders.c_str());
        ::close(fd);
        if (locked != 0)
            return false;
        // Replaced (or removed) while this writer waited: lock the file there now.
    }
    return false;
}

bool WriteLock::ReadOnly() const
{
    return (m_stat.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0;
}

void WriteLock::DropCreated()
{
    struct stat there {};
    if (m_created && ::lstat(m_target.c_str(), &there) == 0 && there.st_dev == m_stat.st_dev &&
        there.st_ino == m_stat.st_ino)
        ::unlink(m_target.c_str());
    m_created = false;
}

int ReplaceFile(const std::string& target, const struct stat& like, std::string_view bytes)
{
    const FileSeams seams = GetFileSeams();
    RemoveAbandonedTemporaries(target);
    const std::string folder = FolderOf(target);
    std::string temporary = (folder == "/" ? folder : folder + "/") +
                            TemporaryHead(FileNameOf(std::string_view(target))) + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0)
        return -1;
    // Held until the rename: a later writer removes only a temporary file nobody holds.
    // Where the file system keeps no locks, the file goes unmarked and is never removed.
    const bool marked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The owner first: giving a file away clears its set-id bits, the mode then sets them.
    const bool complete = WriteAll(fd, bytes.data(), bytes.size()) &&
                          (::fchown(fd, like.st_uid, like.st_gid) == 0 || errno == EPERM) &&
                          ::fchmod(fd, like.st_mode & (LiesInOwnFolder(target) ? 0700 : 07777)) == 0 && ::fsync(fd) == 0;
    if (complete)
        Reached(seams, FileStep::TemporaryWritten);
    if (complete && ::rename(temporary.c_str(), target.c_str()) == 0) {
        // Now the settings file itself: unlocked, or it would hold out every writer.
        if (marked)
            ::flock(fd, LOCK_UN);
        return fd;
    }
    ::unlink(temporary.c_str());  // before its lock goes with the descriptor
    ::close(fd);
    return -1;
}

}  // namespace platform::profile
