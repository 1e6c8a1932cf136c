#include "freshet/ListedFiles.h"

#include <sys/stat.h>

#include "freshet/Param.h"
#include "freshet/SafeTarget.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace {

bool EndsWithSeparator(const std::wstring& name)
{
    return !name.empty() && (name.back() == L'/' || name.back() == L'\\');
}

}  // namespace

std::string ListedPlace(const std::wstring& ipath, const std::wstring& name)
{
    const std::string whole = freshet::LocalRelative(platform::ToUtf8(ipath + L"/" + name));
    std::string place;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        if (end > start)
            place += (place.empty() ? "" : "/") + whole.substr(start, end - start);
        start = end + 1;
    }
    return place;
}

ListedState FindListed(const std::vector<ArchiveEntry>& entries, const std::string& name, const ArchiveEntry** found)
{
    if (name.empty() || !platform::IsContainedPath(std::string_view(name)))
        return ListedState::Unusable;
    if (name.back() == '/')
        return ListedState::Folder;
    const std::string below = name + "/";
    const ArchiveEntry* file = nullptr;
    int files = 0;
    bool folder = false;
    for (const ArchiveEntry& entry : entries) {
        if (entry.name.compare(0, below.size(), below) == 0 || (entry.folder && entry.name == name)) {
            folder = true;
        } else if (!entry.folder && entry.name == name) {
            file = &entry;
            ++files;
        }
    }
    if (folder)
        return ListedState::Folder;
    if (files == 0)
        return ListedState::Missing;
    if (files > 1)
        return ListedState::Twice;
    if (found)
        *found = file;
    return ListedState::File;
}

ListedState UnpackedState(const std::string& folder, const std::string& name)
{
    if (freshet::LeadsThroughLink(folder, name))
        return ListedState::Unusable;
    struct stat info {};
    if (::lstat((folder + "/" + name).c_str(), &info) != 0)
        return ListedState::Missing;
    if (S_ISDIR(info.st_mode))
        return ListedState::Folder;
    return S_ISREG(info.st_mode) ? ListedState::File : ListedState::Missing;
}

std::wstring DescribeListed(ListedState state, const std::wstring& name, const std::wstring& list)
{
    const wchar_t* n = name.c_str();
    const wchar_t* l = list.c_str();
    if (list.empty()) {
        switch (state) {
        case ListedState::Missing: return platform::FormatW(L"the archive lacks the list %s", n);
        case ListedState::Folder: return platform::FormatW(L"the archive holds the list %s as a folder", n);
        case ListedState::Twice: return platform::FormatW(L"the archive holds the list %s twice", n);
        case ListedState::Unusable: return platform::FormatW(L"the list name %s is not usable", n);
        case ListedState::File: break;
        }
        return {};
    }
    switch (state) {
    case ListedState::Missing: return platform::FormatW(L"the archive lacks the listed file %s of %s", n, l);
    case ListedState::Folder: return platform::FormatW(L"the entry %s of %s names a folder, not a file", n, l);
    case ListedState::Twice: return platform::FormatW(L"the archive holds the listed file %s of %s twice", n, l);
    case ListedState::Unusable:
        return platform::FormatW(L"the entry %s of %s has a name or ipath that is not usable", n, l);
    case ListedState::File: break;
    }
    return {};
}

std::optional<std::wstring> CListedFiles::Refusal(const FileListEntry& entry, const std::wstring& list) const
{
    const bool usable = entry.name.size() < kListNameCapacity && entry.ipath.size() < kListPathCapacity &&
                        platform::IsContainedPath(std::wstring_view(entry.name)) &&
                        (entry.ipath.empty() || platform::IsContainedPath(std::wstring_view(entry.ipath)));
    if (!usable)
        return DescribeListed(ListedState::Unusable, entry.name, list);
    if (EndsWithSeparator(entry.name))
        return DescribeListed(ListedState::Folder, entry.name, list);
    if (entry.type == 1)
        return std::nullopt;
    const std::string name = freshet::LocalRelative(platform::ToUtf8(entry.name));
    const std::string place = ListedPlace(entry.ipath, entry.name);
    for (const ListedFile& known : m_files) {
        if (known.entry.type != 1 && known.place == place && known.name != name)
            return platform::FormatW(L"the entries %s of %s and %s of %s lead to the same place %hs",
                                     known.entry.name.c_str(), known.list.c_str(), entry.name.c_str(), list.c_str(),
                                     place.c_str());
    }
    return std::nullopt;
}

void CListedFiles::Add(const FileListEntry& entry, const std::wstring& list)
{
    ListedFile file;
    file.entry = entry;
    file.list = list;
    file.name = freshet::LocalRelative(platform::ToUtf8(entry.name));
    if (entry.type != 1)
        file.place = ListedPlace(entry.ipath, entry.name);
    for (const ListedFile& known : m_files) {
        if (known.name == file.name && (known.entry.type == 1) == (entry.type == 1) && known.place == file.place)
            return;
    }
    m_files.push_back(std::move(file));
}

std::optional<std::wstring> CListedFiles::CheckArchive(const std::vector<ArchiveEntry>& entries)
{
    for (ListedFile& file : m_files) {
        const ArchiveEntry* found = nullptr;
        const ListedState state = FindListed(entries, file.name, &found);
        if (state != ListedState::File)
            return DescribeListed(state, file.entry.name, file.list);
        file.size = found->size;
    }
    return std::nullopt;
}

std::optional<std::wstring> CListedFiles::ListRefusal(const std::string& listName) const
{
    const std::string folder = platform::ToUtf8(CParam::kConfigFolder);
    const std::string place = folder + "/" + listName;
    for (const ListedFile& file : m_files) {
        if (file.entry.type != 1 && file.name == listName && file.place == place)
            return std::nullopt;
    }
    return platform::FormatW(L"no list names the list %hs as a file for the folder %hs", listName.c_str(),
                             folder.c_str());
}
