#include "slatehall/contents/transfer/ServerNames.h"

#include <ctime>

#include "platform/PathText.h"

namespace transfer {

bool SplitServerName(std::wstring_view serverName, std::wstring& display, std::wstring& owner)
{
    const std::size_t at = serverName.rfind(L'_');
    if (at == std::wstring_view::npos || at < 2)
        return false;
    display.assign(serverName.substr(0, at));
    owner.assign(serverName.substr(at + 1));
    return true;
}

std::wstring AppendSuffix(std::wstring_view name, std::wstring_view owner)
{
    std::wstring out(name);
    out += L'_';
    out += owner;
    return out;
}

bool HasInvalidNameChar(std::wstring_view name)
{
    return name.find_first_of(L"'\\\"") != std::wstring_view::npos;
}

bool IsSafeServerName(std::wstring_view name) { return platform::IsSafeName(name); }

std::wstring ExtensionOf(std::wstring_view path)
{
    const std::wstring_view file = platform::FileNameOf(path);
    const std::size_t dot = file.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(file.substr(dot + 1));
}

std::wstring TitleOf(std::wstring_view path)
{
    const std::wstring_view file = platform::FileNameOf(path);
    const std::size_t dot = file.rfind(L'.');
    return std::wstring(dot == std::wstring_view::npos ? file : file.substr(0, dot));
}

std::wstring FolderOf(std::wstring_view path)
{
    const std::size_t at = path.find_last_of(L"/\\");
    return at == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, at + 1));
}

bool IsVideoExtension(std::wstring_view extension)
{
    return platform::EqualNoCase(extension, L"mp4") || platform::EqualNoCase(extension, L"avi") ||
           platform::EqualNoCase(extension, L"wmv");
}

std::wstring FormatFileTime(unsigned long long fileTime)
{
    // 100-nanosecond ticks between 1601-01-01 and 1970-01-01.
    constexpr unsigned long long kUnixEpoch = 116444736000000000ULL;
    constexpr long long kYear1900 = -2208988800LL;  // seconds of 1900-01-01 UTC
    long long seconds = static_cast<long long>(fileTime / 10000000ULL) -
                        static_cast<long long>(kUnixEpoch / 10000000ULL);
    if (seconds < kYear1900)
        seconds = 0;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    if (local.tm_year < 0) {  // local time before 1900
        const std::time_t zero = 0;
        if (!localtime_r(&zero, &local))
            return {};
    }
    wchar_t text[64];
    if (std::wcsftime(text, 64, L"%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

}  // namespace transfer
