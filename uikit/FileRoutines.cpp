#include "uikit/FileRoutines.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr int kMaxAttempts = 10;

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

BOOL CreateDirectoryChain(const wchar_t* path)
{
    if (!path || !*path)
        return FALSE;
    const std::wstring_view wide(path);
    if (wide.size() >= MAX_PATH)
        return FALSE;
    const std::string full = platform::ToUtf8(wide);
    std::string current = full;
    std::vector<std::size_t> cuts;  // lengths of the longer paths still to make
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (mkdir(current.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(current))) {
            if (cuts.empty())
                return TRUE;
            current = full.substr(0, cuts.back());
            cuts.pop_back();
            continue;
        }
        if (errno != ENOENT)
            return FALSE;
        const std::size_t slash = current.find_last_of('/', current.size() - 2);
        if (slash == std::string::npos)
            return FALSE;
        cuts.push_back(current.size());
        current.resize(slash == 0 ? 1 : slash);
    }
    return FALSE;
}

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
