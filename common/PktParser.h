#pragma once
// The reply tokenizer, for wide texts (CPktParser) and byte texts (CPktParserA). Splits
// a text on two separator characters (both treated alike; the same one may be given
// twice). Every separator ends one token, two separators in a row give an empty token,
// and characters after the last separator form none. A token is cut at its first NUL
// and holds at most 38399 characters.
//
// NextField.h holds the other members of the family: fields that keep the text after
// the last separator, and wcstok-like tokens that skip runs of separators.
#include <string>
#include <vector>

// Size in characters of a query-result buffer and of a session packet's text.
constexpr int PKT_TEXT_LEN = 38400;
constexpr wchar_t PKT_FIELD_SEP = 0x0001;
constexpr wchar_t PKT_RECORD_SEP = 0x0002;

template <typename Char>
class CBasicPktParser {
public:
    static constexpr std::size_t kMaxToken = PKT_TEXT_LEN - 1;

    // By default the field and record separators of a server reply.
    explicit CBasicPktParser(Char sep1 = static_cast<Char>(PKT_FIELD_SEP), Char sep2 = static_cast<Char>(PKT_RECORD_SEP))
        : m_chSep1(sep1), m_chSep2(sep2)
    {
    }
    virtual ~CBasicPktParser() = default;

    // Replaces the tokens with those of the first `count` characters of `text`.
    void Parse(const Char* text, int count);
    // The token's characters, valid until the next Parse; null when out of range.
    const Char* GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_tokens.size()); }

    Char m_chSep1;
    Char m_chSep2;
    std::vector<std::basic_string<Char>> m_tokens;
};

extern template class CBasicPktParser<wchar_t>;
extern template class CBasicPktParser<char>;

using CPktParser = CBasicPktParser<wchar_t>;
using CPktParserA = CBasicPktParser<char>;
