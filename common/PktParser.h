#pragma once
// The reply tokenizer. Splits a text on two separator characters (both treated
// alike; the same one may be given twice). Every separator ends one token, two
// separators in a row give an empty token, and characters after the last separator
// form none. A token is cut at its first NUL and holds at most 38399 characters.
#include <string>
#include <vector>

// Size in characters of a query-result buffer and of a session packet's text.
constexpr int PKT_TEXT_LEN = 38400;
constexpr wchar_t PKT_FIELD_SEP = 0x0001;
constexpr wchar_t PKT_RECORD_SEP = 0x0002;

class CPktParser {
public:
    CPktParser(wchar_t sep1, wchar_t sep2) : m_chSep1(sep1), m_chSep2(sep2) {}
    virtual ~CPktParser() = default;

    // Replaces the tokens with those of the first `count` characters of `text`.
    void Parse(const wchar_t* text, int count);
    // The token's characters, valid until the next Parse; null when out of range.
    const wchar_t* GetAt(int index) const;

    wchar_t m_chSep1;
    wchar_t m_chSep2;
    std::vector<std::wstring> m_tokens;
};
