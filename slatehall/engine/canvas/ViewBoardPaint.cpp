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

void CViewBoard::InvalidateClientRect(const RECT& client) { viewport()->update(ToQRect(client)); }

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
    const QSize area = client + QSize(4, 4);
    if (m_frame.size() != area)
        m_frame = QImage(area, QImage::Format_RGB32);
    // Without a paint buffer the same steps draw straight onto the target.
    const bool buffered = !m_frame.isNull();
    QPainter memory;
    QPainter* dc = &target;
    QPoint offset(0, 0);  // target position of client (0, 0)
    if (buffered) {
        memory.begin(&m_frame);
        dc = &memory;
        offset = QPoint(2, 2);
    }
    // A pen stroke asks for its own small area only: the rest of the frame is not
    // drawn again, so a stroke costs its area, not the window's.
    const QRect update = dirty.isEmpty() ? QRect() : dirty.intersected(QRect(QPoint(0, 0), client));
    if (!dirty.isEmpty())
        dc->setClipRect(update.translated(offset));
    const int zoom = m_mapping.zoom;
    const POINT c0 = ::DocToClient(m_mapping, ScrollPosition(), {0, 0});
    const QPoint pageOrigin(c0.x + offset.x(), c0.y + offset.y());
    dc->fillRect(QRect(QPoint(0, 0), area).translated(offset - QPoint(2, 2)), QColor::fromRgb(kBackground));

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
        const PageInterpolation interpolation = InterpolationForZoom(zoom);
        if (interpolation == PageInterpolation::Copy) {
            dc->setCompositionMode(QPainter::CompositionMode_Source);
            dc->drawImage(pageOrigin, *picture);
            dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            const QRect want(-pageOrigin.x() + offset.x() - 2, -pageOrigin.y() + offset.y() - 2, area.width(),
                             area.height());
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
    if (buffered) {
        memory.end();
        if (dirty.isEmpty())
            target.drawImage(QPoint(-2, -2), m_frame);
        else
            target.drawImage(update.topLeft(), m_frame, update.translated(offset));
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
