#include "uploaders/common/FileNames.h"

#include "platform/PathText.h"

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
