#include "platform/InstallFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex g_overrideLock;
std::string g_override;

std::string Describe(const std::string& path, const char* what) { return path + " " + what; }

// Whether `owner` may have written the install's files.
bool Trusted(uid_t owner, uid_t installOwner) { return owner == 0 || owner == installOwner; }

}  // namespace

std::string InstallFolder()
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

bool IsInstallFile(const std::string& folder, const std::string& name, uid_t account, std::string& why)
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
    struct stat top {};
    if (::lstat(folder.c_str(), &top) != 0) {
        why = folder + " cannot be looked at: " + std::strerror(errno);
        return false;
    }
    const uid_t installOwner = top.st_uid;
    // A program folder of the running person's own is their copy or build: whatever it
    // holds they wrote, and it decides nothing the install decides.
    if (installOwner != 0 && installOwner == account) {
        why = Describe(folder, "belongs to the account running the program (a copy or build of its own), not to the install");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = Describe(file, S_ISLNK(st.st_mode) ? "is a link" : "is not a plain file");
        return false;
    }
    if (!Trusted(st.st_uid, installOwner)) {
        why = file + " belongs to account " + std::to_string(st.st_uid) + ", neither root nor the install's owner";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = Describe(file, "may be written by other accounts");
        return false;
    }
    // The install folder and every folder above it: only root or the install's owner may
    // change what they hold (a folder above with the sticky bit lets no one else rename
    // what lies in it).
    std::filesystem::path at(folder);
    for (bool first = true;; first = false) {
        const std::string shown = at.string();
        struct stat level {};
        if (::lstat(shown.c_str(), &level) != 0) {
            why = shown + " cannot be looked at: " + std::strerror(errno);
            return false;
        }
        if (S_ISLNK(level.st_mode) || !S_ISDIR(level.st_mode)) {
            why = Describe(shown, "is a link or no folder");
            return false;
        }
        if (!Trusted(level.st_uid, installOwner)) {
            why = shown + " belongs to account " + std::to_string(level.st_uid) +
                  ", neither root nor the install's owner";
            return false;
        }
        const bool othersWrite = (level.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (othersWrite && (first || (level.st_mode & S_ISVTX) == 0)) {
            why = Describe(shown, "may be written by other accounts");
            return false;
        }
        if (at == at.root_path() || !at.has_parent_path())
            break;
        at = at.parent_path();
    }
    return true;
}

std::string InstallFile(const std::string& name, std::string& why)
{
    const std::string folder = InstallFolder();
    if (!IsInstallFile(folder, name, ::geteuid(), why))
        return {};
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

}  // namespace platform
