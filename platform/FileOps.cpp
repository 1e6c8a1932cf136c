#include "platform/FileOps.h"
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

constexpr int kChainAttempts = 10;

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size, int* error)
{
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t ReadFull(int fd, void* data, std::size_t size, int* error, off_t at)
{
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    if (error)
        *error = 0;
    while (done < size) {
        const ssize_t n = at >= 0 ? ::pread(fd, bytes + done, size - done, at + static_cast<off_t>(done))
                                  : ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0 && error)
                *error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool CreateFolderChain(const std::string& full, int maxSteps)
{
    if (full.empty())
        return false;
    std::string current = full;
    std::vector<std::size_t> cuts;  // lengths of the longer paths still to make
    for (int step = 0; step < maxSteps; ++step) {
        if (mkdir(current.c_str(), FolderModeIn(current, 0777)) == 0 || (errno == EEXIST && IsFolder(current))) {
            if (cuts.empty())
                return true;
            current = full.substr(0, cuts.back());
            cuts.pop_back();
            continue;
        }
        if (errno != ENOENT || current.size() < 2)
            return false;
        const std::size_t slash = current.find_last_of('/', current.size() - 2);
        if (slash == std::string::npos)
            return false;
        cuts.push_back(current.size());
        current.resize(slash == 0 ? 1 : slash);
    }
    return false;
}

BOOL CreateDirectoryChain(const wchar_t* path)
{
    if (!path || !*path)
        return FALSE;
    const std::wstring_view wide(path);
    if (wide.size() >= MAX_PATH)
        return FALSE;
    return CreateFolderChain(ToUtf8(wide), kChainAttempts) ? TRUE : FALSE;
}

bool CreatePrivateFolder(const std::string& full)
{
    // A trailing separator would make lstat follow a symbolic link.
    std::string path = full;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!CreateFolderChain(path))
        return false;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return (st.st_mode & 07777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

bool LiesInOwnFolder(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path at = fs::absolute(path, ec).lexically_normal();
    if (ec)
        return false;
    std::vector<std::string> own;
    if (const char* home = std::getenv("HOME"); home && *home)
        own.emplace_back(home);
    else if (const struct passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir)
        own.emplace_back(account->pw_dir);
    own.push_back(SpecialFolder(Folder::LocalAppData));
    for (const std::string& folder : own) {
        const fs::path top = fs::absolute(folder, ec).lexically_normal();
        // A home of "/" (a service account's) holds everything: it tells nothing.
        if (ec || folder.empty() || top == top.root_path())
            continue;
        const auto [mine, theirs] = std::mismatch(top.begin(), top.end(), at.begin(), at.end());
        if (mine == top.end() || (std::next(mine) == top.end() && mine->empty()))
            return true;
    }
    return false;
}

mode_t FolderModeIn(const std::string& path, mode_t elsewhere) { return LiesInOwnFolder(path) ? 0700 : elsewhere; }

mode_t FileModeIn(const std::string& path, mode_t elsewhere) { return LiesInOwnFolder(path) ? 0600 : elsewhere; }

bool MakeNewEntriesPrivate(const std::string& path)
{
    // The POSIX default access list as the kernel reads it: version 2, then the owner's,
    // the group's and the others' entries (tag, permissions, id), little-endian.
    constexpr std::uint32_t kVersion = 2;
    constexpr std::uint16_t kUserObj = 0x01, kGroupObj = 0x04, kOther = 0x20;
    constexpr std::uint32_t kUndefinedId = 0xFFFFFFFF;
    const struct {
        std::uint16_t tag;
        std::uint16_t perm;
    } entries[] = {{kUserObj, 07}, {kGroupObj, 0}, {kOther, 0}};
    std::vector<unsigned char> list;
    const auto put = [&list](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            list.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(kVersion, 4);
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(kUndefinedId, 4);
    }
    return ::setxattr(path.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) == 0;
}

bool MakeFilePrivate(const std::string& path) { return chmod(path.c_str(), 0600) == 0; }

bool CopyFilePrivate(const std::string& from, const std::string& to, bool replace)
{
    // The source may be anything a person names: only a regular file is copied, and a
    // FIFO at its name holds nothing (EINVAL).
    const int in = OpenRegularFile(from, true);
    if (in < 0)
        return false;
    const auto fail = [](int error, std::initializer_list<int> fds) {
        for (const int fd : fds)
            ::close(fd);
        errno = error;
        return false;
    };
    struct stat source{};
    if (fstat(in, &source) != 0)
        return fail(errno, {in});
    if (!S_ISREG(source.st_mode))
        return fail(EINVAL, {in});
    // Truncating the source itself would lose it.
    struct stat there{};
    if (lstat(to.c_str(), &there) == 0 && there.st_dev == source.st_dev && there.st_ino == source.st_ino)
        return fail(EEXIST, {in});
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0600);
    if (out < 0)
        return fail(errno, {in});
    // A file that was there keeps its own mode through the truncation: narrow it before
    // anything of the source goes in.
    if (fchmod(out, 0600) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return fail(error, {in, out});
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        int error = 0;
        const std::size_t got = ReadFull(in, buffer.data(), buffer.size(), &error);
        if (got > 0 && error == 0)
            WriteAll(out, buffer.data(), got, &error);
        if (error != 0) {
            ::unlink(to.c_str());
            return fail(error, {in, out});
        }
        if (got < buffer.size())
            break;
    }
    ::close(in);
    if (::close(out) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}

std::string NumberedFileName(const std::string& path, int n)
{
    if (n <= 1)
        return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameAt)
        dot = path.size();
    return path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
}

int CreateUnderFreeName(std::string& path, int mostNames, mode_t mode, bool readable)
{
    const std::string wanted = path;
    for (int n = 1; n <= mostNames; ++n) {
        path = NumberedFileName(wanted, n);
        // O_EXCL fails on any entry at the name, a link too (dangling or not).
        const int fd = ::open(path.c_str(), (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace platform
