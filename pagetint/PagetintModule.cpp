#include "pagetint/PagetintModule.h"

#include <sys/stat.h>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "uikit/FileRoutines.h"

std::wstring GetSpecialFolder(platform::Folder which)
{
    const std::string path = platform::SpecialFolder(which);
    if (path.empty() || path.front() != '/')
        return {};
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return {};
    return platform::FromUtf8(path);
}

std::wstring ImageTempFolderPath()
{
    const std::wstring localData = GetSpecialFolder(platform::Folder::LocalAppData);
    if (localData.empty())
        return {};
    return platform::FormatW(L"%s/Inkvale/ImageTemp", localData.c_str());
}

std::wstring GetImageTempFolder()
{
    // The pictures being edited are of the person's board: this account's alone.
    std::wstring folder = ImageTempFolderPath();
    if (!folder.empty() && !platform::CreatePrivateFolder(platform::ToUtf8(folder)))
        return {};
    return folder;
}

CImageEditHistory& ImageHistory()
{
    static CImageEditHistory history(GetImageTempFolder);
    return history;
}
