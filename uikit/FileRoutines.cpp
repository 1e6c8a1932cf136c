#include "uikit/FileRoutines.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

bool DeleteTree(const std::string& folder)
{
    if (rmdir(folder.c_str()) == 0)
        return true;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0)
            return false;
        if (S_ISDIR(st.st_mode)) {
            if (!DeleteTree(path))
                return false;
            continue;
        }
        if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
            chmod(path.c_str(), st.st_mode | S_IWUSR);
        if (unlink(path.c_str()) != 0)
            return false;
    }
    return rmdir(folder.c_str()) == 0;
}

}  // namespace

BOOL DeleteFolderTree(const wchar_t* folder)
{
    if (!folder || !*folder)
        return FALSE;
    const std::string path = platform::ToUtf8(folder);
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FALSE;
    return DeleteTree(path) ? TRUE : FALSE;
}

std::wstring GetMyDocumentsPath() { return platform::SpecialFolderW(platform::Folder::Documents); }
