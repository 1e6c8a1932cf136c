#pragma once
// The canvas's zoom mapping: how a page is shown in a client area at a zoom. Pure
// functions, resolved again at every paint, so that the fit modes follow the window.
//
// A page point p shows at client (p - origin) * zoom / 100 - scroll position; the page
// is centred when it is narrower or lower than the client area.
#include "platform/Rect.h"

constexpr int kZoomFitPage = 996;
constexpr int kZoomFitWidth = 997;
constexpr int kZoomFitHeight = 998;

struct ZoomMapping {
    int zoom = 100;   // effective zoom in percent
    int width = 0;    // the page's extent on the screen (the scroll sizes)
    int height = 0;
    int originX = -1;  // window origin in page coordinates
    int originY = -1;
    bool operator==(const ZoomMapping&) const = default;
};

// `clientWidth` x `clientHeight` client area, `page` the page rectangle, `zoom` the
// settings zoom (percent from 1, or a fit mode). The page extent counts 2 more pixels
// than the page in each direction, for its shadow.
ZoomMapping ComputeZoomMapping(int clientWidth, int clientHeight, const RECT& page, int zoom);

// Whether the scroll sizes are set to the page extent: not while a scroll bar is
// hidden (the client width or height equals the window's) and the extent lies within
// 28 pixels of the client area both ways (setting them would make the bars come and
// go); otherwise only when the extent differs from `last`, which then takes it.
bool UpdateScrollExtent(int clientWidth, int clientHeight, int windowWidth, int windowHeight,
                        const ZoomMapping& mapping, SIZE& last);

// How the page picture is drawn at a zoom other than 100.
enum class PageInterpolation { Copy, HighQualityBilinear, Bicubic };
PageInterpolation InterpolationForZoom(int zoom);

// Page and client coordinates through a mapping and a scroll position.
POINT DocToClient(const ZoomMapping& mapping, POINT scroll, POINT page);
POINT ClientToDoc(const ZoomMapping& mapping, POINT scroll, POINT client);
// Mapped and normalised (left not above right, top not above bottom).
RECT DocToClientRect(const ZoomMapping& mapping, POINT scroll, const RECT& page);
RECT ClientToDocRect(const ZoomMapping& mapping, POINT scroll, const RECT& client);
RECT NormalizeRect(const RECT& rect);
