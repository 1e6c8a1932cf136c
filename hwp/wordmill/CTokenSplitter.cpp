#include "hwp/wordmill/CTokenSplitter.h"

void CTokenSplitter::Split(std::string_view text)
{
    m_tokens.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != m_first && text[i] != m_second)
            continue;
        if (i - start > kMaxToken)
            return;
        m_tokens.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
}

const char* CTokenSplitter::GetAt(std::size_t index) const
{
    return index < m_tokens.size() ? m_tokens[index].c_str() : nullptr;
}
