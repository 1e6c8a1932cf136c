#include "inkvale/shell/ShellText.h"

#include <cwctype>

int Wtol(std::wstring_view text) { return platform::LeadingInt(text); }

std::wstring LowerCase(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}
