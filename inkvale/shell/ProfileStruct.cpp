#include "inkvale/shell/ProfileStruct.h"

#include <algorithm>

#include "platform/Profile.h"

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

std::uint8_t CheckByte(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

void AppendHex(std::wstring& text, std::uint8_t b)
{
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 0x0F];
}

}  // namespace

std::wstring ProfileStructText(std::span<const std::uint8_t> bytes)
{
    std::wstring text;
    text.reserve(2 * bytes.size() + 2);
    for (std::uint8_t b : bytes)
        AppendHex(text, b);
    AppendHex(text, CheckByte(bytes));
    return text;
}

std::optional<std::vector<std::uint8_t>> ParseProfileStruct(std::wstring_view text, std::size_t size)
{
    if (text.size() != 2 * size + 2)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 1);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    const std::uint8_t check = bytes.back();
    bytes.pop_back();
    if (CheckByte(bytes) != check)
        return std::nullopt;
    return bytes;
}

BOOL WritePrivateProfileStructW(const wchar_t* section, const wchar_t* key, std::span<const std::uint8_t> bytes,
                                const wchar_t* file)
{
    return platform::WritePrivateProfileStringW(section, key, ProfileStructText(bytes).c_str(), file);
}

BOOL GetPrivateProfileStructW(const wchar_t* section, const wchar_t* key, std::span<std::uint8_t> out,
                              const wchar_t* file)
{
    if (!section || !key || !file)
        return FALSE;
    const auto bytes = ParseProfileStruct(platform::ReadProfileString(file, section, key), out.size());
    if (!bytes)
        return FALSE;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return TRUE;
}
