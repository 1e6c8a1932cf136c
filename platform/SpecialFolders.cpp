#include "platform/SpecialFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/AccountFolders.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Home()
{
    std::string home = Env("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

std::string StripSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ExecutableFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool WritableFolder(const std::string& path)
{
    return CreateFolderChain(path) && access(path.c_str(), W_OK) == 0;
}

std::mutex g_machineLock;
std::string g_machineOverride;

// The machine's folder of data shared by every account.
std::string MachineSharedFolder()
{
    const std::lock_guard<std::mutex> hold(g_machineLock);
    return g_machineOverride.empty() ? std::string("/var/lib/varsk") : g_machineOverride;
}

// Whether the install's settings may be read from `path`: a folder that root holds and no
// other account can move (nor what lies in it), and this account may read and enter.
bool SettingsFolder(const std::string& path)
{
    std::string why;
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), R_OK | X_OK) == 0 &&
           NoOtherAccountMoves(path, std::nullopt, why);
}

}  // namespace

std::string SpecialFolder(Folder which)
{
    switch (which) {
    case Folder::LocalAppData: {
        if (auto v = Env("VARSK_LOCAL_APPDATA"); !v.empty()) return StripSlash(v);
        if (auto v = Env("XDG_DATA_HOME"); !v.empty()) return StripSlash(v);
        return Home() + "/.local/share";
    }
    case Folder::Documents: {
        if (auto v = Env("VARSK_DOCUMENTS"); !v.empty()) return StripSlash(v);
        return Home() + "/Documents";
    }
    case Folder::CommonAppData: {
        if (auto v = Env("VARSK_COMMON_APPDATA"); !v.empty()) return StripSlash(v);
        if (const std::string machine = MachineSharedFolder(); WritableFolder(machine)) return machine;
        return SpecialFolder(Folder::LocalAppData);
    }
    case Folder::CommonSettings: {
        if (auto v = Env("VARSK_COMMON_APPDATA"); !v.empty()) return StripSlash(v);
        if (const std::string machine = MachineSharedFolder(); SettingsFolder(machine)) return machine;
        return SpecialFolder(Folder::LocalAppData);
    }
    case Folder::Program:
        return MovableProgramFolder();
    case Folder::Temp: {
        if (auto v = Env("VARSK_TEMP"); !v.empty()) return StripSlash(v);
        if (auto v = Env("TMPDIR"); !v.empty()) return StripSlash(v);
        return "/tmp";
    }
    case Folder::ProgramFiles: {
        if (auto v = Env("VARSK_PROGRAM_FILES"); !v.empty()) return StripSlash(v);
        return "/opt";
    }
    }
    return {};
}

std::wstring SpecialFolderW(Folder which) { return FromUtf8(SpecialFolder(which)); }

void SetMachineSharedFolderForTests(const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(g_machineLock);
    g_machineOverride = StripSlash(folder);
}

std::string MovableProgramFolder()
{
    if (auto v = Env("VARSK_PROGRAM_DIR"); !v.empty()) return StripSlash(v);
    return ExecutableFolder();
}

}  // namespace platform
