#include "markscan/BoardFiles.h"

#include <filesystem>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace markscan {

std::wstring GetBoardFilesFolder()
{
    const std::wstring base = platform::SpecialFolderW(platform::Folder::LocalAppData);
    if (base.empty())
        return {};
    const std::wstring folder = base + L"/MARKSCAN/BoardFiles";
    return platform::CreateFolderChain(platform::ToUtf8(folder)) ? folder : std::wstring();
}

std::optional<std::wstring> LocalFileName(std::wstring_view serverPath)
{
    const std::wstring_view name = platform::FileNameOf(serverPath);
    if (!platform::IsSafeName(name))
        return std::nullopt;
    return std::wstring(name);
}

std::wstring PrivateTemporaryFile(const std::wstring& folder)
{
    std::string pattern = platform::ToUtf8(folder) + "/.download-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    close(fd);
    return platform::FromUtf8(pattern);
}

std::filesystem::path FsPath(std::wstring_view path) { return std::filesystem::path(platform::ToUtf8(path)); }

std::wstring FileExtension(std::wstring_view fileName)
{
    const std::size_t dot = fileName.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(fileName.substr(dot + 1));
}

}  // namespace markscan
