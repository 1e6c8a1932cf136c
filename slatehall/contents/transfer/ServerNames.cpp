#include "slatehall/contents/transfer/ServerNames.h"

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

}  // namespace transfer
