#include "common/filetransfer/ServerFolderNames.h"


#include "platform/PathText.h"

std::wstring GetParentFolder(std::wstring_view folder)
{
    const std::size_t last = folder.rfind(L'\\');
    if (last == std::wstring_view::npos || last == 0)
        return {};
    const std::size_t parent = folder.substr(0, last).rfind(L'\\');
    if (parent == std::wstring_view::npos)
        return {};
    return std::wstring(folder.substr(0, parent + 1));
}

int SplitAtLastUnderscore(std::wstring_view name, std::wstring& first, std::wstring& second)
{
    const std::size_t at = name.rfind(L'_');
    if (at == std::wstring_view::npos || at == 0)
        return 0;
    first.assign(name.substr(0, at));
    second.assign(name.substr(at + 1));
    return 1;
}

bool SplitsBack(std::wstring_view name, std::wstring_view owner)
{
    // The board's lists split a name at its last '_', which must stand at index 2 or later.
    return !owner.empty() && owner.find(L'_') == std::wstring_view::npos && name.size() >= 2;
}

std::uint64_t ParseSequenceNumber(std::wstring_view displayName)
{
    const std::size_t dot = displayName.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return 0;
    const std::wstring_view extension = displayName.substr(dot + 1);
    if (!platform::EqualNoCase(extension, L"mp4") && !platform::EqualNoCase(extension, L"avi"))
        return 0;
    const std::size_t dash = displayName.rfind(L'-');
    if (dash == std::wstring_view::npos || dash > dot)
        return 0;
    const std::wstring_view digits = displayName.substr(dash + 1, dot - dash - 1);
    if (digits.empty())
        return 0;
    std::uint64_t number = 0;
    bool past = false;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return 0;
        const auto digit = static_cast<std::uint64_t>(c - L'0');
        if (number > (kLastSequenceNumber - digit) / 10)
            past = true;
        else
            number = number * 10 + digit;
    }
    return past ? kLastSequenceNumber : number;
}
