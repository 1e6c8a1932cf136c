#include "slatehall/engine/settings/BoardFolders.h"

#include <filesystem>

#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/FileRoutines.h"

namespace {

std::wstring BoardFolderPath()
{
    BoardSettings& settings = GetBoardSettings();
    if (settings.storageBase.empty()) {
        const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
        if (local.empty())
            return {};
        settings.storageBase = local + L"/";
    }
    return platform::ToLocalSeparators(
        platform::FormatW(L"%sSlatehall\\%d", settings.storageBase.c_str(), static_cast<int>(settings.roomId)));
}

std::wstring Created(const std::wstring& path)
{
    if (path.empty() || !CreateDirectoryChain(path.c_str()))
        return {};
    return path;
}

}  // namespace

std::wstring GetBoardFolder() { return Created(BoardFolderPath()); }

std::wstring GetNoteFolder()
{
    const std::wstring board = GetBoardFolder();
    return board.empty() ? std::wstring() : Created(platform::ToLocalSeparators(platform::FormatW(L"%s\\NoteTemp", board.c_str())));
}

std::wstring NewCaptureFilePath()
{
    const std::wstring board = GetBoardFolder();
    if (board.empty())
        return {};
    return platform::ToLocalSeparators(
        platform::FormatW(L"%s\\Cap_%d.jpg", board.c_str(), static_cast<int>(platform::GetTickCount())));
}

std::wstring GetWritingFolder()
{
    const std::wstring board = GetBoardFolder();
    return board.empty() ? std::wstring()
                         : Created(platform::ToLocalSeparators(platform::FormatW(L"%s\\WritingTemp", board.c_str())));
}

bool DeleteBoardFolder()
{
    const std::wstring path = BoardFolderPath();
    if (path.empty())
        return true;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(path), error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return true;
    // A link in place of the folder is removed itself, never what it points to.
    if (status.type() == std::filesystem::file_type::symlink)
        return std::filesystem::remove(std::filesystem::path(path), error);
    return DeleteFolderTree(path.c_str()) != FALSE;
}
