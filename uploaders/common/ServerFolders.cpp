#include "uploaders/common/ServerFolders.h"

#include "platform/PathText.h"

bool IsSafeServerFolder(std::wstring_view folder)
{
    while (!folder.empty() && (folder.front() == L'\\' || folder.front() == L'/'))
        folder.remove_prefix(1);
    return folder.empty() || platform::IsContainedPath(folder);
}
