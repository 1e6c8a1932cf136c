#include "glasspane/board/BoardFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "uikit/FileRoutines.h"

namespace glasspane {

namespace {

// The board's project number; the desktop board has only project 0.
constexpr int kProject = 0;
// The folders of the work folder below the local data folder, outermost first.
const wchar_t* const kBelowData[] = {L"Glasspane", L"0"};
// How many numbered names a capture of one tick tries before it gives up.
constexpr int kMostCaptureNames = 1000;

std::wstring DataFolder() { return platform::SpecialFolderW(platform::Folder::LocalAppData); }

std::wstring FolderPath()
{
    const std::wstring local = DataFolder();
    if (local.empty())
        return {};
    return platform::FormatW(L"%s/Glasspane/%d", local.c_str(), kProject);
}

// The first component below the data folder that is a symbolic link; empty when none
// is (a missing component ends the walk: nothing beyond it can redirect).
std::filesystem::path LinkOnTheWay()
{
    std::filesystem::path path(platform::ToUtf8(DataFolder()));
    for (const wchar_t* name : kBelowData) {
        path /= platform::ToUtf8(name);
        std::error_code error;
        const auto status = std::filesystem::symlink_status(path, error);
        if (error || status.type() == std::filesystem::file_type::not_found)
            return {};
        if (status.type() == std::filesystem::file_type::symlink)
            return path;
    }
    return {};
}

}  // namespace

std::wstring GetBoardTempFolder()
{
    const std::wstring path = FolderPath();
    if (path.empty())
        return {};
    // A link on the way would put the board's files, and their removal, somewhere else.
    if (const std::filesystem::path link = LinkOnTheWay(); !link.empty()) {
        platform::LogWriteln(TRUE, L"GetBoardTempFolder: %hs is a link, not used", link.c_str());
        return {};
    }
    // The captures of the person's desktop are this account's alone.
    if (!platform::CreatePrivateFolder(platform::ToUtf8(path)) || !LinkOnTheWay().empty())
        return {};
    return path;
}

bool DeleteBoardTempFolder()
{
    const std::wstring path = FolderPath();
    if (path.empty())
        return true;
    std::error_code error;
    // A link anywhere on the way is removed itself, never followed: its target is not
    // the board's.
    if (const std::filesystem::path link = LinkOnTheWay(); !link.empty())
        return std::filesystem::remove(link, error);
    const std::filesystem::path folder(platform::ToUtf8(path));
    const auto status = std::filesystem::symlink_status(folder, error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return true;
    return DeleteFolderTree(path.c_str()) != FALSE;
}

std::wstring NewDeskCaptureFile()
{
    const std::wstring folder = GetBoardTempFolder();
    if (folder.empty())
        return {};
    // The file is made here, exclusively: two captures within one tick (or a file left
    // from an earlier run) never share a name, so one never overwrites the other.
    const int tick = static_cast<int>(platform::GetTickCount());
    for (int n = 0; n < kMostCaptureNames; ++n) {
        const std::wstring file = n == 0 ? platform::FormatW(L"%s/Cap_%d.jpg", folder.c_str(), tick)
                                         : platform::FormatW(L"%s/Cap_%d_%d.jpg", folder.c_str(), tick, n);
        const int fd = ::open(platform::ToUtf8(file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return file;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace glasspane
