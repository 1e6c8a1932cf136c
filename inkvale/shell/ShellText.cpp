#include "inkvale/shell/ShellText.h"

#include <cstdint>
#include <cstdio>
#include <cwctype>

int Wtol(std::wstring_view text) { return platform::LeadingInt(text); }

std::wstring LowerCase(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

std::wstring EscapeControls(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (c == L'\n')
            out += L"\\n";
        else if (c == L'\r')
            out += L"\\r";
        else if (c == L'\t')
            out += L"\\t";
        else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            wchar_t buffer[8];
            std::swprintf(buffer, 8, L"\\x%02x", static_cast<unsigned>(code));
            out += buffer;
        } else if (code == 0x2028 || code == 0x2029) {
            wchar_t buffer[8];
            std::swprintf(buffer, 8, L"\\u%04x", static_cast<unsigned>(code));
            out += buffer;
        } else
            out += c;
    }
    return out;
}
