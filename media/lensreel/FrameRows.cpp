#include "media/lensreel/FrameRows.h"

#include <algorithm>

namespace lensreel {

void FlipRows(const BITMAPINFOHEADER& header, BYTE* bits)
{
    const LONG rows = header.biHeight;
    if (!bits || rows < 2 || header.biWidth <= 0)
        return;
    const std::size_t rowBytes = header.biCompression == BI_RGB
                                     ? DibRowBytes(header.biWidth, header.biBitCount)
                                     : static_cast<std::size_t>(header.biBitCount / 8) * header.biWidth;
    for (LONG i = 0; i < rows - 1 - i; ++i) {
        BYTE* top = bits + static_cast<std::size_t>(i) * rowBytes;
        BYTE* bottom = bits + static_cast<std::size_t>(rows - 1 - i) * rowBytes;
        std::swap_ranges(top, top + rowBytes, bottom);
    }
}

int GetDLCamIdxFromName(std::wstring_view name)
{
    if (name.find(L"Decklink Video Capture") == std::wstring_view::npos)
        return -1;
    const auto open = name.find(L'(');
    if (open == std::wstring_view::npos)
        return 0;
    if (open + 1 >= name.size())
        return -1;
    const wchar_t digit = name[open + 1];
    if (digit < L'1' || digit > L'9')
        return -1;
    return digit - L'1';
}

std::wstring CutAfterLast(std::wstring text, wchar_t sep, std::size_t capacity)
{
    if (capacity < 2)
        return {};
    if (text.size() < capacity)
        return text;
    const auto last = text.rfind(sep, capacity - 2);
    text.resize(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

}  // namespace lensreel
