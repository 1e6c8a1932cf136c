#include "quillpad/paper/PaperGeometry.h"

#include <array>

#include "platform/PathText.h"

namespace {

// type, cell w, cell h, gap, vertical lines, rows/page, page w x h, margins, font, baseline
constexpr std::array<PaperGeometry, 3> kPapers = {{
    {0, 38, 48, 15, 21, 10, 1403, 992, 100, 100, 38, 200},
    {1, 38, 48, 15, 21, 20, 992, 1403, 100, 100, 38, 200},
    {2, 30, 37, 10, 26, 40, 1403, 1984, 100, 100, 30, 100},
}};

}  // namespace

std::optional<PaperGeometry> GetPaperGeometry(int type)
{
    if (type < 0 || type >= static_cast<int>(kPapers.size()))
        return std::nullopt;
    return kPapers[static_cast<std::size_t>(type)];
}

int GetPaperTypeFromFileName(std::wstring_view path)
{
    std::wstring_view title = platform::FileNameOf(path);
    if (const auto dot = title.rfind(L'.'); dot != std::wstring_view::npos)
        title = title.substr(0, dot);
    const auto underscore = title.rfind(L'_');
    if (underscore == std::wstring_view::npos)
        return -1;
    int type = 0;
    for (std::size_t i = underscore + 1; i < title.size() && title[i] >= L'0' && title[i] <= L'9'; ++i) {
        type = type * 10 + (title[i] - L'0');
        if (type > 1000000)
            break;  // far past any paper: the value only has to stay out of 0 to 2
    }
    return type;
}

int PagesForLines(int lines, int rowsPerPage)
{
    if (lines <= 0 || rowsPerPage <= 0)
        return 0;
    return lines / rowsPerPage + (lines % rowsPerPage ? 1 : 0);
}
