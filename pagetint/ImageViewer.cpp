#include "pagetint/ImageViewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

#include "pagetint/PagetintModule.h"
#include "platform/MulDiv.h"

using platform::MulDiv;

namespace {

// Within this many pixels of the client size a window without one of its scroll bars
// keeps its scroll sizes, so the bars do not flicker on and off around a fitted picture.
constexpr int kScrollSlack = 28;
const QColor kBackground(128, 128, 128);  // the stock grey brush

RECT Normalized(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

CImageViewer::CImageViewer(QWidget* parent)
    : CDFVView(parent),
      m_horizontal(new QScrollBar(Qt::Horizontal, this)),
      m_vertical(new QScrollBar(Qt::Vertical, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_horizontal->hide();
    m_vertical->hide();
    for (QScrollBar* bar : {m_horizontal, m_vertical})
        QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
}

CImageViewer::~CImageViewer() = default;

void CImageViewer::OnInitialUpdate()
{
    m_shadowPen = QPen(QColor(64, 64, 64), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_selectionPen = QPen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    SetScrollSizes(QSize(100, 100));
    CDFVView::OnInitialUpdate();
}

void CImageViewer::ShowImage(const QImage* image)
{
    m_image = image;
    m_selection = RECT{};
    update();
}

void CImageViewer::SetZoom(int zoomCode)
{
    m_zoom = zoomCode;
    update();
}

QSize CImageViewer::ClientSize() const
{
    return QSize(width() - (m_vertical->isVisibleTo(this) ? m_vertical->width() : 0),
                 height() - (m_horizontal->isVisibleTo(this) ? m_horizontal->height() : 0));
}

QPoint CImageViewer::GetScrollPosition() const
{
    return QPoint(m_horizontal->isVisibleTo(this) ? m_horizontal->value() : 0,
                  m_vertical->isVisibleTo(this) ? m_vertical->value() : 0);
}

void CImageViewer::SetScrollSizes(QSize total)
{
    m_totalSize = total;
    PlaceScrollBars();
}

void CImageViewer::PlaceScrollBars()
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = width();
    const int h = height();
    bool needH = m_totalSize.width() > w;
    bool needV = m_totalSize.height() > h;
    if (needH && !needV)
        needV = m_totalSize.height() > h - extent;
    if (needV && !needH)
        needH = m_totalSize.width() > w - extent;
    const int cw = std::max(0, w - (needV ? extent : 0));
    const int ch = std::max(0, h - (needH ? extent : 0));
    m_horizontal->setVisible(needH);
    m_vertical->setVisible(needV);
    if (needH) {
        m_horizontal->setGeometry(0, ch, cw, extent);
        m_horizontal->setRange(0, std::max(0, m_totalSize.width() - cw));
        m_horizontal->setPageStep(std::max(1, cw));
        m_horizontal->setSingleStep(std::max(1, m_totalSize.width() / 100));
    } else {
        m_horizontal->setValue(0);
    }
    if (needV) {
        m_vertical->setGeometry(cw, 0, extent, ch);
        m_vertical->setRange(0, std::max(0, m_totalSize.height() - ch));
        m_vertical->setPageStep(std::max(1, ch));
        m_vertical->setSingleStep(std::max(1, m_totalSize.height() / 100));
    } else {
        m_vertical->setValue(0);
    }
}

void CImageViewer::OnPrepareDC()
{
    if (!m_image)
        return;
    const QSize client = ClientSize();
    const ViewGeometry g =
        ComputeViewGeometry(client.width(), client.height(), m_image->width(), m_image->height(), m_zoom);
    if (!g.valid)
        return;
    m_offsetX = g.offsetX;
    m_offsetY = g.offsetY;
    m_zoom = g.zoom;
    const int cw = client.width();
    const int ch = client.height();
    if ((cw == width() || ch == height()) && std::abs(g.scaledWidth - cw) <= kScrollSlack &&
        std::abs(g.scaledHeight - ch) <= kScrollSlack)
        return;
    const QSize scaled(g.scaledWidth, g.scaledHeight);
    if (scaled != m_lastScrollSize) {
        m_lastScrollSize = scaled;
        SetScrollSizes(scaled);
    }
}

POINT CImageViewer::ClientToPicture(POINT client)
{
    OnPrepareDC();
    const QPoint scroll = GetScrollPosition();
    const int zoom = std::max(1, m_zoom);
    return POINT{MulDiv(client.x + scroll.x(), 100, zoom) + m_offsetX,
                 MulDiv(client.y + scroll.y(), 100, zoom) + m_offsetY};
}

POINT CImageViewer::PictureToClient(POINT picture)
{
    OnPrepareDC();
    const QPoint scroll = GetScrollPosition();
    const int zoom = std::max(1, m_zoom);
    return POINT{MulDiv(picture.x - m_offsetX, zoom, 100) - scroll.x(),
                 MulDiv(picture.y - m_offsetY, zoom, 100) - scroll.y()};
}

QRect CImageViewer::ClientRectOfPicture(const RECT& picture)
{
    const POINT a = PictureToClient(POINT{picture.left, picture.top});
    const POINT b = PictureToClient(POINT{picture.right, picture.bottom});
    const RECT r = Normalized(a, b);
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

void CImageViewer::paintEvent(QPaintEvent* event)
{
    OnPrepareDC();
    const QSize client = ClientSize();
    const QRect clip = event->rect().intersected(QRect(QPoint(0, 0), client));
    QPainter painter(this);
    painter.setClipRect(clip);
    painter.fillRect(clip, kBackground);
    if (!m_image || m_image->isNull())
        return;
    const QPoint scroll = GetScrollPosition();
    const double scale = std::max(1, m_zoom) / 100.0;
    QTransform transform;
    transform.translate(-scroll.x(), -scroll.y());
    transform.scale(scale, scale);
    transform.translate(-m_offsetX, -m_offsetY);
    painter.setTransform(transform);

    const int w = m_image->width();
    const int h = m_image->height();
    painter.setPen(m_shadowPen);
    painter.drawLine(QPoint(w, 7), QPoint(w, h));
    painter.drawLine(QPoint(7, h), QPoint(w, h));

    m_lastPaintDirect = m_zoom == 100;
    if (!m_lastPaintDirect)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPoint(0, 0), *m_image);

    const RECT& s = m_selection;
    if (m_dragging) {
        // The rubber band while dragging: a dotted frame one pixel wide on the screen.
        QPen dotted(Qt::black, 0, Qt::DotLine);
        dotted.setCosmetic(true);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)).normalized());
    } else if (s.left != s.right || s.top != s.bottom) {
        painter.setPen(m_selectionPen);
        painter.drawLine(QPoint(s.left, s.top), QPoint(s.right, s.top));
        painter.drawLine(QPoint(s.right, s.top), QPoint(s.right, s.bottom));
        painter.drawLine(QPoint(s.right, s.bottom), QPoint(s.left, s.bottom));
        painter.drawLine(QPoint(s.left, s.bottom), QPoint(s.left, s.top));
    }
}

void CImageViewer::resizeEvent(QResizeEvent* event)
{
    CDFVView::resizeEvent(event);
    PlaceScrollBars();
}

void CImageViewer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CDFVView::mousePressEvent(event);
        return;
    }
    update(ClientRectOfPicture(m_selection).normalized().adjusted(-10, -10, 10, 10));
    m_dragging = true;
    m_dragStart = event->position().toPoint();
    m_selection = RECT{};
}

void CImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        CDFVView::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_selection = Normalized(ClientToPicture(POINT{m_dragStart.x(), m_dragStart.y()}), ClientToPicture(POINT{at.x(), at.y()}));
    update();
}

void CImageViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        CDFVView::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    update();
}

void CImageViewer::keyReleaseEvent(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_C || event->key() == Qt::Key_V)) {
        const int turn = event->key() == Qt::Key_C ? kTurnClockwise : kTurnCounterClockwise;
        if (const QImage* turned = ImageHistory().RotateFlipCurrentImage(this, turn))
            ShowImage(turned);
    }
    CDFVView::keyReleaseEvent(event);
}

void CImageViewer::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) || !m_vertical->isVisibleTo(this) ? m_horizontal
                                                                                                  : m_vertical;
    if (bar->isVisibleTo(this))
        QApplication::sendEvent(bar, event);
    else
        CDFVView::wheelEvent(event);
}
