#pragma once
// The range of page coordinates. No page reaches further than kPageCoordinateLimit from
// its origin in either direction, so coordinates, sizes and offsets within these limits
// leave room for the sums and products of drawing (a width, a centre, a distance)
// without overflow. What a peer sends is clamped to them before anything draws or
// stores it, and moving an object never takes it past them.
#include <algorithm>
#include <cstdint>

#include "platform/WinGdi.h"

constexpr LONG kPageCoordinateLimit = 32767;
// A move may take an object from one end of the range to the other.
constexpr LONG kPageOffsetLimit = 2 * kPageCoordinateLimit;
// Pen widths and font heights a peer may ask for, in page units.
constexpr int kPenWidthLimit = 1000;
constexpr int kFontHeightLimit = 1000;

constexpr LONG ClampToRange(std::int64_t value, LONG limit)
{
    return static_cast<LONG>(std::clamp<std::int64_t>(value, -limit, limit));
}
constexpr LONG ClampPageCoordinate(std::int64_t value) { return ClampToRange(value, kPageCoordinateLimit); }
constexpr LONG ClampPageOffset(std::int64_t value) { return ClampToRange(value, kPageOffsetLimit); }

constexpr RECT ClampPageRect(const RECT& r)
{
    return {ClampPageCoordinate(r.left), ClampPageCoordinate(r.top), ClampPageCoordinate(r.right),
            ClampPageCoordinate(r.bottom)};
}
