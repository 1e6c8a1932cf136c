#pragma once
// A text field of a fixed width, as the settings record and the user records keep
// them: `Chars` counts the characters with the terminator, so the field holds at most
// Chars - 1 characters. A longer text is cut to the width when it is assigned, and a
// text ends at its first NUL, so the field never holds more than its width allows.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t Chars>
class FixedText {
    static_assert(Chars > 0, "a field has room for its terminator");

public:
    static constexpr std::size_t kChars = Chars;
    static constexpr std::size_t kMaxLength = Chars - 1;

    FixedText() = default;
    FixedText(std::wstring_view text) { Assign(text); }  // NOLINT: a field is assigned from text
    FixedText(const wchar_t* text) { Assign(text ? std::wstring_view(text) : std::wstring_view()); }  // NOLINT
    FixedText& operator=(std::wstring_view text)
    {
        Assign(text);
        return *this;
    }
    FixedText& operator=(const wchar_t* text) { return *this = (text ? std::wstring_view(text) : std::wstring_view()); }
    FixedText& operator=(const std::wstring& text) { return *this = std::wstring_view(text); }

    const std::wstring& str() const { return m_text; }
    const wchar_t* c_str() const { return m_text.c_str(); }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }
    operator std::wstring_view() const { return m_text; }  // NOLINT: reads as its text

    friend bool operator==(const FixedText& a, std::wstring_view b) { return std::wstring_view(a.m_text) == b; }

private:
    void Assign(std::wstring_view text)
    {
        const std::size_t end = std::min({text.size(), text.find(L'\0'), kMaxLength});
        m_text.assign(text.substr(0, end));
    }

    std::wstring m_text;
};
