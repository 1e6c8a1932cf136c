#include "platform/AccountFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FileOps.h"

namespace platform {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

std::string OwnerText(uid_t uid) { return "account " + std::to_string(uid); }

}  // namespace

bool InMachineUserNamespace()
{
    std::FILE* map = std::fopen("/proc/self/uid_map", "re");
    if (!map)
        return false;
    unsigned long long inside = 1, outside = 1, count = 0;
    int lines = 0;
    bool whole = false;
    for (unsigned long long a = 0, b = 0, c = 0; std::fscanf(map, "%llu %llu %llu", &a, &b, &c) == 3; ++lines) {
        inside = a;
        outside = b;
        count = c;
        whole = inside == 0 && outside == 0 && count == 4294967295ULL;
    }
    const bool ended = std::feof(map) != 0;
    std::fclose(map);
    return ended && lines == 1 && whole;
}

bool IsMachineRoot(uid_t uid) { return uid == 0 && InMachineUserNamespace(); }

bool OthersMayMoveEntries(mode_t mode) { return (mode & (S_IWGRP | S_IWOTH)) != 0 && (mode & S_ISVTX) == 0; }

bool NoOtherAccountMoves(const std::string& path, std::optional<uid_t> account, std::string& why)
{
    why.clear();
    if (path.empty() || path.front() != '/') {
        why = "\"" + path + "\" is no full path";
        return false;
    }
    const auto trusted = [&](uid_t uid) { return (account && uid == *account) || IsMachineRoot(uid); };
    const std::string trustedText = account ? "neither root nor " + OwnerText(*account) : std::string("not root");
    // The links of the path as written, down to the first name that is not there.
    std::string there = "/";
    for (std::size_t start = 1; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string next = (there == "/" ? there : there + "/") + path.substr(start, slash - start);
        start = slash + 1;
        if (next.size() == there.size() + 1)
            continue;  // "//"
        struct stat st{};
        if (::lstat(next.c_str(), &st) != 0) {
            // Not there (or a file stands where a folder would be: nothing can be there).
            if (errno != ENOENT && errno != ENOTDIR) {
                why = next + " cannot be looked at: " + ErrorText(errno);
                return false;
            }
            break;
        }
        if (S_ISLNK(st.st_mode) && !trusted(st.st_uid)) {
            why = next + " is a link of " + OwnerText(st.st_uid) + ", " + trustedText;
            return false;
        }
        there = next;
    }
    // What is there and every folder above it, as the links lead.
    char* real = ::realpath(there.c_str(), nullptr);
    if (!real) {
        why = there + " cannot be followed: " + ErrorText(errno);
        return false;
    }
    std::string folder = real;
    std::free(real);
    for (;;) {
        struct stat st{};
        if (::stat(folder.c_str(), &st) != 0) {
            why = folder + " cannot be looked at: " + ErrorText(errno);
            return false;
        }
        if (!trusted(st.st_uid)) {
            why = folder + " belongs to " + OwnerText(st.st_uid) + ", " + trustedText;
            return false;
        }
        if (S_ISDIR(st.st_mode) && OthersMayMoveEntries(st.st_mode)) {
            why = folder + " may be written by other accounts and is not sticky";
            return false;
        }
        if (folder == "/")
            return true;
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
}

bool NoOtherAccountMoves(const std::string& path)
{
    std::string why;
    return NoOtherAccountMoves(path, ::geteuid(), why);
}

bool OwnPrivateFolder(const std::string& path, std::string& why)
{
    // Looked at before anything is made (nothing is made in a place another account can
    // change) and after (what is there now is the folder made or narrowed).
    if (!NoOtherAccountMoves(path, ::geteuid(), why))
        return false;
    if (!CreatePrivateFolder(path)) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            why = path + (S_ISLNK(st.st_mode) ? " is a link, not a folder" : " is not a folder");
        else if (::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid())
            why = path + " belongs to " + OwnerText(st.st_uid) + ", not to this account";
        else
            why = path + " cannot be made this account's alone (a folder of its own, mode 0700)";
        return false;
    }
    return NoOtherAccountMoves(path, ::geteuid(), why);
}

bool UsableSharedFolder(const std::string& shared, std::string& why)
{
    if (LiesInOwnFolder(shared)) {
        why = shared + " lies in the person's own folder: it is theirs, not shared";
        return false;
    }
    // Nothing is made in a place another account can change.
    if (!NoOtherAccountMoves(shared, ::geteuid(), why))
        return false;
    const std::size_t slash = shared.rfind('/');
    if (slash != std::string::npos && slash > 0)
        CreateFolderChain(shared.substr(0, slash));
    // Made 0700 and only then opened to every account, so that it is never open without
    // the sticky bit.
    if (::mkdir(shared.c_str(), 0700) == 0)
        ::chmod(shared.c_str(), 01777);
    else if (errno != EEXIST) {
        why = shared + " cannot be made: " + ErrorText(errno);
        return false;
    }
    struct stat st{};
    if (::lstat(shared.c_str(), &st) != 0) {
        why = shared + " cannot be looked at: " + ErrorText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = shared + (S_ISLNK(st.st_mode) ? " is a link, not a folder" : " is not a folder");
        return false;
    }
    // One this account made with another mode (an older program's) is shared again.
    if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 01777)
        ::chmod(shared.c_str(), 01777);
    if (!NoOtherAccountMoves(shared, ::geteuid(), why))
        return false;
    if (::faccessat(AT_FDCWD, shared.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = shared + " is not open to this account: " + ErrorText(errno);
        return false;
    }
    return true;
}

SharedOrOwn SharedOrOwnFolder(const std::string& shared, const std::string& own)
{
    SharedOrOwn use;
    if (shared.empty())
        use.why = "no shared folder is named";
    else if (UsableSharedFolder(shared, use.why)) {
        use.folder = shared;
        use.shared = true;
        return use;
    }
    std::string ownWhy;
    if (own.empty())
        ownWhy = "the person's own data folder is not known";
    else if (OwnPrivateFolder(own, ownWhy)) {
        use.folder = own;
        return use;
    }
    use.why += "; " + ownWhy;
    return use;
}

}  // namespace platform
