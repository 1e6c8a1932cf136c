#include "planiform/ServerNames.h"

#include "platform/PathText.h"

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
