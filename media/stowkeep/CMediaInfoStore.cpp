#include "media/stowkeep/CMediaInfoStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

#include "common/NextField.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace stowkeep {
namespace {

constexpr wchar_t kSection[] = L"INFO";
constexpr wchar_t kCountKey[] = L"COUNT";
constexpr wchar_t kFieldEnd = 0x0001;
constexpr wchar_t kRecordEnd = 0x0002;
constexpr std::size_t kFieldCount = 10;
constexpr std::size_t kTimeFormatChars = 127;

std::wstring Cut(std::wstring_view text, std::size_t widthWithTerminator)
{
    return std::wstring(text.substr(0, widthWithTerminator - 1));
}

std::wstring FieldText(const std::wstring& text)
{
    std::wstring out = text;
    std::replace_if(out.begin(), out.end(),
                    [](wchar_t c) { return c == kFieldEnd || c == kRecordEnd || c == L'\r' || c == L'\n'; }, L' ');
    return out;
}

// The decimal number at the start of a field, as _wtol reads it.
int FieldNumber(const std::wstring& text)
{
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::wstring ValueKey(std::size_t index)
{
    return platform::FormatW(L"%s%d", L"VALUE", static_cast<int>(index));
}

}  // namespace

std::wstring RecordLine(const MediaRecord& r)
{
    return platform::FormatW(L"%s%c%s%c%s%c%s%c%s%c%s%c%s%c%d%c%d%c%d%c", FieldText(r.userId).c_str(), kFieldEnd,
                             FieldText(r.filePath).c_str(), kFieldEnd, FieldText(r.title).c_str(), kFieldEnd,
                             FieldText(r.snapshotPath).c_str(), kFieldEnd, FieldText(r.timeText).c_str(), kFieldEnd,
                             FieldText(r.timeText2).c_str(), kFieldEnd, FieldText(r.serverName).c_str(), kFieldEnd,
                             r.serverPort, kFieldEnd, r.mp4Resolution, kFieldEnd, r.reserved, kRecordEnd);
}

bool ParseRecordLine(std::wstring_view line, MediaRecord& record)
{
    // Every field is ended by a separator; a separator at the very end starts no field.
    std::vector<std::wstring> fields;
    std::wstring_view rest = line.substr(0, line.find(L'\0'));
    bool atEnd = false;
    while (!rest.empty() && fields.size() < kFieldCount)
        if (const auto field = NextFieldView(rest, std::wstring_view(L"\x01\x02", 2), atEnd))
            fields.emplace_back(*field);
    if (fields.size() < kFieldCount)
        return false;
    record = MediaRecord{Cut(fields[0], kUserIdChars), Cut(fields[1], kPathChars),     Cut(fields[2], kTitleChars),
                         Cut(fields[3], kPathChars),   Cut(fields[4], kTimeChars),     Cut(fields[5], kTimeChars),
                         Cut(fields[6], kServerNameChars), FieldNumber(fields[7]), FieldNumber(fields[8]),
                         FieldNumber(fields[9])};
    return true;
}

std::wstring TimeText()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Now());
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    std::wostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        out.imbue(std::locale::classic());
    }
    out << std::put_time(&local, L"%Y-%m-%d %p %H:%M:%S");
    if (!out)
        return {};
    return out.str().substr(0, kTimeFormatChars);
}

void CMediaInfoStore::SetFolderName(const std::wstring& name)
{
    m_folderName = platform::IsSafeName(name) ? name : L"VELQUOR NOTE";
}

std::wstring CMediaInfoStore::FilePath() const
{
    const std::wstring folder = platform::SpecialFolderW(platform::Folder::LocalAppData) + L"/" + m_folderName;
    ::mkdir(platform::ToUtf8(folder).c_str(), 0700);
    return folder + L"/media_fileinfo.ini";
}

void CMediaInfoStore::Load()
{
    m_records.clear();
    const std::wstring file = FilePath();
    const std::wstring countText = platform::ReadProfileString(file, kSection, kCountKey);
    if (countText.empty())
        return;
    // A count larger than the keys the section holds names keys that are not there.
    const long keys = static_cast<long>(platform::ReadProfileKeys(file, kSection).size());
    const long count = std::min<long>(std::wcstol(countText.c_str(), nullptr, 10), keys);
    for (long i = 0; i < count; ++i) {
        const std::wstring line = platform::ReadProfileString(file, kSection, ValueKey(static_cast<std::size_t>(i)));
        MediaRecord record;
        if (!line.empty() && ParseRecordLine(line, record))
            m_records.push_back(std::move(record));
    }
}

bool CMediaInfoStore::Save() const
{
    const std::wstring file = FilePath();
    const std::wstring next = file + L".new";
    const std::string nextPath = platform::ToUtf8(next);
    std::remove(nextPath.c_str());
    bool written = platform::WritePrivateProfileStringW(
        kSection, kCountKey, std::to_wstring(m_records.size()).c_str(), next.c_str());
    std::size_t index = 0;
    for (auto it = m_records.begin(); written && it != m_records.end(); ++it, ++index)
        written = platform::WritePrivateProfileStringW(kSection, ValueKey(index).c_str(), RecordLine(*it).c_str(),
                                                       next.c_str());
    if (!written || std::rename(nextPath.c_str(), platform::ToUtf8(file).c_str()) != 0) {
        std::remove(nextPath.c_str());
        return false;
    }
    return true;
}

std::list<MediaRecord>::iterator CMediaInfoStore::Locate(std::wstring_view filePath)
{
    return std::find_if(m_records.begin(), m_records.end(),
                        [&](const MediaRecord& r) { return platform::EqualNoCase(r.filePath, filePath); });
}

MediaRecord* CMediaInfoStore::Find(std::wstring_view filePath)
{
    const auto it = Locate(filePath);
    return it == m_records.end() ? nullptr : &*it;
}

bool CMediaInfoStore::Remove(std::wstring_view filePath)
{
    const auto it = Locate(filePath);
    if (it == m_records.end())
        return false;
    m_records.erase(it);
    return true;
}

}  // namespace stowkeep
