#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/AccountFolders.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

// Whether this account's own folders are given: HOME, or each of them by its own
// variable. Without them the data folders fall back to a folder under /tmp, which any
// account can make first.
bool HomeKnown()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("HOME") || ((set("VARSK_LOCAL_APPDATA") || set("XDG_DATA_HOME")) && set("VARSK_DOCUMENTS"));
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
    std::string why;
    return OwnPrivateFolder(path, why) ? path : std::string();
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

std::wstring OwnFoldersRefusal(const std::wstring& who)
{
    const std::wstring problem = OwnFoldersProblem();
    return problem.empty() ? problem : who + L" cannot start: it has no folder of this account's own. " + problem;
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
