#include "platform/CommandLine.h"

namespace platform {

std::vector<std::wstring> SplitCommandLine(std::wstring_view text)
{
    std::vector<std::wstring> words;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
            ++i;
        if (i >= text.size())
            break;
        std::wstring word;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == L'"')
                quoted = !quoted;
            else if (!quoted && (c == L' ' || c == L'\t'))
                break;
            else
                word += c;
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool JoinCommandLine(const std::vector<std::wstring>& words, std::wstring& line)
{
    std::wstring joined;
    for (const std::wstring& word : words) {
        if (word.find(L'"') != std::wstring::npos)
            return false;
        if (!joined.empty())
            joined += L' ';
        if (word.empty() || word.find_first_of(L" \t") != std::wstring::npos)
            joined += L'"' + word + L'"';
        else
            joined += word;
    }
    line = std::move(joined);
    return true;
}

}  // namespace platform
