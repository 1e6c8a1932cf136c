#pragma once
// Whether another system account of this computer can read a file: a forked child drops
// to the account "nobody" (65534) and tries to open it. Only a process run as root can
// become another account; any other gets nullopt and the caller skips the check.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// The account the checks below act as.
constexpr uid_t kOtherAccount = 65534;

// Makes this process `account` for good (groups, group and user): false where it could
// not. Only calls that are safe in a child of a threaded process, so that a forked child
// or a child process's modifier may call it.
inline bool BecomeAccount(uid_t account)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(account, account, account) == 0 &&
           ::setresuid(account, account, account) == 0;
}

// Makes this process `account` (as BecomeAccount does) and then uid 0 of a user namespace
// of that account's own, with a mount namespace of its own, as `unshare -Urm` run by the
// account makes it: false where it could not. For a forked child.
inline bool BecomeAccountInOwnUserNamespace(uid_t account)
{
    if (!BecomeAccount(account))
        return false;
    // A process that changed its account may not write its own uid_map until it says so.
    ::prctl(PR_SET_DUMPABLE, 1);
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    const std::string map = "0 " + std::to_string(account) + " 1\n";
    const int fd = ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
    const bool mapped = fd >= 0 && ::write(fd, map.data(), map.size()) == static_cast<ssize_t>(map.size());
    if (fd >= 0)
        ::close(fd);
    return mapped && ::geteuid() == 0;
}

// What `act` answers when a forked child that became the account "nobody" runs it;
// nullopt where this process cannot become another account (it is not root). `act`
// makes only calls that are safe in a child of a threaded process.
template <class Act>
std::optional<bool> AsOtherAccount(const Act& act)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(!BecomeAccount(kOtherAccount) ? 2 : act() ? 1 : 0);
    if (child < 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

// Whether `account` may run the program `program`: every folder above it lets the account
// through. A checkout in a folder closed to others (mktemp -d makes it 0700) does not, and
// a test that starts the program as another account cannot run there. False where this
// process cannot become another account (it is not root).
inline bool AccountMayRun(uid_t account, const std::filesystem::path& program)
{
    if (::geteuid() != 0)
        return false;
    const std::string path = program.string();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(BecomeAccount(account) && ::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::optional<bool> OtherAccountReads(const std::filesystem::path& file)
{
    const std::string path = file.string();
    return AsOtherAccount([&] { return ::open(path.c_str(), O_RDONLY) >= 0; });
}

// Opens `folder` and every folder above it up to and with `top` to every account (0755),
// as a home is on a computer whose homes any account may enter; what lies below `folder`
// keeps its modes. A test folder is 0700, which would hide every file from another account
// whatever the program under test does.
inline void OpenToOtherAccounts(const std::filesystem::path& top, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (fs::path at = folder;; at = at.parent_path()) {
        fs::permissions(at, open);
        if (at == top || at == at.parent_path())
            break;
    }
}

// Whether another system account ("nobody") can make the folder `folder`, 0700: a forked
// child drops to that account and tries. nullopt where this process cannot become another
// account (it is not root).
inline std::optional<bool> OtherAccountMakesFolder(const std::filesystem::path& folder)
{
    const std::string path = folder.string();
    return AsOtherAccount([&] { return ::mkdir(path.c_str(), 0700) == 0; });
}

// The runtime folder /tmp/varsk-<person> of a person's account, which the account
// "nobody" makes first (Take), as another account of a shared computer may; removed at
// the end. `person` is an account number no one uses, drawn from this process's number.
struct RuntimeFolderTakenByAnotherAccount {
    const uid_t person = 40000 + static_cast<uid_t>(::getpid() % 20000);
    const std::filesystem::path path = "/tmp/varsk-" + std::to_string(person);
    ~RuntimeFolderTakenByAnotherAccount()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    // Made (again) as the other account's: false where it could not be.
    bool Take() const
    {
        std::error_code error;
        std::filesystem::create_directory(path, error);
        return !error && ::chown(path.c_str(), kOtherAccount, kOtherAccount) == 0;
    }
};

// /tmp/.local made by another account (root only), where a program without HOME would
// once have put its data folder and locks: made when it is not there and removed at the
// end; one that is there already is left as it is. Empty() says whether anything was
// made in it meanwhile.
struct TmpLocalOfAnotherAccount {
    const std::filesystem::path path = "/tmp/.local";
    bool made = false;
    TmpLocalOfAnotherAccount()
    {
        if (::geteuid() == 0 && ::mkdir(path.c_str(), 0777) == 0) {
            made = ::chown(path.c_str(), kOtherAccount, kOtherAccount) == 0 && ::chmod(path.c_str(), 0777) == 0;
            if (!made)
                ::rmdir(path.c_str());
        }
    }
    ~TmpLocalOfAnotherAccount()
    {
        std::error_code error;
        if (made)
            std::filesystem::remove_all(path, error);
    }
    TmpLocalOfAnotherAccount(const TmpLocalOfAnotherAccount&) = delete;
    TmpLocalOfAnotherAccount& operator=(const TmpLocalOfAnotherAccount&) = delete;
    bool Empty() const
    {
        std::error_code error;
        return !made || (std::filesystem::is_empty(path, error) && !error);
    }
};
