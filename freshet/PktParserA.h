#pragma once
// Splits a server reply (bytes) at the field separator 0x01 and the record separator
// 0x02. Every separator ends one token, two in a row give an empty token, and bytes
// after the last separator form none. A token holds at most 38399 bytes.
#include <string>
#include <vector>

class CPktParserA {
public:
    static constexpr char kSep1 = 0x01;
    static constexpr char kSep2 = 0x02;
    static constexpr std::size_t kMaxToken = 38399;

    virtual ~CPktParserA() = default;

    // Replaces the tokens with those of the first `count` bytes of `data`.
    void Parse(const char* data, int count);
    // The token (zero-terminated), valid until the next Parse; null past the end.
    const char* GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_tokens.size()); }

private:
    std::vector<std::string> m_tokens;
};
