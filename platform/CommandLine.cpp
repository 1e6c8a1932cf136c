#include "platform/CommandLine.h"

namespace platform {

std::vector<std::wstring> SplitCommandLine(std::wstring_view text)
{
    std::vector<std::wstring> pieces;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
            ++i;
        if (i >= text.size())
            break;
        std::wstring piece;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == L'"')
                quoted = !quoted;
            else if (!quoted && (c == L' ' || c == L'\t'))
                break;
            else
                piece += c;
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

bool JoinCommandLine(const std::vector<std::wstring>& pieces, std::wstring& line)
{
    std::wstring joined;
    for (const std::wstring& piece : pieces) {
        if (piece.find(L'"') != std::wstring::npos)
            return false;
        if (!joined.empty())
            joined += L' ';
        if (piece.empty() || piece.find_first_of(L" \t") != std::wstring::npos)
            joined += L'"' + piece + L'"';
        else
            joined += piece;
    }
    line = std::move(joined);
    return true;
}

}  // namespace platform
