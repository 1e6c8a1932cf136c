#pragma once
// How the desktop board's canvas shows its page: the zoom of the settings (a percentage,
// or 995 stretch to the window, 996 fit the page, 997 fit the width, 998 fit the height)
// resolved against the client area at every paint. The page is the working buffer with
// a margin of 5 on each side; a page smaller than the client area is centred.
//
// A page point p shows at client MulDiv(p - origin, zoom, 100), per axis.
#include <QSize>

#include "platform/Rect.h"

namespace glasspane {

inline constexpr int kZoomStretch = 995;
inline constexpr int kZoomFitPage = 996;
inline constexpr int kZoomFitWidth = 997;
inline constexpr int kZoomFitHeight = 998;
// The effective zoom while stretched.
inline constexpr int kZoomStretched = 9999;

struct DeskZoomMapping {
    int zoomX = 100;
    int zoomY = 100;
    int scaledWidth = 0;  // the page (with its margins) on the screen
    int scaledHeight = 0;
    int originX = -5;  // window origin in page units
    int originY = -5;
    int effectiveZoom = 100;  // zoomX, or kZoomStretched
    bool operator==(const DeskZoomMapping&) const = default;
};

DeskZoomMapping ComputeDeskZoom(int clientWidth, int clientHeight, QSize page, int zoom);

// Whether the scaled size asks for the scroll sizes to be reset: when a side is out of
// step with the client area (more than 28 pixels off) and the size differs from `last`,
// which then takes it.
bool ScrollResetNeeded(int clientWidth, int clientHeight, const DeskZoomMapping& mapping, QSize& last);

POINT DeskDocToClient(const DeskZoomMapping& mapping, POINT page);
POINT DeskClientToDoc(const DeskZoomMapping& mapping, POINT client);

}  // namespace glasspane
