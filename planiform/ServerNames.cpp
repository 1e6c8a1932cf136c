#include "planiform/ServerNames.h"

#include "platform/PathText.h"

bool SplitAtLastUnderscore(std::wstring_view name, std::wstring& left, std::wstring& right)
{
    const std::size_t at = name.rfind(L'_');
    if (at == std::wstring_view::npos || at == 0)
        return false;
    left.assign(name.substr(0, at));
    right.assign(name.substr(at + 1));
    return true;
}

std::wstring AppendSuffix(std::wstring_view suffix, std::wstring_view name)
{
    std::wstring joined(name);
    joined += L'_';
    joined += suffix;
    return joined;
}

bool HasInvalidNameChar(std::wstring_view name) { return name.find_first_of(L"'\\\"") != std::wstring_view::npos; }

bool IsServerName(std::wstring_view name) { return platform::IsSafeName(name) && !HasInvalidNameChar(name); }

bool IsGgbFile(std::wstring_view path)
{
    const std::wstring_view name = platform::FileNameOf(path);
    const std::size_t dot = name.rfind(L'.');
    return dot != std::wstring_view::npos && platform::EqualNoCase(name.substr(dot + 1), L"ggb");
}
