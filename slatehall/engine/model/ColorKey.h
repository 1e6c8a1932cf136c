#pragma once
// Colours stay COLORREF (0x00BBGGRR) in the model and become QColor only when painting.
// Magenta is the board's transparency key: stamps and both erasers are composed with
// it, so a colour a user picks is never stored as magenta itself.
#include <QColor>

#include "platform/WinTypes.h"

constexpr COLORREF kTransparentKey = 0xFF00FF;
constexpr COLORREF kTransparentKeyStandIn = 0xFF01FF;

// The colour to store for a colour the user chose.
constexpr COLORREF StoreChosenColor(COLORREF chosen)
{
    return chosen == kTransparentKey ? kTransparentKeyStandIn : chosen;
}

// The opaque painting colour of a COLORREF.
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A pixel of a 32-bit page surface (QRgb) read as a COLORREF, alpha ignored.
constexpr COLORREF PixelToColorRef(unsigned int argb)
{
    return RGB(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
               static_cast<int>(argb & 0xFF));
}
