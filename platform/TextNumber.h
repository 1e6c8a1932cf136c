#pragma once
// The leading decimal number of a text, as _wtoi reads it: leading blanks, an optional
// sign, then decimal digits up to the first other character. A value beyond the int
// range saturates at INT_MAX or INT_MIN.
#include <algorithm>
#include <climits>
#include <cwctype>
#include <optional>
#include <string_view>

namespace platform {

// The number as it is written, or nothing when the text does not start with one. A
// value beyond the int range stays beyond it (capped just past it), so a caller with a
// range of its own never takes it for a value inside.
inline std::optional<long long> LeadingWideNumber(std::wstring_view text)
{
    constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 2;
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    if (i == text.size() || text[i] < L'0' || text[i] > L'9')
        return std::nullopt;
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = value >= kBeyond ? kBeyond : value * 10 + (text[i] - L'0');
    value = value > kBeyond ? kBeyond : value;
    return negative ? -value : value;
}

// The number, or nothing when the text does not start with one.
inline std::optional<int> LeadingNumber(std::wstring_view text)
{
    const std::optional<long long> value = LeadingWideNumber(text);
    if (!value)
        return std::nullopt;
    return static_cast<int>(std::clamp<long long>(*value, INT_MIN, INT_MAX));
}

// The number, or 0 when the text does not start with one (_wtoi's answer).
inline int LeadingInt(std::wstring_view text) { return LeadingNumber(text).value_or(0); }

}  // namespace platform
