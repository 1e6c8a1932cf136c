#include "media/stowkeep/CMediaInfoStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <optional>
#include <vector>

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
int FieldNumber(std::wstring_view field)
{
    const std::wstring text(field);
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::wstring ValueKey(std::size_t index)
{
    return platform::FormatW(L"%s%d", L"VALUE", static_cast<int>(index));
}

// The index of a record key ("VALUE" in any case, then decimal digits without a
// leading zero); nothing for another key.
std::optional<std::size_t> ValueIndex(std::wstring_view key)
{
    constexpr std::wstring_view kValue = L"VALUE";
    if (key.size() <= kValue.size() || key.size() > kValue.size() + 9 ||
        !platform::EqualNoCase(key.substr(0, kValue.size()), kValue))
        return std::nullopt;
    const std::wstring_view digits = key.substr(kValue.size());
    if (digits.size() > 1 && digits[0] == L'0')
        return std::nullopt;
    std::size_t index = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - L'0');
    }
    return index;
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
    std::array<std::wstring_view, kFieldCount> fields;
    std::size_t found = 0;
    const std::wstring_view text = line.substr(0, line.find(L'\0'));
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size() && found < kFieldCount; ++i) {
        if (text[i] == kFieldEnd || text[i] == kRecordEnd) {
            fields[found++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    if (found < kFieldCount && start < text.size())
        fields[found++] = text.substr(start);
    if (found < kFieldCount)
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

CMediaInfoStore::FileStamp CMediaInfoStore::StampOf(const std::wstring& file)
{
    struct stat st {};
    if (::stat(platform::ToUtf8(file).c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}

void CMediaInfoStore::Load()
{
    m_records.clear();
    m_stored = 0;
    m_unchanged = 0;
    m_rewrite = true;
    const std::wstring file = FilePath();
    // One pass over the entries: the count, and the record lines parsed as they come
    // (their texts live only there). The first entry of a key counts, as a lookup
    // finds it; record keys are "VALUE" and the index in decimal, as ValueKey writes.
    std::optional<std::wstring> countText;
    std::list<MediaRecord> parsed;
    struct Found {
        std::size_t index;
        bool parsed;
        std::list<MediaRecord>::iterator record;
    };
    std::vector<Found> at;
    std::size_t entries = 0;
    std::size_t recordKeys = 0;
    platform::ReadProfileEntries(file, kSection, [&](std::wstring_view key, std::wstring_view value) {
        ++entries;
        if (!countText && platform::EqualNoCase(key, kCountKey)) {
            countText = std::wstring(value);
            return;
        }
        const std::optional<std::size_t> index = ValueIndex(key);
        if (!index)
            return;
        ++recordKeys;
        // A line that does not parse still takes its index.
        MediaRecord& record = parsed.emplace_back();
        if (!value.empty() && ParseRecordLine(value, record)) {
            at.push_back({*index, true, std::prev(parsed.end())});
        } else {
            parsed.pop_back();
            at.push_back({*index, false, {}});
        }
    });
    m_stamp = StampOf(file);
    if (!countText || countText->empty())
        return;
    // A count larger than the keys the section holds names keys that are not there.
    const long listed = std::min<long>(std::wcstol(countText->c_str(), nullptr, 10), static_cast<long>(entries));
    // In index order; of two keys for one index the first in the file counts.
    std::stable_sort(at.begin(), at.end(), [](const Found& a, const Found& b) { return a.index < b.index; });
    for (std::size_t i = 0; i < at.size(); ++i)
        if (static_cast<long>(at[i].index) < listed && (i == 0 || at[i - 1].index != at[i].index) && at[i].parsed)
            m_records.splice(m_records.end(), parsed, at[i].record);
    // A file that holds exactly the count and one key per record, each at its place,
    // takes later changes key by key; any other is written anew at the next save.
    const std::size_t n = m_records.size();
    if (static_cast<long>(n) == listed && entries == n + 1 && recordKeys == n &&
        *countText == std::to_wstring(n)) {
        m_stored = m_unchanged = n;
        m_rewrite = false;
    }
}

bool CMediaInfoStore::Save()
{
    const std::wstring file = FilePath();
    // A list file changed or removed by someone else is written whole again.
    const bool whole = m_rewrite || !(StampOf(file) == m_stamp);
    std::vector<platform::ProfileChange> changes;
    if (whole)
        changes.push_back({kSection, std::nullopt, std::nullopt});
    changes.push_back({kSection, std::wstring(kCountKey), std::to_wstring(m_records.size())});
    const std::size_t first = whole ? 0 : m_unchanged;
    std::size_t index = 0;
    for (const MediaRecord& record : m_records) {
        if (index >= first)
            changes.push_back({kSection, ValueKey(index), RecordLine(record)});
        ++index;
    }
    for (std::size_t i = m_records.size(); !whole && i < m_stored; ++i)
        changes.push_back({kSection, ValueKey(i), std::nullopt});
    if (!platform::WriteProfileChanges(file, changes))
        return false;
    m_stored = m_unchanged = m_records.size();
    m_rewrite = false;
    m_stamp = StampOf(file);
    return true;
}

void CMediaInfoStore::Append(MediaRecord record) { m_records.push_back(std::move(record)); }

std::list<MediaRecord>::iterator CMediaInfoStore::Locate(std::wstring_view filePath, std::size_t& index)
{
    index = 0;
    for (auto it = m_records.begin(); it != m_records.end(); ++it, ++index)
        if (platform::EqualNoCase(it->filePath, filePath))
            return it;
    return m_records.end();
}

const MediaRecord* CMediaInfoStore::Find(std::wstring_view filePath)
{
    std::size_t index = 0;
    const auto it = Locate(filePath, index);
    return it == m_records.end() ? nullptr : &*it;
}

MediaRecord* CMediaInfoStore::FindToChange(std::wstring_view filePath)
{
    std::size_t index = 0;
    const auto it = Locate(filePath, index);
    if (it == m_records.end())
        return nullptr;
    m_unchanged = std::min(m_unchanged, index);
    return &*it;
}

bool CMediaInfoStore::Remove(std::wstring_view filePath)
{
    std::size_t index = 0;
    const auto it = Locate(filePath, index);
    if (it == m_records.end())
        return false;
    m_records.erase(it);
    m_unchanged = std::min(m_unchanged, index);
    return true;
}

}  // namespace stowkeep
