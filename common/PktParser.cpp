#include "common/PktParser.h"

#include <algorithm>

template <typename Char>
void CBasicPktParser<Char>::Parse(const Char* text, int count)
{
    m_tokens.clear();
    if (!text || count <= 0)
        return;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] != m_chSep1 && text[i] != m_chSep2)
            continue;
        const Char* begin = text + start;
        const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(i - start), kMaxToken);
        const Char* nul = std::char_traits<Char>::find(begin, span, Char{});
        m_tokens.emplace_back(begin, nul ? static_cast<std::size_t>(nul - begin) : span);
        start = i + 1;
    }
}

template <typename Char>
const Char* CBasicPktParser<Char>::GetAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_tokens.size())
        return nullptr;
    return m_tokens[static_cast<std::size_t>(index)].c_str();
}

template class CBasicPktParser<wchar_t>;
template class CBasicPktParser<char>;
