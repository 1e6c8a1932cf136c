#include "slatehall/engine/canvas/ViewBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

#include "platform/Format.h"
#include "platform/MulDiv.h"
#include "platform/PathText.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/CanvasInputLink.h"
#include "slatehall/engine/canvas/CanvasPacketPort.h"
#include "slatehall/engine/canvas/CanvasMessages.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/RecordMailbox.h"
#include "slatehall/engine/canvas/WndBoardName.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"

// Invalidating and painting the client area.
namespace {

constexpr QRgb kBackground = 0xFFC0C0C0;  // the light grey stock brush
constexpr QRgb kShadow = 0xFF404040;
constexpr int kShadowWidth = 6;

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// ---- invalidation ------------------------------------------------------------------

void CViewBoard::InvalidateAll()
{
    viewport()->update();
}

void CViewBoard::InvalidateClientRect(const RECT& client)
{
    // What is invalidated between two paints is gathered into one rectangle: the paint
    // covers the bounding rectangle of its area anyway, and the window system's dirty
    // region stays one rectangle however many segments are drawn before the next frame
    // (a region of many rectangles costs more to extend with every one).
    const QRect rect = ToQRect(client);
    if (rect.isEmpty() || m_unpainted.contains(rect))
        return;
    m_unpainted |= rect;
    viewport()->update(m_unpainted);
}

void CViewBoard::InvalidateObject(const CDrawObj* obj)
{
    if (!obj)
        return;
    const RECT& bounds = obj->GetBounds();
    // The page layer changed under the object, pen width included.
    const int pen = std::max<int>(obj->GetPen().lopnWidth.x, 1);
    m_zoomCache.InvalidatePageRect(ToQRect(NormalizeRect(bounds)).adjusted(-pen - 10, -pen - 10, pen + 10, pen + 10));
    RECT r = DocToClientRect(bounds);
    r = {r.left - 4 - 10, r.top - 5 - 10, r.right + 5 + 10, r.bottom + 4 + 10};
    InvalidateClientRect(r);
}

void CViewBoard::InvalidateDocRect(const RECT& rect)
{
    m_zoomCache.InvalidatePageRect(ToQRect(NormalizeRect(rect)).adjusted(-2, -2, 2, 2));
    InvalidateClientRect(DocToClientRect(rect));
}

// ---- painting ----------------------------------------------------------------------

bool CViewBoard::ShowsPageImageOnly() const
{
    return m_viewer && m_page.Item() && m_page.Item()->viewerCheck == 0;
}

const QImage* CViewBoard::Picture() const
{
    return ShowsPageImageOnly() ? m_page.GetPageImage() : m_page.PageLayer();
}

void CViewBoard::PaintClient(QPainter& target, const QRect& dirty)
{
    if (!m_page.Item() || !m_page.PageLayer())
        return;
    PrepareMapping();
    if (!ShowsPageImageOnly() && m_page.ReplayIfPending())
        m_zoomCache.Clear();
    const QImage* picture = Picture();
    const QSize client = viewport()->size();
    // Drawn straight onto the target: the window system's back buffer already keeps
    // a half-drawn frame off the screen, a second buffer would only copy every pixel
    // once more. A pen stroke asks for its own small area only: the rest of the window
    // is not drawn again, so a stroke costs its area, not the window's.
    QPainter* dc = &target;
    const QRect clientRect(QPoint(0, 0), client);
    const QRect update = dirty.isEmpty() ? clientRect.adjusted(-2, -2, 2, 2) : dirty.intersected(clientRect);
    if (!dirty.isEmpty())
        dc->setClipRect(update);
    const int zoom = m_mapping.zoom;
    const POINT c0 = ::DocToClient(m_mapping, ScrollPosition(), {0, 0});
    const QPoint pageOrigin(c0.x, c0.y);
    const PageInterpolation interpolation = InterpolationForZoom(zoom);
    // The page picture is copied over whatever lies under it: the background is filled
    // only where the picture does not cover the area.
    const bool pictureCovers = picture && interpolation == PageInterpolation::Copy &&
                               QRect(pageOrigin, picture->size()).contains(update);
    if (!pictureCovers)
        dc->fillRect(update, QColor::fromRgb(kBackground));

    QTransform pageToTarget;
    pageToTarget.translate(pageOrigin.x(), pageOrigin.y());
    pageToTarget.scale(zoom / 100.0, zoom / 100.0);
    const QRect page = m_page.PageRect();
    dc->setTransform(pageToTarget);
    dc->setPen(QPen(QColor::fromRgb(kShadow), kShadowWidth));
    dc->drawLine(QPoint(page.width(), 7), QPoint(page.width(), page.height()));
    dc->drawLine(QPoint(7, page.height()), QPoint(page.width(), page.height()));
    dc->resetTransform();

    if (picture) {
        if (interpolation == PageInterpolation::Copy) {
            dc->setCompositionMode(QPainter::CompositionMode_Source);
            dc->drawImage(pageOrigin, *picture);
            dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            const QRect want(-pageOrigin.x() - 2, -pageOrigin.y() - 2, client.width() + 4, client.height() + 4);
            const QImage& scaled = m_zoomCache.Render(*picture, zoom, interpolation, want);
            dc->drawImage(m_zoomCache.Origin() + pageOrigin, scaled);
            m_modified = FALSE;
        }
    }

    if (!m_live.empty()) {
        dc->setTransform(pageToTarget);
        for (CDrawObj* obj : m_live)
            obj->Draw(*dc, &m_page);
        dc->resetTransform();
    }
}

QImage CViewBoard::RenderClient()
{
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kBackground));
    QPainter dc(&image);
    PaintClient(dc);
    return image;
}

bool CViewBoard::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        m_unpainted = QRect();
        QPainter dc(viewport());
        if (!m_page.Item() || !m_page.PageLayer())
            dc.fillRect(viewport()->rect(), QColor::fromRgb(kBackground));
        else
            PaintClient(dc, static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CViewBoard::scrollContentsBy(int, int)
{
    const POINT now = ScrollPosition();
    if (now.x != m_lastScroll.x || now.y != m_lastScroll.y)
        m_lastScroll = now;
    viewport()->update();
}
