#pragma once
// Splits a narrow text at either of two separator characters. Every separator ends a
// token (empty tokens count); text after the last separator is not a token. A token
// longer than 1023 characters ends the split: it and everything after it are dropped.
#include <string>
#include <string_view>
#include <vector>

class CTokenSplitter {
public:
    static constexpr std::size_t kMaxToken = 1023;

    CTokenSplitter(char first, char second) : m_first(first), m_second(second) {}

    void Split(std::string_view text);
    std::size_t GetSize() const { return m_tokens.size(); }
    // The token, or null out of range.
    const char* GetAt(std::size_t index) const;

private:
    char m_first;
    char m_second;
    std::vector<std::string> m_tokens;
};
