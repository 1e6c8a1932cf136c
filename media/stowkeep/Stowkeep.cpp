#include "media/stowkeep/Stowkeep.h"


#include <filesystem>
#include <string>
#include <string_view>

#include "media/stowkeep/CMediaInfoStore.h"
#include "platform/TextCodec.h"

using stowkeep::CMediaInfoStore;
using stowkeep::MediaRecord;

namespace {

struct ModuleState {
    CMediaInfoStore store;
    std::wstring serverName;
    int serverPort = 0;
    // The time text of the last add or on-disk lookup.
    std::wstring lastTime;
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

std::wstring Text(const wchar_t* text)
{
    return text ? text : L"";
}

// `text` into a UTF-16 field of `width` code units, cut (never inside a surrogate
// pair) and terminated.
template <std::size_t Width>
void CopyField(char16_t (&field)[Width], const std::wstring& text)
{
    std::u16string utf16 = platform::ToUtf16(text);
    if (utf16.size() >= Width) {
        utf16.resize(Width - 1);
        if (!utf16.empty() && utf16.back() >= 0xD800 && utf16.back() <= 0xDBFF)
            utf16.pop_back();
    }
    std::copy(utf16.begin(), utf16.end(), field);
    field[utf16.size()] = u'\0';
}

// '*' matches any text, '?' any one character (the file lookup's wildcards).
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// True when an entry on disk matches `path`; wildcards only in its last part.
bool FileMatches(const std::wstring& path)
{
    const std::filesystem::path p(platform::ToUtf8(path));
    const std::string name = p.filename().string();
    std::error_code ec;
    if (name.find_first_of("*?") == std::string::npos)
        return !name.empty() && std::filesystem::exists(p, ec);
    const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (WildcardMatch(name, entry.path().filename().string()))
            return true;
    return false;
}

}  // namespace

void Stowkeep_Init(const wchar_t* folderName, const wchar_t* serverName, int serverPort)
{
    State().store.SetFolderName(Text(folderName));
    State().serverName = Text(serverName);
    State().serverPort = serverPort;
    State().store.Load();
}

void Stowkeep_Release() {}

int Stowkeep_GetCount()
{
    return static_cast<int>(State().store.Records().size());
}

int Stowkeep_GetInfo(const wchar_t* filePath, _MEDIAINFO_& info)
{
    const MediaRecord* r = State().store.Find(Text(filePath));
    if (!r)
        return 0;
    CopyField(info.userId, r->userId);
    CopyField(info.filePath, r->filePath);
    CopyField(info.title, r->title);
    CopyField(info.snapshotPath, r->snapshotPath);
    CopyField(info.timeText, r->timeText);
    CopyField(info.timeText2, r->timeText2);
    CopyField(info.serverName, r->serverName);
    info.serverPort = r->serverPort;
    info.mp4Resolution = r->mp4Resolution;
    info.reserved = r->reserved;
    return 1;
}

int Stowkeep_GetInfoEx(const wchar_t* filePath, _MEDIAINFO_&)
{
    if (!FileMatches(Text(filePath)))
        return 0;
    State().lastTime = stowkeep::TimeText();
    return 1;
}

int Stowkeep_AddInfo(const wchar_t* userId, const wchar_t* filePath, int mp4Resolution)
{
    const std::wstring path = Text(filePath);
    CMediaInfoStore& store = State().store;
    store.Remove(path);
    // The path is the record's key: one that does not fit its field whole is refused.
    if (path.size() >= stowkeep::kPathChars || !FileMatches(path))
        return 0;
    State().lastTime = stowkeep::TimeText();
    const std::wstring time = State().lastTime.substr(0, stowkeep::kTimeChars - 1);
    store.Append(MediaRecord{Text(userId).substr(0, stowkeep::kUserIdChars - 1), path, L"", L"", time, time,
                             State().serverName.substr(0, stowkeep::kServerNameChars - 1), State().serverPort,
                             mp4Resolution, 0});
    return store.Save() ? 1 : 0;
}

int Stowkeep_DeleteInfo(const wchar_t* filePath)
{
    State().store.Remove(Text(filePath));
    return State().store.Save() ? 1 : 0;
}

int Stowkeep_UpdateTitle(const wchar_t* filePath, const wchar_t* title)
{
    MediaRecord* r = State().store.FindToChange(Text(filePath));
    if (!r)
        return 0;
    r->title = Text(title).substr(0, stowkeep::kTitleChars - 1);
    return 1;
}

int Stowkeep_UpdateSnapshort(const wchar_t* filePath, const wchar_t* snapshotPath)
{
    MediaRecord* r = State().store.FindToChange(Text(filePath));
    if (!r)
        return 0;
    r->snapshotPath = Text(snapshotPath).substr(0, stowkeep::kPathChars - 1);
    return 1;
}

int Stowkeep_UpdateMP4Resolution(const wchar_t* filePath, int mp4Resolution)
{
    MediaRecord* r = State().store.FindToChange(Text(filePath));
    if (!r)
        return 0;
    r->mp4Resolution = mp4Resolution;
    return 1;
}
