#include "common/PktParser.h"

#include <algorithm>
#include <cwchar>

void CPktParser::Parse(const wchar_t* text, int count)
{
    m_tokens.clear();
    if (!text || count <= 0)
        return;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] != m_chSep1 && text[i] != m_chSep2)
            continue;
        const wchar_t* begin = text + start;
        const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(i - start), PKT_TEXT_LEN - 1);
        const wchar_t* nul = std::wmemchr(begin, L'\0', span);
        m_tokens.emplace_back(begin, nul ? static_cast<std::size_t>(nul - begin) : span);
        start = i + 1;
    }
}

const wchar_t* CPktParser::GetAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_tokens.size())
        return nullptr;
    return m_tokens[static_cast<std::size_t>(index)].c_str();
}
