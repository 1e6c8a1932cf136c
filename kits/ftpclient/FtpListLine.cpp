// Reading the lines of folder listings: the Unix and the DOS form of LIST, and MLSD's facts.
#include <array>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "kits/ftpclient/FtpCommands.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace kits {
namespace {

struct Token {
    std::string_view text;
    std::size_t end;  // offset just past the token in the line
};

std::vector<Token> Tokens(std::string_view line, std::size_t maxCount)
{
    std::vector<Token> tokens;
    tokens.reserve(maxCount);
    std::size_t i = 0;
    while (i < line.size() && tokens.size() < maxCount) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            tokens.push_back({line.substr(start, i - start), i});
    }
    return tokens;
}

bool ParseNumber(std::string_view text, std::int64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool SameWord(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i])
            return false;
    return true;
}

int MonthOf(std::string_view text)
{
    static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return 0;
    for (std::size_t m = 0; m < kMonths.size(); ++m) {
        bool same = true;
        for (std::size_t k = 0; k < 3; ++k)
            same = same && std::tolower(static_cast<unsigned char>(text[k])) == kMonths[m][k];
        if (same)
            return static_cast<int>(m) + 1;
    }
    return 0;
}

bool LooksLikeMode(std::string_view text)
{
    if (text.size() < 10 || std::string_view("-dlbcpsD").find(text[0]) == std::string_view::npos)
        return false;
    for (std::size_t i = 1; i < 10; ++i)
        if (std::string_view("rwxsStTlL-").find(text[i]) == std::string_view::npos)
            return false;
    return true;
}

std::optional<std::int64_t> SecondsOf(int year, int month, int day, int hour, int minute)
{
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year} / month / day};
    if (!date.ok())
        return std::nullopt;
    return sys_days{date}.time_since_epoch().count() * 86400LL + hour * 3600LL + minute * 60LL;
}

// "Dec 13 14:02" (this year, or last year when that would lie ahead) or "Dec 13  2024".
bool ParseDate(std::string_view mon, std::string_view dayText, std::string_view timeOrYear, std::int64_t now,
               std::int64_t& seconds)
{
    const int month = MonthOf(mon);
    std::int64_t day = 0;
    if (!month || !ParseNumber(dayText, day) || day < 1 || day > 31)
        return false;
    std::optional<std::int64_t> result;
    const std::size_t colon = timeOrYear.find(':');
    if (colon == std::string_view::npos) {
        std::int64_t year = 0;
        if (timeOrYear.size() != 4 || !ParseNumber(timeOrYear, year) || year < 1970)
            return false;
        result = SecondsOf(static_cast<int>(year), month, static_cast<int>(day), 0, 0);
    } else {
        std::int64_t hour = 0, minute = 0;
        if (!ParseNumber(timeOrYear.substr(0, colon), hour) || !ParseNumber(timeOrYear.substr(colon + 1), minute) ||
            hour > 23 || minute > 59)
            return false;
        using namespace std::chrono;
        const int thisYear =
            static_cast<int>(year_month_day{floor<days>(sys_seconds{std::chrono::seconds{now}})}.year());
        const auto at = [&](int year) {
            return SecondsOf(year, month, static_cast<int>(day), static_cast<int>(hour), static_cast<int>(minute));
        };
        result = at(thisYear);
        if (!result || *result > now + 86400)
            result = at(thisYear - 1);  // also Feb 29 listed in the year after a leap year
    }
    if (!result)
        return false;
    seconds = *result;
    return true;
}

// A listed name is used as one path component (deleting a tree sends it back): no
// separator of either kind, no "." or "..", no control character.
bool TakeName(std::string_view name, FtpEntry& entry)
{
    std::wstring wideName = platform::FromUtf8(name);
    if (!platform::IsSafeName(wideName))
        return false;
    entry.name = std::move(wideName);
    return true;
}

// The DOS form that Windows servers send by default: "12-18-26  04:54AM  4000 old.bin",
// "12-18-2026  04:54PM       <DIR>          folder"; a two-digit year lies in 1970 to
// 2069. The time is read as UTC, as the Unix form's is.
bool ParseDosLine(std::string_view line, FtpEntry& entry)
{
    const std::vector<Token> tokens = Tokens(line, 3);
    if (tokens.size() < 3)
        return false;
    const std::string_view date = tokens[0].text, time = tokens[1].text, sizeOrDir = tokens[2].text;
    std::int64_t month = 0, day = 0, year = 0, hour = 0, minute = 0;
    if (date.size() < 8 || date[2] != '-' || date[5] != '-' || !ParseNumber(date.substr(0, 2), month) ||
        !ParseNumber(date.substr(3, 2), day) || !ParseNumber(date.substr(6), year) ||
        (date.size() != 8 && date.size() != 10))
        return false;
    if (date.size() == 8)
        year += year < 70 ? 2000 : 1900;
    if (time.size() != 7 || time[2] != ':' || !ParseNumber(time.substr(0, 2), hour) ||
        !ParseNumber(time.substr(3, 2), minute) || hour < 1 || hour > 12 || minute > 59)
        return false;
    const bool pm = SameWord(time.substr(5), "pm");
    if (!pm && !SameWord(time.substr(5), "am"))
        return false;
    hour = hour % 12 + (pm ? 12 : 0);
    const std::optional<std::int64_t> modified = SecondsOf(static_cast<int>(year), static_cast<int>(month),
                                                           static_cast<int>(day), static_cast<int>(hour),
                                                           static_cast<int>(minute));
    std::int64_t size = 0;
    const bool folder = sizeOrDir == "<DIR>";
    if (!modified || (!folder && !ParseNumber(sizeOrDir, size)))
        return false;
    // The name follows one space after a size (sizes are right-aligned), and a column of
    // ten spaces after "<DIR>", so that a name that starts with a blank keeps it; a line
    // laid out otherwise is not read.
    const std::size_t gap = folder ? 10 : 1;
    const std::size_t nameStart = tokens[2].end + gap;
    if (nameStart >= line.size() || line.substr(tokens[2].end, gap).find_first_not_of(' ') != std::string_view::npos ||
        !TakeName(line.substr(nameStart), entry))
        return false;
    entry.attributes.clear();
    entry.isFolder = folder;
    entry.size = folder ? 0 : size;
    entry.modified = *modified;
    return true;
}

}  // namespace

bool ParseFtpListLine(std::string_view line, std::int64_t now, FtpEntry& entry)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front())))
        return ParseDosLine(line, entry);
    // mode, links, owner, [group], size, month, day, time or year; the name follows.
    const std::vector<Token> tokens = Tokens(line, 9);
    if (tokens.size() < 8 || !LooksLikeMode(tokens[0].text))
        return false;
    for (std::size_t m = 4; m + 2 < tokens.size() && m <= 5; ++m) {
        std::int64_t size = 0, modified = 0;
        if (!ParseNumber(tokens[m - 1].text, size) ||
            !ParseDate(tokens[m].text, tokens[m + 1].text, tokens[m + 2].text, now, modified))
            continue;
        const std::size_t nameStart = tokens[m + 2].end + 1;
        if (nameStart >= line.size())
            return false;
        std::string_view name = line.substr(nameStart);
        const char kind = tokens[0].text[0];
        if (kind == 'l') {
            if (const std::size_t arrow = name.find(" -> "); arrow != std::string_view::npos)
                name = name.substr(0, arrow);
        }
        if (!TakeName(name, entry))
            return false;
        entry.attributes = platform::FromUtf8(tokens[0].text);
        entry.isFolder = kind == 'd';
        entry.size = size;
        entry.modified = modified;
        return true;
    }
    return false;
}

namespace {

// "YYYYMMDDHHMMSS" with optional fractions, read as UTC.
bool ParseFactTime(std::string_view text, std::int64_t& seconds)
{
    if (text.size() < 14)
        return false;
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ParseNumber(text.substr(0, 4), year) || !ParseNumber(text.substr(4, 2), month) ||
        !ParseNumber(text.substr(6, 2), day) || !ParseNumber(text.substr(8, 2), hour) ||
        !ParseNumber(text.substr(10, 2), minute) || !ParseNumber(text.substr(12, 2), second) || hour > 23 ||
        minute > 59 || second > 60 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const std::optional<std::int64_t> at = SecondsOf(static_cast<int>(year), static_cast<int>(month),
                                                     static_cast<int>(day), static_cast<int>(hour),
                                                     static_cast<int>(minute));
    if (!at)
        return false;
    seconds = *at + second;
    return true;
}

}  // namespace

bool ParseFtpFactsLine(std::string_view line, FtpEntry& entry)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // The facts end at the first space; the name is everything after it.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0 || line[space - 1] != ';')
        return false;
    std::string_view facts = line.substr(0, space);
    const std::string_view name = line.substr(space + 1);
    std::optional<std::string_view> type;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> folderSize;
    std::int64_t modified = 0;
    while (!facts.empty()) {
        const std::size_t semicolon = facts.find(';');
        const std::string_view fact = facts.substr(0, semicolon);
        facts.remove_prefix(semicolon == std::string_view::npos ? facts.size() : semicolon + 1);
        const std::size_t equals = fact.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return false;
        const std::string_view key = fact.substr(0, equals);
        const std::string_view value = fact.substr(equals + 1);
        std::int64_t number = 0;
        if (SameWord(key, "type")) {
            if (type)
                return false;
            type = value;
        } else if (SameWord(key, "size") || SameWord(key, "sizd")) {
            if (!ParseNumber(value, number))
                return false;
            (SameWord(key, "size") ? size : folderSize) = number;
        } else if (SameWord(key, "modify")) {
            if (!ParseFactTime(value, modified))
                modified = 0;
        }
    }
    if (!type)
        return false;
    const bool folder = SameWord(*type, "dir");
    if (!folder && !SameWord(*type, "file"))
        return false;  // cdir, pdir, links and the like
    if (!folder && !size)
        return false;
    std::wstring wideName = platform::FromUtf8(name);
    if (!platform::IsSafeName(wideName))
        return false;
    entry.name = std::move(wideName);
    entry.attributes.clear();
    entry.isFolder = folder;
    entry.size = folder ? folderSize.value_or(0) : *size;
    entry.modified = modified;
    return true;
}

namespace ftpdetail {

bool IsListingFrameLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    if (line.empty())
        return true;
    const std::vector<Token> tokens = Tokens(line, 3);
    std::int64_t count = 0;
    if (tokens.size() == 2 && SameWord(tokens[0].text, "total") && ParseNumber(tokens[1].text, count))
        return true;
    // The folder itself and its parent, in the Unix form or as facts.
    if (LooksLikeMode(tokens[0].text) && (line.ends_with(" .") || line.ends_with(" ..")))
        return true;
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos && space > 0 && line[space - 1] == ';') {
        std::string_view facts = line.substr(0, space);
        while (!facts.empty()) {
            const std::size_t semicolon = facts.find(';');
            const std::string_view fact = facts.substr(0, semicolon);
            facts.remove_prefix(semicolon == std::string_view::npos ? facts.size() : semicolon + 1);
            if (fact.size() > 5 && SameWord(fact.substr(0, 5), "type="))
                return SameWord(fact.substr(5), "cdir") || SameWord(fact.substr(5), "pdir");
        }
    }
    return false;
}

}  // namespace ftpdetail

}  // namespace kits
