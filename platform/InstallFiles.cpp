#include "platform/InstallFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/AccountFolders.h"

namespace platform {
namespace {

std::mutex g_overrideLock;
std::string g_override;

std::string Describe(const std::string& path, const char* what) { return path + " " + what; }

}  // namespace

std::string TrustedInstallFolder()
{
    {
        const std::lock_guard<std::mutex> hold(g_overrideLock);
        if (!g_override.empty())
            return g_override;
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.is_absolute())
        return {};
    std::string folder = exe.parent_path().string();
    return folder.empty() ? std::string("/") : folder;
}

void SetInstallFolderForTests(const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(g_overrideLock);
    g_override = folder;
    while (g_override.size() > 1 && g_override.back() == '/')
        g_override.pop_back();
}

bool IsInstallFile(const std::string& folder, const std::string& name, std::string& why)
{
    why.clear();
    if (folder.empty() || folder.front() != '/') {
        why = "the running program's folder is not known";
        return false;
    }
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        why = "\"" + name + "\" is no plain file name";
        return false;
    }
    const std::string file = (folder == "/" ? std::string() : folder) + "/" + name;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno != ENOENT)
            why = file + " cannot be looked at: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = Describe(file, S_ISLNK(st.st_mode) ? "is a link" : "is not a plain file");
        return false;
    }
    if (!IsMachineRoot(st.st_uid)) {
        why = file + " belongs to account " + std::to_string(st.st_uid) + ", not to root" +
              (st.st_uid == 0 ? " (uid 0 of a user namespace of an account's own)" : "");
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = Describe(file, "may be written by other accounts");
        return false;
    }
    // The install folder as the kernel names the running program's: a name through a
    // link is someone's name for it.
    struct stat top {};
    char* real = ::realpath(folder.c_str(), nullptr);
    const bool asItIs = real && folder == real && ::lstat(folder.c_str(), &top) == 0 && S_ISDIR(top.st_mode);
    std::free(real);
    if (!asItIs) {
        why = Describe(folder, "is a link or no folder, or lies through a link");
        return false;
    }
    // What the install folder holds is the install's alone: no other account may add to
    // it, sticky or not.
    if ((top.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = Describe(folder, "may be written by other accounts");
        return false;
    }
    return NoOtherAccountMoves(folder, std::nullopt, why);
}

std::string InstallFile(const std::string& name, std::string& why)
{
    const std::string folder = TrustedInstallFolder();
    if (!IsInstallFile(folder, name, why))
        return {};
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

}  // namespace platform
