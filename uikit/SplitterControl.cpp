#include "uikit/SplitterControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kBarThickness = 5;
// How close to its parent's edges a bar may come (the top keeps room for a title and
// a toolbar).
constexpr int kMarginSide = 35;
constexpr int kMarginTop = 90;
const QColor kLineColour(200, 200, 200);

}  // namespace

// The line that follows the mouse during a drag: two 1-pixel lines either side of the
// current position, across the bar's length, over the parent's other children.
class CSplitterControl::DragLine : public QWidget {
public:
    DragLine(QWidget* parent, int orientation) : QWidget(parent), m_orientation(orientation)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(kLineColour);
        if (m_orientation == SPS_VERTICAL) {
            painter.drawLine(0, 0, 0, height() - 1);
            painter.drawLine(2, 0, 2, height() - 1);
        } else {
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 2, width() - 1, 2);
        }
    }

private:
    int m_orientation;
};

CSplitterControl::CSplitterControl() = default;

CSplitterControl::~CSplitterControl() { delete m_line.data(); }

BOOL CSplitterControl::Create(const RECT& rect, QWidget* parent)
{
    if (!parent)
        return FALSE;
    setParent(parent);
    QRect bar = platform::ToQRect(rect);
    if (bar.width() < bar.height()) {
        m_orientation = SPS_VERTICAL;
        bar.setWidth(kBarThickness);
        setCursor(Qt::SizeHorCursor);
    } else {
        m_orientation = SPS_HORIZONTAL;
        bar.setHeight(kBarThickness);
        setCursor(Qt::SizeVerCursor);
    }
    setGeometry(bar);
    platform::SetDlgCtrlID(this, kSplitterControlId);
    m_min = m_max = m_orientation == SPS_VERTICAL ? bar.left() + kBarThickness / 2 : bar.top() + kBarThickness / 2;
    delete m_line.data();
    m_line = new DragLine(parent, m_orientation);
    show();
    return TRUE;
}

void CSplitterControl::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
}

void CSplitterControl::ChangeWidth(QWidget* window, int delta, int side)
{
    if (!window)
        return;
    QRect r = window->geometry();
    if (side == 1)
        r.setRight(r.right() + delta);
    else if (side == 2)
        r.setLeft(r.left() - delta);
    window->setGeometry(r);
}

QPoint CSplitterControl::CentreLine() const
{
    return mapToGlobal(QPoint(width() / 2, height() / 2));
}

void CSplitterControl::ShowLine()
{
    QWidget* parent = parentWidget();
    if (!m_line || !parent)
        return;
    const QPoint at = parent->mapFromGlobal(QPoint(m_x, m_y));
    const QRect bar = geometry();
    if (m_orientation == SPS_VERTICAL)
        m_line->setGeometry(at.x() - 1, bar.top(), 3, bar.height());
    else
        m_line->setGeometry(bar.left(), at.y() - 1, bar.width(), 3);
    m_line->raise();
    m_line->show();
}

void CSplitterControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !parentWidget())
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    grabMouse();
    const QPoint centre = CentreLine();
    m_x = centre.x();
    m_y = centre.y();
    m_start = m_orientation == SPS_VERTICAL ? m_x : m_y;
    ShowLine();
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    QWidget* parent = parentWidget();
    QPoint at = parent->mapFromGlobal(event->globalPosition().toPoint());
    at.setX(std::clamp(at.x(), m_min, std::max(m_min, m_max)));
    at.setY(std::clamp(at.y(), m_min, std::max(m_min, m_max)));
    // Then inside the parent, keeping the margins.
    at.setX(std::max(kMarginSide, std::min(at.x(), parent->width() - kMarginSide)));
    at.setY(std::max(kMarginTop, std::min(at.y(), parent->height() - kMarginSide)));
    const QPoint screen = parent->mapToGlobal(at);
    m_x = screen.x();
    m_y = screen.y();
    ShowLine();
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseReleaseEvent(event);
    if (m_line)
        m_line->hide();
    m_dragging = false;
    if (QWidget* owner = parentWidget()) {
        const QPoint centre = CentreLine();
        int delta = 0;
        if (m_orientation == SPS_VERTICAL) {
            move(pos().x() + (m_x - centre.x()), pos().y());
            delta = m_x - m_start;
        } else {
            move(pos().x(), pos().y() + (m_y - centre.y()));
            delta = m_y - m_start;
        }
        SPLITTER_NMHDR notify{{platform::HandleOf(this), static_cast<UINT_PTR>(platform::GetDlgCtrlID(this)),
                               SPLITTER_MOVED},
                              delta};
        platform::SendMessage(platform::HandleOf(owner), WM_NOTIFY, notify.hdr.idFrom,
                              reinterpret_cast<LPARAM>(&notify));
    }
    releaseMouse();
}

void CSplitterControl::paintEvent(QPaintEvent*) {}
