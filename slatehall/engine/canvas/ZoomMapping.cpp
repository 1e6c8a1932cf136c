#include "slatehall/engine/canvas/ZoomMapping.h"

#include <algorithm>
#include <cstdlib>

#include "platform/MulDiv.h"

using platform::MulDiv;

ZoomMapping ComputeZoomMapping(int cw, int ch, const RECT& page, int zoom)
{
    ZoomMapping m;
    const int w = page.right - page.left + 2;
    const int h = page.bottom - page.top + 2;
    int z = zoom;
    if (z == kZoomFitPage)
        z = (w > 0 && ch < cw * h / w) ? kZoomFitHeight : kZoomFitWidth;
    int sw = 0;
    int sh = 0;
    if (z == kZoomFitWidth) {
        z = MulDiv(cw, 100, w);
        sw = cw;
        sh = MulDiv(z, h, 100);
    } else if (z == kZoomFitHeight) {
        z = MulDiv(ch, 100, h);
        sw = MulDiv(z, w, 100);
        sh = ch;
    } else {
        sw = MulDiv(z, w, 100);
        sh = MulDiv(z, h, 100);
    }
    // A zoom that rounds to nothing (a tiny window fitted) shows the page at 1 %.
    z = std::max(z, 1);
    m.zoom = z;
    m.width = sw;
    m.height = sh;
    m.originX = -1;
    if (cw >= sw)
        m.originX = -1 - (MulDiv(cw, 100, z) - MulDiv(sw, 100, z)) / 2;
    m.originY = -1;
    if (ch >= sh)
        m.originY = -1 - (MulDiv(ch, 100, z) - MulDiv(sh, 100, z)) / 2;
    return m;
}

bool UpdateScrollExtent(int cw, int ch, int windowWidth, int windowHeight, const ZoomMapping& m, SIZE& last)
{
    const bool barHidden = cw == windowWidth || ch == windowHeight;
    if (barHidden && std::abs(m.width - cw) <= 28 && std::abs(m.height - ch) <= 28)
        return false;
    if (last.cx == m.width && last.cy == m.height)
        return false;
    last = {m.width, m.height};
    return true;
}

PageInterpolation InterpolationForZoom(int zoom)
{
    switch (zoom) {
    case 100:
        return PageInterpolation::Copy;
    case 10:
    case 25:
    case 50:
    case 75:
        return PageInterpolation::HighQualityBilinear;
    default:
        return PageInterpolation::Bicubic;
    }
}

POINT DocToClient(const ZoomMapping& m, POINT scroll, POINT p)
{
    return {MulDiv(p.x - m.originX, m.zoom, 100) - scroll.x, MulDiv(p.y - m.originY, m.zoom, 100) - scroll.y};
}

POINT ClientToDoc(const ZoomMapping& m, POINT scroll, POINT c)
{
    return {MulDiv(c.x + scroll.x, 100, m.zoom) + m.originX, MulDiv(c.y + scroll.y, 100, m.zoom) + m.originY};
}

RECT NormalizeRect(const RECT& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

RECT DocToClientRect(const ZoomMapping& m, POINT scroll, const RECT& page)
{
    const POINT a = DocToClient(m, scroll, {page.left, page.top});
    const POINT b = DocToClient(m, scroll, {page.right, page.bottom});
    return NormalizeRect({a.x, a.y, b.x, b.y});
}

RECT ClientToDocRect(const ZoomMapping& m, POINT scroll, const RECT& client)
{
    const POINT a = ClientToDoc(m, scroll, {client.left, client.top});
    const POINT b = ClientToDoc(m, scroll, {client.right, client.bottom});
    return NormalizeRect({a.x, a.y, b.x, b.y});
}
