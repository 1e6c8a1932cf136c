#include "pagetint/ViewGeometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/MulDiv.h"

using platform::MulDiv;

ViewGeometry ComputeViewGeometry(int cw, int ch, int w, int h, int zoomCode)
{
    ViewGeometry g;
    if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0)
        return g;
    int zoom = zoomCode;
    int sw = 0;
    int sh = 0;
    switch (zoomCode) {
    case kZoomFitWhole: {
        const std::int64_t heightForWidth = static_cast<std::int64_t>(cw) * h / w;
        if (ch < heightForWidth) {
            zoom = std::max(1, MulDiv(ch, 100, h));
            sw = MulDiv(zoom, w, 100);
            sh = ch;
        } else {
            zoom = std::max(1, MulDiv(cw, 100, w));
            sw = cw;
            sh = MulDiv(zoom, h, 100);
        }
        break;
    }
    case kZoomFitWidth:
        zoom = std::max(1, MulDiv(cw, 100, w));
        sw = cw;
        sh = MulDiv(zoom, h, 100);
        break;
    case kZoomFitHeight:
        zoom = std::max(1, MulDiv(ch, 100, h));
        sw = MulDiv(zoom, w, 100);
        sh = ch;
        break;
    default:
        zoom = std::max(1, zoomCode);
        sw = MulDiv(zoom, w, 100);
        sh = MulDiv(zoom, h, 100);
        break;
    }
    g.valid = true;
    g.zoom = zoom;
    g.scaledWidth = sw;
    g.scaledHeight = sh;
    g.offsetX = cw >= sw ? (MulDiv(cw, 100, zoom) - MulDiv(sw, 100, zoom)) / -2 : 0;
    g.offsetY = ch >= sh ? (MulDiv(ch, 100, zoom) - MulDiv(sh, 100, zoom)) / -2 : 0;
    return g;
}
