#include "glasspane/board/DeskZoom.h"

#include <algorithm>
#include <cstdlib>

#include "platform/MulDiv.h"

namespace glasspane {

using platform::MulDiv;

namespace {

constexpr int kMargin = 5;

// The origin along one axis: the page centred when the client area holds it.
int Origin(int client, int scaled, int zoom)
{
    if (client < scaled)
        return -kMargin;
    return (client * 100 / zoom - scaled * 100 / zoom) / -2 - kMargin;
}

}  // namespace

DeskZoomMapping ComputeDeskZoom(int w, int h, QSize page, int zoom)
{
    const int pw = page.width() + 2 * kMargin;
    const int ph = page.height() + 2 * kMargin;
    DeskZoomMapping m;
    if (zoom == kZoomFitPage)
        zoom = h < w * ph / pw ? kZoomFitHeight : kZoomFitWidth;
    switch (zoom) {
    case kZoomFitWidth:
        m.zoomX = m.zoomY = MulDiv(w, 100, pw);
        m.scaledWidth = w;
        m.scaledHeight = MulDiv(m.zoomX, ph, 100);
        break;
    case kZoomFitHeight:
        m.zoomX = m.zoomY = MulDiv(h, 100, ph);
        m.scaledWidth = MulDiv(m.zoomX, pw, 100);
        m.scaledHeight = h;
        break;
    case kZoomStretch:
        m.zoomX = MulDiv(w, 100, pw);
        m.zoomY = MulDiv(h, 100, ph);
        m.scaledWidth = w;
        m.scaledHeight = h;
        break;
    default:
        m.zoomX = m.zoomY = zoom;
        m.scaledWidth = MulDiv(zoom, pw, 100);
        m.scaledHeight = MulDiv(zoom, ph, 100);
        break;
    }
    // A window too small for one percent still shows the page at one percent.
    m.zoomX = std::max(m.zoomX, 1);
    m.zoomY = std::max(m.zoomY, 1);
    m.originX = Origin(w, m.scaledWidth, m.zoomX);
    m.originY = Origin(h, m.scaledHeight, m.zoomY);
    m.effectiveZoom = zoom == kZoomStretch ? kZoomStretched : m.zoomX;
    return m;
}

bool ScrollResetNeeded(int w, int h, const DeskZoomMapping& m, QSize& last)
{
    const bool outOfStep = std::abs(m.scaledWidth - w) > 28 || std::abs(m.scaledHeight - h) > 28;
    const QSize scaled(m.scaledWidth, m.scaledHeight);
    if (!outOfStep || scaled == last)
        return false;
    last = scaled;
    return true;
}

POINT DeskDocToClient(const DeskZoomMapping& m, POINT p)
{
    return {MulDiv(p.x - m.originX, m.zoomX, 100), MulDiv(p.y - m.originY, m.zoomY, 100)};
}

POINT DeskClientToDoc(const DeskZoomMapping& m, POINT c)
{
    return {MulDiv(c.x, 100, m.zoomX) + m.originX, MulDiv(c.y, 100, m.zoomY) + m.originY};
}

}  // namespace glasspane
