#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

// Whether an account of `uid` is this one or root, which every account trusts.
bool Trusted(uid_t uid) { return uid == 0 || uid == geteuid(); }

// Whether no other account can move or replace what `path` names, whether it is there
// yet or not: every link on the way is this account's or root's, and every folder above
// it (as the links lead) is this account's or root's, with none that another account
// may write to unless it is sticky (then it may not rename or remove this account's
// entries), a folder writable by this account's own group excepted.
bool NoOtherAccountMoves(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // The links of the path as written, down to the first name that is not there.
    std::string there = "/";
    for (std::size_t start = 1; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string next = (there == "/" ? there : there + "/") + path.substr(start, slash - start);
        start = slash + 1;
        if (next.size() == there.size() + 1)
            continue;  // "//"
        struct stat st{};
        if (lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            break;
        }
        if (S_ISLNK(st.st_mode) && !Trusted(st.st_uid))
            return false;
        there = next;
    }
    // The folders that hold what is there, as the links lead.
    char* real = ::realpath(there.c_str(), nullptr);
    if (!real)
        return false;
    std::string folder = real;
    std::free(real);
    for (;;) {
        struct stat st{};
        if (stat(folder.c_str(), &st) != 0 || !Trusted(st.st_uid))
            return false;
        const bool othersWrite = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != getegid());
        if (S_ISDIR(st.st_mode) && othersWrite && (st.st_mode & S_ISVTX) == 0)
            return false;
        if (folder == "/")
            return true;
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
}

// Whether this account's own folders are given: HOME, or each of them by its own
// variable. Without them the data folders fall back to a folder under /tmp, which any
// account can make first.
bool HomeKnown()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("HOME") || (set("VARSK_LOCAL_APPDATA") || set("XDG_DATA_HOME")) && set("VARSK_DOCUMENTS");
}

// The folder used when the shared temporary folder's name is not ours: in the account's
// own data folder, which no other account can make first, named for this computer (a
// home shared between computers must not share locks between them).
std::string HomeRuntimeFolder()
{
    const std::string local = SpecialFolder(Folder::LocalAppData);
    if (local.empty() || !HomeKnown())
        return {};
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !*host)
        std::strcpy(host, "local");
    std::string name = "varsk-run-";
    for (const char* c = host; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '.' ? *c : '_';
    return local + "/" + name;
}

std::string SharedRuntimeFolder() { return "/tmp/varsk-" + std::to_string(geteuid()); }

}  // namespace

std::string OwnFolder(const std::string& path)
{
    return NoOtherAccountMoves(path) && CreatePrivateFolder(path) && NoOtherAccountMoves(path) ? path : std::string();
}

std::string NamedMutexFolder()
{
    if (const char* v = std::getenv("VARSK_RUNTIME_DIR"); v && *v)
        return OwnFolder(v);
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        if (std::string folder = OwnFolder(std::string(xdg) + "/varsk"); !folder.empty())
            return folder;
    }
    // Any account can make a name in /tmp first. Once this account had to go to its own
    // folder, its programs stay there, so that a name freed later in /tmp does not split
    // them between two folders that do not see each other's locks.
    const std::string home = HomeRuntimeFolder();
    struct stat st {};
    if (!home.empty() && lstat(home.c_str(), &st) == 0)
        return OwnFolder(home);
    const std::string shared = SharedRuntimeFolder();
    if (std::string folder = OwnFolder(shared); !folder.empty())
        return folder;
    static std::once_flag logged;
    std::call_once(logged, [&] {
        LogWriteln(FALSE, L"NamedMutexFolder => %s is not this account's; the locks go to %s",
                   FromUtf8(shared).c_str(), FromUtf8(home).c_str());
    });
    return home.empty() ? std::string() : OwnFolder(home);
}

std::wstring OwnFoldersProblem()
{
    if (!HomeKnown())
        return L"HOME is not set, so this account's own folders are not known (a folder under /tmp in their place "
               L"could be made first by another account). Start the program with HOME set.";
    for (const Folder which : {Folder::LocalAppData, Folder::Documents}) {
        const std::string folder = SpecialFolder(which);
        if (folder.empty() || !NoOtherAccountMoves(folder))
            return FormatW(L"The folder %s is in a place another account can change, so it is not this account's "
                           L"own.",
                           FromUtf8(folder).c_str());
    }
    return {};
}

std::wstring NamedMutexFolderProblem()
{
    if (!NamedMutexFolder().empty())
        return {};
    if (const char* v = std::getenv("VARSK_RUNTIME_DIR"); v && *v)
        return FormatW(L"The folder %s cannot be made this account's alone.", FromUtf8(v).c_str());
    return FormatW(L"Neither %s nor %s can be made this account's alone.", FromUtf8(SharedRuntimeFolder()).c_str(),
                   FromUtf8(HomeRuntimeFolder()).c_str());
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
