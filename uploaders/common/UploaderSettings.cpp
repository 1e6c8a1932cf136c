#include "uploaders/common/UploaderSettings.h"


#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextNumber.h"

namespace {

constexpr DWORD kProfileBufferChars = 500;
constexpr std::size_t kSwitchNameChars = 5;
constexpr wchar_t kBlanks[] = L" \t\r\n\v\f";
constexpr wchar_t kProductSection[] = L"PRODUCT";

std::wstring CutTo(std::wstring text, std::size_t width)
{
    if (width > 0 && text.size() > width - 1)
        text.resize(width - 1);
    return text;
}

}  // namespace

int TextToNumber(std::wstring_view text) { return platform::LeadingInt(text); }

std::wstring ProductConfigFile() { return platform::SpecialFolderW(platform::Folder::Program) + L"/config/client.yol"; }

std::wstring ReadProductString(const std::wstring& file, const wchar_t* key, std::size_t width,
                               const std::wstring& fallback)
{
    wchar_t buffer[kProfileBufferChars] = {};
    platform::GetPrivateProfileStringW(kProductSection, key, fallback.c_str(), buffer, kProfileBufferChars,
                                       file.c_str());
    return CutTo(buffer, width);
}

int ReadProductInt(const std::wstring& file, const wchar_t* key, int fallback)
{
    return static_cast<int>(platform::GetPrivateProfileIntW(kProductSection, key, fallback, file.c_str()));
}

bool IsSwitch(std::wstring_view argument, std::wstring_view name)
{
    return argument.size() >= kSwitchNameChars && name.size() == kSwitchNameChars &&
           platform::EqualNoCase(argument.substr(0, kSwitchNameChars), name);
}

std::wstring TrimBlanks(std::wstring_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return std::wstring(text.substr(first, last - first + 1));
}

std::wstring SwitchText(std::wstring_view argument, std::size_t width)
{
    if (argument.size() <= kSwitchNameChars)
        return {};
    return CutTo(TrimBlanks(argument.substr(kSwitchNameChars)), width);
}

int SwitchNumber(std::wstring_view argument)
{
    return argument.size() <= kSwitchNameChars ? 0 : TextToNumber(argument.substr(kSwitchNameChars));
}
