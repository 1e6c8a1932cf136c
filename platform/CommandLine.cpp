#include "platform/CommandLine.h"

namespace platform {

std::vector<std::wstring> SplitCommandLine(std::wstring_view text)
{
    std::vector<std::wstring> pieces;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && (text[i] == L' ' || text[i] == L'\t'))
            ++i;
        if (i >= n)
            break;
        std::wstring piece;
        bool quoted = false;
        while (i < n) {
            const wchar_t c = text[i];
            if (!quoted && (c == L' ' || c == L'\t'))
                break;
            if (c == L'\\') {
                std::size_t slashes = 0;
                while (i < n && text[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && text[i] == L'"') {
                    piece.append(slashes / 2, L'\\');
                    if (slashes % 2) {
                        piece += L'"';
                        ++i;
                    }
                } else {
                    piece.append(slashes, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                if (quoted && i + 1 < n && text[i + 1] == L'"') {
                    piece += L'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            piece += c;
            ++i;
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace platform
