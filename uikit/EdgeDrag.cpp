#include "uikit/EdgeDrag.h"

#include <QPainter>

#include "uikit/WinUser.h"

namespace {

constexpr int kEdge = 4;
constexpr int kCorner = 9;
const QColor kFrameColour(172, 172, 172);

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool MovesLeft(int hit) { return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT; }
bool MovesRight(int hit) { return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT; }
bool MovesTop(int hit) { return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT; }
bool MovesBottom(int hit) { return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT; }

}  // namespace

SizingZone HitTestZone(const RECT& w, POINT point)
{
    const struct {
        RECT rect;
        SizingZone zone;
    } zones[] = {
        {{w.left + kCorner, w.top, w.right - kCorner, w.top + kEdge}, {HTTOP, IDC_SIZENS}},
        {{w.left + kCorner, w.bottom - kEdge, w.right - kCorner, w.bottom}, {HTBOTTOM, IDC_SIZENS}},
        {{w.left, w.top + kCorner, w.left + kEdge, w.bottom - kCorner}, {HTLEFT, IDC_SIZEWE}},
        {{w.right - kEdge, w.top + kCorner, w.right, w.bottom - kCorner}, {HTRIGHT, IDC_SIZEWE}},
        {{w.left, w.top, w.left + kCorner, w.top + kCorner}, {HTTOPLEFT, IDC_SIZENWSE}},
        {{w.right - kCorner, w.bottom - kCorner, w.right, w.bottom}, {HTBOTTOMRIGHT, IDC_SIZENWSE}},
        {{w.right - kCorner, w.top, w.right, w.top + kCorner}, {HTTOPRIGHT, IDC_SIZENESW}},
        {{w.left, w.bottom - kCorner, w.left + kCorner, w.bottom}, {HTBOTTOMLEFT, IDC_SIZENESW}},
    };
    for (const auto& z : zones) {
        if (Inside(z.rect, point))
            return z.zone;
    }
    return {};
}

RECT ApplyDrag(const RECT& rect, int hit, POINT point, int minWidth, int minHeight)
{
    RECT t = rect;
    const bool left = MovesLeft(hit);
    const bool right = MovesRight(hit);
    const bool top = MovesTop(hit);
    const bool bottom = MovesBottom(hit);
    if (left)
        t.left = point.x;
    if (right)
        t.right = point.x;
    if (top)
        t.top = point.y;
    if (bottom)
        t.bottom = point.y;
    if (minHeight != 0) {
        if (top && t.bottom - t.top < minHeight)
            t.top = t.bottom - minHeight;
        if (bottom && t.bottom - t.top < minHeight)
            t.bottom = t.top + minHeight;
    }
    if (minWidth != 0) {
        if (left && t.right - t.left < minWidth)
            t.left = t.right - minWidth;
        if (right && t.right - t.left < minWidth)
            t.right = t.left + minWidth;
    }
    return t;
}

Qt::CursorShape SizingCursorShape(int cursorId)
{
    switch (cursorId) {
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

RECT WindowRectInClient(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QPoint topLeft = window.isWindow() ? window.mapFromGlobal(frame.topLeft()) : frame.topLeft() - window.pos();
    return RECT{topLeft.x(), topLeft.y(), topLeft.x() + frame.width(), topLeft.y() + frame.height()};
}

void MoveWindowTo(QWidget& window, const RECT& rect)
{
    // The rectangle is the whole window; the client area goes inside its frame.
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QPoint topLeft =
        window.isWindow() ? window.mapToGlobal(QPoint(rect.left, rect.top)) : window.pos() + QPoint(rect.left, rect.top);
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    window.setGeometry(QRect(topLeft, QSize(rect.Width(), rect.Height())).marginsRemoved(margins));
    window.raise();
    window.update();
}

CSizingFrame::CSizingFrame() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CSizingFrame::ShowFor(const QWidget& window, const RECT& rect)
{
    const QPoint topLeft = window.mapToGlobal(QPoint(rect.left, rect.top));
    setGeometry(QRect(topLeft, QSize(rect.Width(), rect.Height())).adjusted(1, 1, -1, -1));
    show();
    raise();
}

void CSizingFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(kFrameColour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
