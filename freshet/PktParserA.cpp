#include "freshet/PktParserA.h"

#include <algorithm>

void CPktParserA::Parse(const char* data, int count)
{
    m_tokens.clear();
    if (!data || count <= 0)
        return;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (data[i] != kSep1 && data[i] != kSep2)
            continue;
        // A token is copied as a zero-terminated text: it ends at its first zero byte.
        const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(i - start), kMaxToken);
        const char* begin = data + start;
        const auto* nul = static_cast<const char*>(std::char_traits<char>::find(begin, span, '\0'));
        m_tokens.emplace_back(begin, nul ? static_cast<std::size_t>(nul - begin) : span);
        start = i + 1;
    }
}

const char* CPktParserA::GetAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_tokens.size())
        return nullptr;
    return m_tokens[static_cast<std::size_t>(index)].c_str();
}
