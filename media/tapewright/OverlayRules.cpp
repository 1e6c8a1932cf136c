#include "media/tapewright/OverlayRules.h"

namespace tapewright {

namespace {
constexpr int kEdge = 20;
constexpr POINT kFallback{10, 10};
}  // namespace

POINT PlaceOverlayText(const RECT& area, SIZE text, int position)
{
    const LONG w = area.Width() - text.cx;
    const LONG h = area.Height() - text.cy;
    if (w <= 0 || h <= 0 || position < 1 || position > 9)
        return kFallback;
    const LONG xs[] = {kEdge, w / 2, w - kEdge};
    const LONG ys[] = {kEdge, h / 2, h - kEdge};
    return POINT{xs[(position - 1) % 3], ys[(position - 1) / 3]};
}

int OverlayFontStyle(const LOGFONTW& font)
{
    if (font.lfItalic && font.lfWeight != 0)
        return 3;
    if (font.lfItalic)
        return 2;
    if (font.lfWeight != 0)
        return 1;
    if (font.lfUnderline)
        return 4;
    return 0;
}

}  // namespace tapewright
