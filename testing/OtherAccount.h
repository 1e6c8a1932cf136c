#pragma once
// Whether another system account of this computer can read a file: a forked child drops
// to the account "nobody" (65534) and tries to open it. Only a process run as root can
// become another account; any other gets nullopt and the caller skips the check.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

inline std::optional<bool> OtherAccountReads(const std::filesystem::path& file)
{
    if (::geteuid() != 0)
        return std::nullopt;
    constexpr uid_t kNobody = 65534;
    const std::string path = file.string();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe in a child of a threaded process.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(2);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::_exit(fd >= 0 ? 1 : 0);
    }
    if (child < 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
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
    if (::geteuid() != 0)
        return std::nullopt;
    constexpr uid_t kNobody = 65534;
    const std::string path = folder.string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(2);
        ::_exit(::mkdir(path.c_str(), 0700) == 0 ? 1 : 0);
    }
    if (child < 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}
