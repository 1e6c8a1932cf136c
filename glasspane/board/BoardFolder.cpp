#include "glasspane/board/BoardFolder.h"

#include <filesystem>

#include "platform/Format.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "uikit/FileRoutines.h"

namespace glasspane {

namespace {

// The board's project number; the desktop board has only project 0.
constexpr int kProject = 0;

std::wstring FolderPath()
{
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    if (local.empty())
        return {};
    return platform::FormatW(L"%s/Glasspane/%d", local.c_str(), kProject);
}

}  // namespace

std::wstring GetBoardTempFolder()
{
    const std::wstring path = FolderPath();
    if (path.empty() || !CreateDirectoryChain(path.c_str()))
        return {};
    return path;
}

bool DeleteBoardTempFolder()
{
    const std::wstring path = FolderPath();
    if (path.empty())
        return true;
    const std::filesystem::path folder(platform::ToUtf8(path));
    std::error_code error;
    const auto status = std::filesystem::symlink_status(folder, error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return true;
    if (status.type() == std::filesystem::file_type::symlink)
        return std::filesystem::remove(folder, error);
    return DeleteFolderTree(path.c_str()) != FALSE;
}

std::wstring NewDeskCaptureFile()
{
    const std::wstring folder = GetBoardTempFolder();
    if (folder.empty())
        return {};
    return platform::FormatW(L"%s/Cap_%d.jpg", folder.c_str(), static_cast<int>(platform::GetTickCount()));
}

}  // namespace glasspane
