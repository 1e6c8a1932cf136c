#pragma once
// The leading decimal number of a text, as _wtoi reads it: leading blanks, an optional
// sign, then decimal digits up to the first other character. A value beyond the int
// range saturates at INT_MAX or INT_MIN.
#include <climits>
#include <cwctype>
#include <optional>
#include <string_view>

namespace platform {

// The number, or nothing when the text does not start with one.
inline std::optional<int> LeadingNumber(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    if (i == text.size() || text[i] < L'0' || text[i] > L'9')
        return std::nullopt;
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX))
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

// The number, or 0 when the text does not start with one (_wtoi's answer).
inline int LeadingInt(std::wstring_view text) { return LeadingNumber(text).value_or(0); }

}  // namespace platform
