#include "freshet/UnzipMove.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "freshet/Patcher.h"
#include "freshet/SafeTarget.h"
#include "freshet/SecondStage.h"
#include "freshet/ShellRun.h"
#include "freshet/Unzipper.h"
#include "platform/CommandLine.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

namespace {

// A file list's name or ipath is used only when it stays inside its folder.
bool IsUsableListPath(const std::wstring& text, bool mayBeEmpty)
{
    if (text.empty())
        return mayBeEmpty;
    return platform::IsContainedPath(std::wstring_view(text));
}

bool CopyFileContents(const std::string& from, int toFd)
{
    const int in = platform::OpenRegularFile(from);
    if (in < 0)
        return false;
    char buffer[64 * 1024];
    bool ok = true;
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(toFd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    return ok;
}

// Writes a copy of `source` under the unused name of the target's temporary beside its
// leaf, synced, and renames it over the leaf: the old file stays until the new one is
// complete. `source` stays as it is. On failure errno tells why.
bool CopyOver(const std::string& source, const CMoveJournal::Target& target, const CMoveJournal::NoteIdentity& note)
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::openat(target.folder, target.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = CopyFileContents(source, fd) && ::fchmod(fd, info.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    int error = errno;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(fd, times);
    struct stat made {};
    if (ok && ::fstat(fd, &made) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !note(made)) {
        ok = false;
        error = errno;
    }
    if (ok && ::renameat(target.folder, target.temp, target.folder, target.leaf) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(target.folder, target.temp, 0);
        errno = error;
    }
    return ok;
}

// Puts the regular file `source` in the place of the target's leaf in one step: a rename
// over it, or, between file systems, a copy over it (through the target's temporary)
// after which `source` goes. Anything else (a folder under a file's name) is never moved
// in. On failure errno tells why.
bool MoveOver(const std::string& source, const CMoveJournal::Target& target, const CMoveJournal::NoteIdentity& note)
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (!note(info))
        return false;
    if (::renameat(AT_FDCWD, source.c_str(), target.folder, target.leaf) == 0)
        return true;
    if (errno != EXDEV || !CopyOver(source, target, note))
        return false;
    ::unlink(source.c_str());
    return true;
}

// Whether the system's error `error` refuses a change for want of the right to write. A
// read-only file system is no right an administrator can give: its reason is told as it
// is.
bool Refused(int error) { return error == EACCES || error == EPERM; }

// Removes everything in the open folder `folder` (shown as `shown`), level by level
// through the open folders and never through a link (a link found is removed as a name,
// not followed). Only "not there" is nothing to do; any other failure is put into `error`
// (the first one) and the rest goes on. `folder` stays open.
void RemoveContentsAt(int folder, const std::string& shown, std::string& error);

// Removes the folder `name` of the open folder `parent` with everything in it, as
// RemoveContentsAt does.
void RemoveTreeAt(int parent, const std::string& name, const std::string& shown, std::string& error)
{
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno != ENOENT && error.empty())
            error = shown + " does not open: " + std::strerror(errno);
        return;
    }
    RemoveContentsAt(folder, shown, error);
    ::close(folder);
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && error.empty())
        error = shown + " cannot be removed: " + std::strerror(errno);
}

void RemoveContentsAt(int folder, const std::string& shown, std::string& error)
{
    const auto fail = [&](const std::string& what) {
        if (errno != ENOENT && error.empty())
            error = what + ": " + std::strerror(errno);
    };
    DIR* list = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!list)
        return fail(shown + " cannot be listed");
    errno = 0;
    while (const dirent* entry = ::readdir(list)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        if (::unlinkat(folder, child.c_str(), 0) != 0) {
            if (errno == EISDIR)
                RemoveTreeAt(folder, child, shown + "/" + child, error);
            else
                fail(shown + "/" + child + " cannot be removed");
        }
        errno = 0;
    }
    if (errno != 0)
        fail(shown + " cannot be listed");
    ::closedir(list);
}

// The mark a finish forward leaves inside the folder it unpacks into, written before
// anything is unpacked there: the install folder it works for (its device and inode:
// the folder its lock is held on, whatever path names it), the archive it unpacks, and the
// install's path.
// Only a folder with its mark is one this program made; a person's folder of the same
// form has none.
constexpr const char* kForwardMark = ".freshet-forward";
constexpr const char* kForwardMarkHeader = "freshet finish forward";
constexpr std::size_t kMaxForwardMarkBytes = 16384;

// The mark's lines before the archive's name.
std::string ForwardMarkHead(const struct stat& install)
{
    return std::string(kForwardMarkHeader) + "\n" + std::to_string(install.st_dev) + " " +
           std::to_string(install.st_ino) + "\n";
}

// Whether `name` has the form of a folder a finish forward unpacks into for the archive
// `archiveName` of the same folder: the archive's stem, ".forward-" and the six letters
// or digits mkdtemp puts there.
bool IsForwardFolderName(const std::string& name, const std::string& archiveName)
{
    static const std::string mark = ".forward-";
    if (archiveName.empty() || archiveName.find('/') != std::string::npos)
        return false;
    const std::string stem = platform::ToUtf8(UnpackFolderOf(platform::FromUtf8(archiveName))) + mark;
    if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// What a folder of the unpack folders' form in an install's own download folder is.
enum class LeftBy {
    NotThisProgram,  // not of this user, a mark this program would not write: left alone
    ThisInstall,     // marked by a finish forward of the install folder locked now
    EarlierInstall,  // marked by one of an install folder that stood at this path before
    Unmarked,        // no mark: a run cut between making the folder and marking it
};

// Whether `name` has the form of an unpack folder of some archive: a stem, ".forward-"
// and the six letters or digits mkdtemp puts there.
bool HasForwardFolderForm(const std::string& name)
{
    static const std::string mark = ".forward-";
    const std::size_t at = name.rfind(mark);
    return at != std::string::npos && at > 0 && name.size() == at + mark.size() + 6 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at + mark.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// What the open folder `folder`, named `name` in the install's own download folder, is to
// the install `install` (the locked folder's status). Only a folder of this user counts;
// its mark is read through the open folder, not through a link, as a regular file of this
// user with no second name. The download folder is this install path's alone, so a mark of
// another install folder is one that stood at this path before (removed and installed
// again), and a folder without one is a run's cut before it marked it. `markedPath` gets
// the install path the mark names (empty when it names none).
LeftBy WhoLeft(int folder, const std::string& name, const struct stat& install, std::string& markedPath)
{
    markedPath.clear();
    struct stat info {};
    if (::fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        !HasForwardFolderForm(name))
        return LeftBy::NotThisProgram;
    const int fd = ::openat(folder, kForwardMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LeftBy::Unmarked : LeftBy::NotThisProgram;
    std::string text(kMaxForwardMarkBytes + 1, '\0');
    std::size_t done = 0;
    struct stat mark {};
    bool read = ::fstat(fd, &mark) == 0 && S_ISREG(mark.st_mode) && mark.st_uid == ::geteuid() && mark.st_nlink == 1;
    while (read && done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            read = false;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!read || done > kMaxForwardMarkBytes)
        return LeftBy::NotThisProgram;
    text.resize(done);
    // The header, the install's device and inode, the archive's name, and the install's
    // path where the mark names it: three or four lines.
    const std::string header = std::string(kForwardMarkHeader) + "\n";
    if (text.size() <= header.size() || text.compare(0, header.size(), header) != 0 || text.back() != '\n')
        return LeftBy::NotThisProgram;
    const std::size_t identityEnd = text.find('\n', header.size());
    const std::string identity = text.substr(header.size(), identityEnd - header.size());
    const std::size_t archiveEnd = text.find('\n', identityEnd + 1);
    const std::string archive = text.substr(identityEnd + 1, archiveEnd - identityEnd - 1);
    const std::string path = text.substr(archiveEnd + 1, text.size() - archiveEnd - 1);
    if (identity.empty() || identity.find_first_not_of("0123456789 ") != std::string::npos ||
        !IsForwardFolderName(name, archive) ||
        (!path.empty() && (path.front() != '/' || path.find('\n') != path.size() - 1)))
        return LeftBy::NotThisProgram;
    if (!path.empty())
        markedPath = path.substr(0, path.size() - 1);
    return text.compare(0, ForwardMarkHead(install).size(), ForwardMarkHead(install)) == 0 ? LeftBy::ThisInstall
                                                                                          : LeftBy::EarlierInstall;
}

// The open folder's file `name` open for reading when it is the archive `seal` records: a
// regular file (not a link) of its size and SHA-256; else -1.
int OpenRecordedArchive(int folder, const ArchiveSeal& seal)
{
    const int fd = ::openat(folder, seal.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    std::uint64_t size = 0;
    std::string sha256;
    // The size first: a file of another size is another archive, and is not read.
    const bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      static_cast<std::uint64_t>(info.st_size) == seal.size && DigestOf(fd, size, sha256) &&
                      size == seal.size && sha256 == seal.sha256;
    if (!same) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the files below the open folder `folder` (named `prefix` and their names
// relative to it) are each a file of `files` with its size and CRC-32, and nothing else
// is there but folders of this user.
bool FilesAreEntries(int folder, const std::string& prefix, const std::map<std::string, const ArchiveEntry*>& files,
                     int depth)
{
    // No archive this program unpacks nests so deep; a deeper tree is not taken for one.
    if (depth > 64)
        return false;
    DIR* list = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!list)
        return false;
    bool same = true;
    while (same) {
        errno = 0;
        const dirent* entry = ::readdir(list);
        if (!entry) {
            same = errno == 0;
            break;
        }
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat info {};
        if (::fstatat(folder, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid()) {
            same = false;
        } else if (S_ISDIR(info.st_mode)) {
            const int sub = ::openat(folder, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            same = sub >= 0 && FilesAreEntries(sub, prefix + child + "/", files, depth + 1);
            if (sub >= 0)
                ::close(sub);
        } else {
            const auto found = files.find(prefix + child);
            same = S_ISREG(info.st_mode) && info.st_nlink == 1 && found != files.end() && found->second &&
                   static_cast<std::uint64_t>(info.st_size) == found->second->size;
            const int fd = same ? ::openat(folder, child.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
            same = same && fd >= 0;
            uLong crc = ::crc32(0L, Z_NULL, 0);
            unsigned char block[64 * 1024];
            while (same) {
                const ssize_t n = ::read(fd, block, sizeof block);
                if (n < 0 && errno == EINTR)
                    continue;
                same = n >= 0;
                if (n <= 0)
                    break;
                crc = ::crc32(crc, block, static_cast<uInt>(n));
            }
            if (fd >= 0)
                ::close(fd);
            same = same && static_cast<std::uint32_t>(crc) == found->second->crc;
        }
    }
    ::closedir(list);
    return same;
}

// Writes the mark of the install `journal` locks and of the archive `folder` unpacks
// (named after it) into the new folder `folder`. On failure errno tells why.
bool MarkForwardFolder(const std::string& folder, const CMoveJournal& journal)
{
    struct stat install {};
    if (::fstat(journal.Folder(), &install) != 0)
        return false;
    const std::string name = std::filesystem::path(folder).filename().string();
    const std::string archive = journal.Archive().name;
    if (!IsForwardFolderName(name, archive)) {
        errno = EINVAL;
        return false;
    }
    const int made = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0)
        return false;
    const int fd = ::openat(made, kForwardMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = errno;
    bool written = fd >= 0;
    if (written) {
        // The install's path too, by which a start of an install made again at that path
        // tells this folder for its own in a folder every install shares.
        const std::string path = journal.Path();
        const bool named = !path.empty() && path.front() == '/' && path.find('\n') == std::string::npos;
        const std::string text = ForwardMarkHead(install) + archive + "\n" + (named ? path + "\n" : "");
        std::size_t done = 0;
        while (written && done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            error = errno;
            if (written)
                done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
    }
    ::close(made);
    errno = error;
    return written;
}

}  // namespace

bool IsUnpackOf(int parent, const std::string& name, int archive)
{
    CUnzipper zip;
    if (archive < 0 || !zip.Open(("/proc/self/fd/" + std::to_string(archive)).c_str()))
        return false;
    const std::vector<ArchiveEntry> entries = zip.ListEntries();
    // A name the archive holds twice says nothing of which one lies there: none counts.
    std::map<std::string, const ArchiveEntry*> files;
    for (const ArchiveEntry& entry : entries) {
        if (!entry.folder && !files.emplace(entry.name, &entry).second)
            files[entry.name] = nullptr;
    }
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    const bool same = ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && FilesAreEntries(folder, "", files, 0);
    ::close(folder);
    return same;
}

bool IsSharedDownloadFolder(const std::string& downloadFolder)
{
    return std::filesystem::path(downloadFolder).lexically_normal().filename() == "upgrade";
}

std::string ClearEarlierRuns(const std::string& downloadFolder, const CMoveJournal& journal,
                             CMoveJournal::Recovery recovery, const std::string& keep, bool shared)
{
    // Only under the install's lock: without it (no install folder to lock) another run
    // may be unpacking there now.
    if (downloadFolder.empty() || journal.Folder() < 0)
        return {};
    const int folder = ::open(downloadFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT)
            return {};
        return "the download folder " + downloadFolder + " does not open: " + std::strerror(errno);
    }
    std::string error;
    // Every folder an earlier finish forward of this install path unpacked into and left
    // when it was cut short. The download folder is this install's own (another install
    // of the product downloads into another one). Each folder is checked and emptied
    // through one opened folder, never through a link.
    struct stat install {};
    if (::fstat(journal.Folder(), &install) != 0) {
        error = "the install folder " + journal.Path() + " cannot be looked at: " + std::strerror(errno);
        platform::LogWriteln(TRUE, L"ClearEarlierRuns : %hs", error.c_str());
        ::close(folder);
        return error;
    }
    std::vector<std::string> forward;
    if (DIR* list = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0))) {
        static const std::string shape = ".forward-";
        while (const dirent* entry = ::readdir(list)) {
            if (std::string_view(entry->d_name).find(shape) != std::string_view::npos)
                forward.emplace_back(entry->d_name);
        }
        ::closedir(list);
    } else {
        error = "the download folder " + downloadFolder + " cannot be listed: " + std::strerror(errno);
    }
    for (const std::string& name : forward) {
        const std::string shown = downloadFolder + "/" + name;
        const int made = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (made < 0)
            continue;  // not a folder (a link, a file) or gone: not one this program made
        std::string markedPath;
        const LeftBy left = WhoLeft(made, name, install, markedPath);
        // In the folder every install shared, a mark of an install folder that stood here
        // before is this install's only where it names this install's path.
        if (left == LeftBy::NotThisProgram ||
            (shared && left == LeftBy::EarlierInstall && markedPath != journal.Path())) {
            ::close(made);
            continue;
        }
        // A run that unpacks holds a lock on its folder until it ends: a folder still
        // locked is a live run's (of an install folder at this path that was removed while
        // it ran), and stays. The lock goes with its process, however that ends.
        if (::flock(made, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && error.empty())
                error = shown + " cannot be locked: " + std::strerror(errno);
            ::close(made);
            continue;
        }
        std::string failed;
        if (left == LeftBy::Unmarked) {
            // Cut before its mark, so before anything was unpacked into it: only an empty
            // folder is that run's (a person's folder of this form holds their files).
            ::close(made);
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
                if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT)
                    failed = shown + " cannot be removed: " + std::strerror(errno);
                else
                    continue;
            }
        } else {
            RemoveContentsAt(made, shown, failed);
            ::close(made);
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && failed.empty())
                failed = shown + " cannot be removed: " + std::strerror(errno);
        }
        if (failed.empty())
            platform::LogWriteln(TRUE, L"ClearEarlierRuns : the folder %hs/%hs a cut finish forward left is removed%hs",
                                 downloadFolder.c_str(), name.c_str(),
                                 left == LeftBy::EarlierInstall ? " (of the install folder that stood here before)"
                                 : left == LeftBy::Unmarked     ? " (cut before it was marked)"
                                                                : "");
        else if (error.empty())
            error = failed;
    }
    // The archive of an update that was cut short after it stood: installed, it is spent,
    // when it is still the very file its journal records (a new download of that name is
    // another file, and stays).
    // In the folder the releases before this one shared, an update taken back is spent too:
    // this release downloads every update into the install's own folder, and finishes
    // forward from there only an install left damaged.
    const ArchiveSeal& spent = journal.Archive();
    const bool finished = recovery == CMoveJournal::Recovery::Kept ||
                          (shared && recovery == CMoveJournal::Recovery::TakenBack);
    const int recorded = finished && spent.Known() && spent.name != keep ? OpenRecordedArchive(folder, spent) : -1;
    if (recorded >= 0) {
        // The folder it was unpacked into beside it goes first, while the archive can
        // still tell what it holds.
        const std::string unpacked = platform::ToUtf8(UnpackFolderOf(platform::FromUtf8(spent.name)));
        if (unpacked != spent.name && IsUnpackOf(folder, unpacked, recorded)) {
            std::string failed;
            RemoveTreeAt(folder, unpacked, downloadFolder + "/" + unpacked, failed);
            if (failed.empty())
                platform::LogWriteln(TRUE, L"ClearEarlierRuns : the installed update's unpack folder %hs/%hs is removed",
                                     downloadFolder.c_str(), unpacked.c_str());
            else if (error.empty())
                error = failed;
        }
        ::close(recorded);
        if (::unlinkat(folder, spent.name.c_str(), 0) == 0)
            platform::LogWriteln(TRUE, L"ClearEarlierRuns : the installed update's archive %hs/%hs is removed",
                                 downloadFolder.c_str(), spent.name.c_str());
        else if (errno != ENOENT && error.empty())
            error = "the installed update's archive " + downloadFolder + "/" + spent.name + " cannot be removed: " +
                    std::strerror(errno);
    }
    ::close(folder);
    if (!error.empty())
        platform::LogWriteln(TRUE, L"ClearEarlierRuns : %hs", error.c_str());
    return error;
}

std::wstring UnpackFolderOf(const std::wstring& archive)
{
    const std::size_t slash = archive.find_last_of(L"/\\");
    const std::size_t dot = archive.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return archive;
    return archive.substr(0, dot);
}

CUnzipMove::CUnzipMove() = default;

CUnzipMove::~CUnzipMove()
{
    if (m_archiveFd >= 0)
        ::close(m_archiveFd);
    if (m_unpackLock >= 0)
        ::close(m_unpackLock);
}

bool CUnzipMove::Run(const wchar_t* switchText)
{
    if (!ParseCommandLine(switchText))
        return Said("its switches name no archive or no install folder");
    // One update at a time: the lock taken here is held until this run ends. An earlier
    // update cut short is finished before anything of the install is read.
    CMoveJournal journal(platform::ToUtf8(m_installFolder));
    const CMoveJournal::Recovery earlier = journal.FinishEarlier(m_updateWaitMs);
    if (earlier == CMoveJournal::Recovery::UnderWay || earlier == CMoveJournal::Recovery::Failed) {
        // The unpack folder may be the running update's, or kept for the next try.
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : %hs; nothing is moved", journal.Error().c_str());
        return Said(journal.Error());
    }
    // Under the lock: what earlier runs of this install left in the download folder goes
    // (a cut finish forward's folder, an installed update's archive); this run's archive
    // stays.
    const std::filesystem::path archive(platform::ToUtf8(m_archivePath));
    ClearEarlierRuns(archive.parent_path().string(), journal, earlier, archive.filename().string(),
                     IsSharedDownloadFolder(archive.parent_path().string()));
    if (m_forward && earlier != CMoveJournal::Recovery::Damaged) {
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : %s is not damaged (any more): nothing to finish forward",
                             m_installFolder.c_str());
        return true;
    }
    // The archive is opened once, without waiting (a pipe or a device in its place would
    // hold the lock for as long as nobody writes into it) and not through a link: only a
    // regular file is an archive, and the file checked is the file unpacked.
    m_archiveFd = ::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_archiveFd >= 0) {
        struct stat info {};
        if (::fstat(m_archiveFd, &info) != 0 || !S_ISREG(info.st_mode)) {
            m_archiveRefused = true;
            platform::LogWriteln(TRUE, L"CUnzipMove::Run : the archive %s is not a regular file; nothing is moved",
                                 m_archivePath.c_str());
            RemoveUnpackFolder();
            return Said("its archive " + archive.string() + " is not a regular file");
        }
        ::fcntl(m_archiveFd, F_SETFL, ::fcntl(m_archiveFd, F_GETFL) & ~O_NONBLOCK);
    } else if (m_forward) {
        m_archiveRefused = true;
        return Said("its archive " + archive.string() + " does not open (" + std::strerror(errno) + ")");
    }
    if (m_forward && !UnpackRecorded(journal))
        return false;
    // A list that does not read leaves its files unknown: nothing of the update is
    // moved, and the archive stays for the next try.
    for (const std::wstring* list : {&m_masterName, &m_productName}) {
        if (!parseXMLFile(*list)) {
            platform::LogWriteln(TRUE, L"CUnzipMove::Run : the list %s.xml does not read", list->c_str());
            Said("the list " + platform::ToUtf8(*list) + ".xml does not read");
            m_incomplete = true;
            break;
        }
    }
    // The archive is the one file that is checked (and, finishing forward, unpacked).
    if (!m_incomplete && m_archiveFd < 0) {
        platform::LogWriteln(TRUE, L"CUnzipMove::CheckArchive : the archive %s does not open", m_archivePath.c_str());
        Said("its archive " + archive.string() + " does not open");
        m_incomplete = true;
    }
    if (!m_incomplete && !CheckArchive("/proc/self/fd/" + std::to_string(m_archiveFd)))
        m_incomplete = true;
    if (m_incomplete) {
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : the update is refused, nothing is moved");
        Said("the update is refused");
        RemoveUnpackFolder();
        return false;
    }
    return MoveFiles(journal, earlier == CMoveJournal::Recovery::Damaged);
}

bool CUnzipMove::ParseCommandLine(const wchar_t* switchText)
{
    const std::vector<std::wstring> words = platform::SplitCommandLine(switchText ? switchText : L"");
    std::wstring size, digest, programs;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        std::wstring* target = nullptr;
        if (platform::EqualNoCase(words[i], L"/DNP"))
            target = &m_archivePath;
        else if (platform::EqualNoCase(words[i], L"/MML"))
            target = &m_masterName;
        else if (platform::EqualNoCase(words[i], L"/PML"))
            target = &m_productName;
        else if (platform::EqualNoCase(words[i], L"/SEP"))
            target = &m_installFolder;
        if (platform::EqualNoCase(words[i], L"/FWD"))
            m_forward = true;
        std::wstring* number = nullptr;
        if (platform::EqualNoCase(words[i], L"/ASZ"))
            number = &size;
        else if (platform::EqualNoCase(words[i], L"/ASH"))
            number = &digest;
        else if (platform::EqualNoCase(words[i], L"/AXR"))
            number = &programs;
        if (number) {
            *number = words[i + 1];
            ++i;
        }
        if (target) {
            *target = words[i + 1];
            ++i;
        }
    }
    // The archive's size and digest are recorded only whole: a part alone says nothing.
    m_seal = {};
    m_seal.name = std::filesystem::path(platform::ToUtf8(m_archivePath)).filename().string();
    const std::string sha = platform::ToUtf8(digest);
    if (!size.empty() && size.size() <= 19 && size.find_first_not_of(L"0123456789") == std::wstring::npos &&
        ArchiveSeal::IsSha256Text(sha) && (programs == L"0" || programs == L"1")) {
        m_seal.size = std::stoull(size);
        m_seal.sha256 = sha;
        m_seal.programsAllowed = programs == L"1";
    }
    if (m_masterName.size() >= MAX_PATH)
        m_masterName.clear();
    m_unpackFolder = m_archivePath.empty() ? std::wstring() : UnpackFolderOf(m_archivePath) + L"/";
    return !m_archivePath.empty() && !m_installFolder.empty();
}

bool CUnzipMove::parseXMLFile(const std::wstring& listName)
{
    if (m_unpackFolder.empty() || listName.empty())
        return false;
    const std::string unpack = platform::ToUtf8(m_unpackFolder);
    const std::wstring list = listName + L".xml";
    const std::string listPath = platform::ToUtf8(m_unpackFolder + list);
    return ReadFileList(listPath, [&](const FileListEntry& entry) {
        const std::wstring file = m_unpackFolder + platform::ToLocalSeparators(entry.name);
        platform::LogWriteln(TRUE, L"CUnzipMove::parseXMLFile : GetFileName()=%s strFile=%s", entry.name.c_str(),
                             file.c_str());
        std::optional<std::wstring> refusal = m_listed.Refusal(entry, list);
        if (!refusal) {
            const ListedState state = UnpackedState(unpack, freshet::LocalRelative(platform::ToUtf8(entry.name)));
            if (state != ListedState::File)
                refusal = DescribeListed(state, entry.name, list);
        }
        if (refusal) {
            platform::LogWriteln(TRUE, L"CUnzipMove::parseXMLFile : %s", refusal->c_str());
            Said(platform::ToUtf8(*refusal));
            m_incomplete = true;
            return;
        }
        m_listed.Add(entry, list);
    });
}

std::vector<FileListEntry> CUnzipMove::GetEntries() const
{
    std::vector<FileListEntry> entries;
    for (const ListedFile& file : m_listed.Files())
        entries.push_back(file.entry);
    return entries;
}

bool CUnzipMove::CheckArchive(const std::string& path)
{
    CUnzipper archive;
    if (!archive.Open(path.c_str())) {
        platform::LogWriteln(TRUE, L"CUnzipMove::CheckArchive : the archive %s does not open", m_archivePath.c_str());
        return Said("its archive " + platform::ToUtf8(m_archivePath) + " does not open as an archive");
    }
    const std::vector<ArchiveEntry> entries = archive.ListEntries();
    for (const std::wstring* list : {&m_masterName, &m_productName}) {
        const ListedState state = FindListed(entries, platform::ToUtf8(*list + L".xml"));
        if (state != ListedState::File) {
            const std::wstring refusal = DescribeListed(state, *list + L".xml", L"");
            platform::LogWriteln(TRUE, L"CUnzipMove::CheckArchive : %s", refusal.c_str());
            return Said(platform::ToUtf8(refusal));
        }
    }
    if (const std::optional<std::wstring> refusal = m_listed.CheckArchive(entries)) {
        platform::LogWriteln(TRUE, L"CUnzipMove::CheckArchive : %s", refusal->c_str());
        return Said(platform::ToUtf8(*refusal));
    }
    // A list that would not land where the installed lists are read leaves the installed
    // version the old one while its files move.
    for (const std::wstring* list : {&m_masterName, &m_productName}) {
        if (const std::optional<std::wstring> refusal = m_listed.ListRefusal(platform::ToUtf8(*list + L".xml"))) {
            platform::LogWriteln(TRUE, L"CUnzipMove::CheckArchive : %s", refusal->c_str());
            return Said(platform::ToUtf8(*refusal));
        }
    }
    return true;
}

bool CUnzipMove::MoveFiles(CMoveJournal& journal, bool overDamaged)
{
    const std::vector<ListedFile>& files = m_listed.Files();
    std::vector<std::string> places;
    for (const ListedFile& file : files) {
        if (file.entry.type != 1)
            places.push_back(file.place);
    }
    // An update left damaged is finished forward by this one when it puts a file in the
    // place of every damaged one; its changes are kept then, whatever this one does.
    // The journal names the archive, so that a start that finds this update cut short
    // over a damaged install can finish it forward from there.
    if (overDamaged ? !journal.Adopt(places, m_seal) : !journal.Begin(m_seal)) {
        m_cannotWrite = Refused(journal.ErrorNumber());
        platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : nothing is moved: %hs", journal.Error().c_str());
        RemoveUnpackFolder();
        return Said(journal.Error());
    }
    // A file listed for several places is copied to all but the last, which takes it.
    std::map<std::string, int> placesLeft;
    for (const ListedFile& file : files) {
        if (file.entry.type != 1)
            ++placesLeft[file.name];
    }
    const auto place = [&](const ListedFile& file) {
        return PlaceFile(file.entry.ipath, file.entry.name, --placesLeft[file.name] > 0, journal);
    };
    // The lists are matched by their whole names: a file that only begins like one is
    // an ordinary file.
    const std::string masterFile = platform::ToUtf8(m_masterName + L".xml");
    const std::string productFile = platform::ToUtf8(m_productName + L".xml");
    std::vector<const ListedFile*> lists;
    for (const ListedFile& file : files) {
        if (m_incomplete)
            break;
        if (file.entry.type == 1) {
            const std::wstring program = m_unpackFolder + platform::ToLocalSeparators(file.entry.name);
            if (!ExecuteSync(HWND(), program.c_str(), nullptr)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::unlink(platform::ToUtf8(program).c_str());
            }
        } else if (file.name == masterFile || file.name == productFile) {
            lists.push_back(&file);
        } else if (!place(file)) {
            platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : %s of %s cannot be put in place: %hs",
                                 file.entry.name.c_str(), file.list.c_str(), m_placeError.c_str());
            Said(PlaceWhy(file.place));
            m_incomplete = true;
        }
    }
    // The lists say which version is installed: they move only when every file they
    // name stands in its place as this update put it there, with the archive's size.
    for (const ListedFile& file : files) {
        if (m_incomplete)
            break;
        if (file.entry.type != 1 && file.name != masterFile && file.name != productFile && !InPlace(file, journal))
            m_incomplete = true;
    }
    // The master list first, then the product list.
    std::stable_partition(lists.begin(), lists.end(),
                          [&](const ListedFile* list) { return list->name == masterFile; });
    for (std::size_t k = 0; !m_incomplete && k < lists.size(); ++k) {
        if (!place(*lists[k])) {
            platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : the list %s cannot be put in place: %hs",
                                 lists[k]->entry.name.c_str(), m_placeError.c_str());
            Said(PlaceWhy(lists[k]->place));
            m_incomplete = true;
        }
    }
    if (!m_incomplete && !journal.Commit()) {
        platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : %hs", journal.Error().c_str());
        Said(journal.Error());
        m_incomplete = true;
    }
    if (m_incomplete) {
        // An update cut short is taken back whole, so that the next run tries it again
        // on the install as it was.
        if (journal.Undo())
            platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : the update is taken back, the install stays as it was");
        else if (overDamaged && journal.Error().empty())
            platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : the changes of this update are taken back; the "
                                       L"install stays damaged until an update that carries its damaged files commits");
        else
            platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : taking the update back failed (%hs); its journal "
                                       L"stays for the next start, which tries again",
                                 journal.Error().c_str());
    } else {
        // The update stands: its archive is spent. It goes before the journal, so that a
        // cut between the two leaves the record that tells it for the next run to clear;
        // only the very file this run opened goes (the folder may be one every install
        // shared). Finishing forward, the folder the cut update was unpacked into beside it
        // goes too while it holds nothing but what the archive holds.
        const std::filesystem::path archive(platform::ToUtf8(m_archivePath));
        const int parent = ::open(archive.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string unpacked = platform::ToUtf8(UnpackFolderOf(archive.filename().wstring()));
        if (m_forward && parent >= 0 && unpacked != archive.filename().string() &&
            IsUnpackOf(parent, unpacked, m_archiveFd)) {
            std::string failed;
            RemoveTreeAt(parent, unpacked, archive.parent_path().string() + "/" + unpacked, failed);
            if (!failed.empty())
                platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : %hs", failed.c_str());
        }
        struct stat opened {}, named {};
        if (parent >= 0 && m_archiveFd >= 0 && ::fstat(m_archiveFd, &opened) == 0 &&
            ::fstatat(parent, archive.filename().c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::unlinkat(parent, archive.filename().c_str(), 0) != 0 && errno != ENOENT)
            platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : the installed update's archive %s cannot be removed: %hs",
                                 m_archivePath.c_str(), std::strerror(errno));
        if (parent >= 0)
            ::close(parent);
        journal.Keep();
    }
    RemoveUnpackFolder();
    return !m_incomplete;
}

std::string CUnzipMove::PlaceWhy(const std::string& place) const
{
    // The journal's reason names the place when the put itself failed.
    return m_placeError.rfind(place + " ", 0) == 0 ? m_placeError : place + " cannot be put in place: " + m_placeError;
}

bool CUnzipMove::InPlace(const ListedFile& file, const CMoveJournal& journal)
{
    // What stands there is judged by the identity the journal recorded for the file this
    // update put there: another file of the same size (put there by someone else) is not
    // the update's.
    const std::optional<CMoveJournal::Identity> standing = journal.Standing(file.place);
    if (!standing) {
        platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : %s of %s is no longer the file the update put in place",
                             file.entry.name.c_str(), file.list.c_str());
        return Said(file.place + " is no longer the file the update put in place");
    }
    if (static_cast<std::uint64_t>(standing->size) != file.size) {
        platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : %s of %s is not in place with the archive's size",
                             file.entry.name.c_str(), file.list.c_str());
        return Said(file.place + " is not in place with the archive's size");
    }
    return true;
}

int CUnzipMove::ExitCode(bool installed) const
{
    if (installed)
        return 0;
    if (m_archiveRefused)
        return kSecondStageArchiveRefused;
    if (m_archiveDamaged)
        return kSecondStageArchiveDamaged;
    return m_cannotWrite ? kSecondStageCannotWrite : 1;
}

bool CUnzipMove::UnpackRecorded(const CMoveJournal& journal)
{
    const ArchiveSeal& recorded = journal.Archive();
    const auto refuse = [&](const std::string& why) {
        m_archiveRefused = true;
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : %s is not finished forward: %hs", m_installFolder.c_str(),
                             why.c_str());
        return Said(why);
    };
    if (recorded.name.empty() || recorded.name != m_seal.name)
        return refuse("its journal does not name the archive " + platform::ToUtf8(m_archivePath));
    if (!recorded.Known())
        return refuse("its journal, written by an earlier version, does not record what the archive held");
    // A folder of this run alone, beside the archive: no other run unpacks into it.
    std::string folder = platform::ToUtf8(UnpackFolderOf(m_archivePath)) + ".forward-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        m_archiveDamaged = true;
        const std::string error = std::strerror(errno);
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : no folder to unpack %s into (%hs)", m_archivePath.c_str(),
                             error.c_str());
        return Said("there is no folder to unpack its archive " + platform::ToUtf8(m_archivePath) + " into (" + error +
                    ")");
    }
    m_unpackFolder = platform::FromUtf8(folder) + L"/";
    // Held by this run until it ends, then marked as this install's before anything is
    // unpacked: a later start of this install clears it when this run is cut short, and
    // leaves it to this run meanwhile.
    m_unpackLock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_unpackLock < 0 || ::flock(m_unpackLock, LOCK_EX | LOCK_NB) != 0) {
        const std::string error = std::strerror(errno);
        RemoveUnpackFolder();
        m_archiveDamaged = true;
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : the folder %hs to unpack %s into cannot be held (%hs)",
                             folder.c_str(), m_archivePath.c_str(), error.c_str());
        return Said("the folder " + folder + " to unpack its archive into cannot be held (" + error + ")");
    }
    if (!MarkForwardFolder(folder, journal)) {
        const std::string error = std::strerror(errno);
        RemoveUnpackFolder();
        m_archiveDamaged = true;
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : the folder %hs to unpack %s into cannot be marked (%hs)",
                             folder.c_str(), m_archivePath.c_str(), error.c_str());
        return Said("the folder " + folder + " to unpack its archive into cannot be marked (" + error + ")");
    }
    std::atomic<int> outcome{0};  // 2 unpacked, 3 failed
    CPatcher patcher;
    patcher.SetCallback(
        [](int kind, std::uint64_t, std::uint64_t, const char*, void* user) {
            if (kind == 2 || kind == 3)
                static_cast<std::atomic<int>*>(user)->store(kind);
        },
        &outcome);
    // The modes the update decided when it was downloaded, for the archive it read then.
    patcher.SetProgramsAllowed(recorded.programsAllowed);
    patcher.SetExpectedSeal(recorded);
    patcher.SetOutputFolder(folder);
    patcher.SetFileLists({m_masterName + L".xml", m_productName + L".xml"});
    // The archive opened once (Run): the file checked is the file unpacked and then
    // checked against its lists.
    if (patcher.Patch(m_archiveFd, m_archivePath.c_str()) != 0)
        patcher.DoneEvent().Wait(platform::kInfinite);  // the worker always ends
    if (outcome.load() == 2) {
        platform::LogWriteln(TRUE, L"CUnzipMove::Run : the damaged %s goes forward from %s", m_installFolder.c_str(),
                             m_archivePath.c_str());
        // Recorded again: a start that finds this run cut short finishes it from there.
        m_seal = recorded;
        return true;
    }
    RemoveUnpackFolder();
    if (!patcher.Refusal().empty())
        return refuse("its archive " + platform::ToUtf8(m_archivePath) + " is refused: " + patcher.Refusal());
    struct stat info {};
    if (::lstat(platform::ToUtf8(m_archivePath).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse("its archive " + platform::ToUtf8(m_archivePath) + " is not there as a file");
    m_archiveDamaged = true;
    platform::LogWriteln(TRUE, L"CUnzipMove::Run : %s is not finished forward: its archive %s does not unpack whole",
                         m_installFolder.c_str(), m_archivePath.c_str());
    return Said("its archive " + platform::ToUtf8(m_archivePath) + " does not unpack whole");
}

void CUnzipMove::RemoveUnpackFolder() const
{
    // Without its trailing '/', so that a link in its place is removed, never followed.
    std::string folder = platform::ToUtf8(m_unpackFolder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
        std::filesystem::remove_all(folder, ec);
}

bool CUnzipMove::MovefileCust(const std::wstring& destFolder, const std::wstring& name)
{
    CMoveJournal journal(platform::ToUtf8(m_installFolder));
    if (!journal.Begin())
        return false;
    if (!PlaceFile(destFolder, name, false, journal) || !journal.Commit()) {
        journal.Undo();
        return false;
    }
    journal.Keep();
    return true;
}

bool CUnzipMove::PlaceFile(const std::wstring& destFolder, const std::wstring& name, bool keepSource,
                           CMoveJournal& journal)
{
    if (!IsUsableListPath(name, false) || !IsUsableListPath(destFolder, true)) {
        m_placeError = "the name leaves its folder";
        return false;
    }
    const std::wstring source = m_unpackFolder + platform::ToLocalSeparators(name);
    const std::string install = platform::ToUtf8(m_installFolder);
    const std::string place = ListedPlace(destFolder, name);
    const std::string dest = install + "/" + place;
    if (place == CMoveJournal::kFileName) {
        m_placeError = "the name is the update journal's";
        return false;
    }
    const std::size_t slash = place.rfind('/');
    const std::string placeFolder = slash == std::string::npos ? std::string() : place.substr(0, slash);
    // The install side is reached through the journal's open install folder, level by
    // level without links (the last component may be a link: the move replaces the link
    // itself); the unpacked file is taken only where no link leads to it.
    if (freshet::LeadsThroughLink(platform::ToUtf8(m_unpackFolder), platform::ToUtf8(name))) {
        platform::LogWriteln(TRUE, L"CUnzipMove::MovefileCust : leads through a link, skipped: %hs", dest.c_str());
        m_placeError = "the way leads through a link";
        return false;
    }
    platform::LogWriteln(TRUE, keepSource ? L"CUnzipMove::CopyfileCust : szSrcFile=%s szDestFile=%hs"
                                          : L"CUnzipMove::MovefileCust : szSrcFile=%s szDestFile=%hs",
                         source.c_str(), dest.c_str());
    const std::string from = platform::ToUtf8(source);
    const bool placed = journal.MakeFolders(placeFolder) &&
                        journal.Replace(place, [&](const CMoveJournal::Target& target, const CMoveJournal::NoteIdentity& note) {
        return keepSource ? CopyOver(from, target, note) : MoveOver(from, target, note);
    });
    if (!placed) {
        m_placeError = journal.Error();
        m_cannotWrite = m_cannotWrite || Refused(journal.ErrorNumber());
    }
    return placed;
}
