#pragma once
// Colours as the kit keeps them (COLORREF, 0x00BBGGRR) and as it paints them (QColor),
// and the system colours that controls start from. System colours come from the
// application's palette, so one palette gives every control the same look.
#include <QColor>

#include "platform/WinTypes.h"

// "No colour" for a fill, border or text colour (-1).
constexpr COLORREF CLR_NONE_KIT = 0xFFFFFFFF;

enum SysColorIndex : int {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DHIGHLIGHT = 20,
    COLOR_3DLIGHT = 22,
};

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

COLORREF GetSysColor(int index);
