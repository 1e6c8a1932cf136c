#include "uikit/SliderCtrlEx.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "uikit/ChildControl.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/WinUser.h"

namespace {

constexpr int kPieces = 3;
constexpr int kChannelThickness = 4;
const QSize kBareThumb(10, 10);  // the thumb's size without a thumb picture

}  // namespace

CSliderCtrlEx::CSliderCtrlEx()
{
    hide();
    setRange(0, 100);
}

CSliderCtrlEx::~CSliderCtrlEx() = default;

void CSliderCtrlEx::Attach(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setOrientation((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    // A vertical trackbar has its minimum at the top.
    setInvertedAppearance(false);
    AttachChildControl(*this, style, rect, parent, id);
    setVisible((style & WS_VISIBLE) != 0);
}

BOOL CSliderCtrlEx::Create(DWORD style, const RECT& rect, QWidget* parent, SkinBitmap channel, SkinBitmap thumb,
                           UINT id)
{
    if (!parent)
        return FALSE;
    m_pieces = channel ? SplitStrip(*channel, kPieces) : std::vector<QImage>{};
    m_thumb = thumb ? thumb->copy() : QImage();
    Attach(style, rect, parent, id);
    return TRUE;
}

BOOL CSliderCtrlEx::Create(DWORD style, const RECT& rect, QWidget* parent, UINT channelId, UINT thumbId, UINT id)
{
    const QImage channel = LoadBitmapResource(channelId);
    const QImage thumb = LoadBitmapResource(thumbId);
    return Create(style, rect, parent, channel.isNull() ? nullptr : &channel, thumb.isNull() ? nullptr : &thumb, id);
}

void CSliderCtrlEx::SetRange(int minimum, int maximum) { setRange(minimum, maximum); }

void CSliderCtrlEx::SetPos(int position)
{
    setValue(position);
    update();
}

void CSliderCtrlEx::SetBackgroundBrush(std::optional<QColor> brush)
{
    m_brush = std::move(brush);
    update();
}

QSize CSliderCtrlEx::ThumbSize() const { return m_thumb.isNull() ? kBareThumb : m_thumb.size(); }

RECT CSliderCtrlEx::GetChannelRect() const
{
    const QSize thumb = ThumbSize();
    if (IsVertical()) {
        const int left = (width() - kChannelThickness) / 2;
        return RECT{left, thumb.height() / 2, left + kChannelThickness, height() - (thumb.height() + 1) / 2};
    }
    const int top = (height() - kChannelThickness) / 2;
    return RECT{thumb.width() / 2, top, width() - (thumb.width() + 1) / 2, top + kChannelThickness};
}

RECT CSliderCtrlEx::GetThumbRect() const
{
    const RECT channel = GetChannelRect();
    const QSize thumb = ThumbSize();
    const int span = maximum() - minimum();
    const double f = span > 0 ? static_cast<double>(value() - minimum()) / span : 0.0;
    if (IsVertical()) {
        const int centre = channel.top + static_cast<int>(f * channel.Height() + 0.5);
        const int top = centre - thumb.height() / 2;
        return RECT{0, top, width(), top + thumb.height()};
    }
    const int centre = channel.left + static_cast<int>(f * channel.Width() + 0.5);
    const int left = centre - thumb.width() / 2;
    return RECT{left, 0, left + thumb.width(), height()};
}

int CSliderCtrlEx::PositionAt(POINT point) const
{
    const RECT channel = GetChannelRect();
    // A vertical slider runs along the channel's top and bottom, a horizontal one
    // along its left and right.
    const int start = IsVertical() ? channel.top : channel.left;
    const int end = IsVertical() ? channel.bottom : channel.right;
    const int coordinate = IsVertical() ? point.y : point.x;
    if (end == start)
        return minimum();
    const double f = static_cast<double>(coordinate - start) / (end - start);
    return static_cast<int>(minimum() + f * (maximum() - minimum()) + 0.5);
}

bool CSliderCtrlEx::TrackTo(const QPoint& point)
{
    const int position = std::clamp(PositionAt(POINT{point.x(), point.y()}), minimum(), maximum());
    if (position == value())
        return false;
    SetPos(position);
    return true;
}

void CSliderCtrlEx::Notify(UINT code)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    platform::PostMessage(platform::HandleOf(parent), IsVertical() ? WM_VSCROLL : WM_HSCROLL,
                          MAKEWPARAM(code, static_cast<unsigned>(value())),
                          static_cast<LPARAM>(platform::HandleOf(this).ToWParam()));
}

void CSliderCtrlEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_bDragging = true;
    setFocus();
    if (TrackTo(event->position().toPoint())) {
        m_bMoved = true;
        Notify(TB_THUMBTRACK);
    }
}

void CSliderCtrlEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (TrackTo(event->position().toPoint())) {
        m_bMoved = true;
        Notify(TB_THUMBTRACK);
    }
}

void CSliderCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bDragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_bDragging = false;
    if (TrackTo(event->position().toPoint())) {
        Notify(TB_ENDTRACK);
        m_bMoved = true;
    }
    if (m_bMoved) {
        Notify(TB_THUMBPOSITION);
        m_bMoved = false;
    }
    NotifyReleased();
}

void CSliderCtrlEx::NotifyReleased()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int id = platform::GetDlgCtrlID(this);
    NMHDR header{platform::HandleOf(this), static_cast<UINT_PTR>(id), NM_RELEASEDCAPTURE};
    platform::SendMessage(platform::HandleOf(parent), WM_NOTIFY, static_cast<WPARAM>(id),
                          reinterpret_cast<LPARAM>(&header));
}

void CSliderCtrlEx::DrawChannel(QPainter& painter, const QRect& area) const
{
    if (static_cast<int>(m_pieces.size()) != kPieces)
        return;
    const QImage& start = m_pieces[0];
    const QImage& middle = m_pieces[1];
    const QImage& end = m_pieces[2];
    const bool vertical = IsVertical();
    // Pieces go along the top edge (across) or the left edge (down), one piece size apart.
    const int a = vertical ? start.height() : start.width();
    const int far = vertical ? area.bottom() + 1 : area.right() + 1;
    if (a <= 0)
        return;
    const auto at = [vertical](int offset) { return vertical ? QPoint(0, offset) : QPoint(offset, 0); };
    painter.drawImage(at(0), start);
    for (int offset = a; offset + a <= far - a; offset += a)
        painter.drawImage(at(offset), middle);
    painter.drawImage(at(far - 2 * a), middle);
    painter.drawImage(at(far - a), end);
}

void CSliderCtrlEx::DrawThumb(QPainter& painter) const
{
    if (m_thumb.isNull())
        return;
    const RECT r = GetThumbRect();
    const int x = r.left + (r.right - m_thumb.width() - r.left) / 2;
    const int y = r.top + (r.bottom - m_thumb.height() - r.top) / 2;
    painter.drawImage(QPoint(x, y), m_thumb);
}

void CSliderCtrlEx::paintEvent(QPaintEvent*)
{
    // The trackbar never paints itself: the channel over the whole control, then the thumb.
    QPainter painter(this);
    if (m_brush)
        painter.fillRect(rect(), *m_brush);
    DrawChannel(painter, rect());
    DrawThumb(painter);
}
