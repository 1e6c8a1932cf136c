#pragma once
// The rectangle, point and size records of the suite's interfaces. A RECT keeps the
// Windows meaning: right and bottom lie one past the last pixel, so its width is
// right - left (Qt's QRect counts its right edge inside; convert at the UI boundary).
#include "platform/WinTypes.h"

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend constexpr bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    friend constexpr bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    friend constexpr bool operator==(const RECT&, const RECT&) = default;
};
