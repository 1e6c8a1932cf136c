#include "gearnook/CProgressSkin.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr UINT_PTR kGlideTimer = 10;

QColor FromColorRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

CProgressSkin::CProgressSkin(QWidget* parent) : QWidget(parent), MessageWindow(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CProgressSkin::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

void CProgressSkin::SetPos(int position)
{
    m_pos = std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    update();
}

LRESULT CProgressSkin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PSM_MOVETO:
        MoveTo(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kGlideTimer)
            Step();
        else
            platform::KillTimer(GetSafeHwnd(), wParam);
        return 0;
    case PBM_SETPOS: {
        const int previous = m_pos;
        SetPos(static_cast<int>(wParam));
        return previous;
    }
    case PBM_GETPOS:
        return m_pos;
    case PBM_SETRANGE:
        SetRange(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CProgressSkin::MoveTo(int target, int intervalMs)
{
    m_nTarget = target;
    if (target == m_pos) {
        platform::KillTimer(GetSafeHwnd(), kGlideTimer);
        m_gliding = false;
        SetPos(target);
        return;
    }
    m_gliding = platform::SetTimer(GetSafeHwnd(), kGlideTimer, static_cast<UINT>(std::max(intervalMs, 1))) != 0;
}

// One tenth of the way left plus one unit, never past the target.
void CProgressSkin::Step()
{
    const int c = m_pos;
    const int t = m_nTarget;
    int next = 0;
    if (c < t)
        next = std::min(t, static_cast<int>(c + 1 + (t - c) * 0.1));
    else
        next = std::max(t, static_cast<int>(c - 1 + (t - c) * 0.1));
    SetPos(next);
    if (m_pos == t) {
        platform::KillTimer(GetSafeHwnd(), kGlideTimer);
        m_gliding = false;
    }
}

void CProgressSkin::paintEvent(QPaintEvent*)
{
    if (m_hBkBitmap.isNull())
        return;
    QPainter painter(this);
    const int cw = width();
    const int ch = height();
    const int w = m_hBkBitmap.width();
    const int s = w / 3;
    painter.drawImage(QPoint(0, 0), m_hBkBitmap, QRect(0, 0, s, ch));
    for (int x = s; s > 0 && x < cw - s; x += s)
        painter.drawImage(QPoint(x, 0), m_hBkBitmap, QRect(s, 0, s, ch));
    painter.drawImage(QPoint(cw - s, 0), m_hBkBitmap, QRect(w - s, 0, s, ch));

    const int left = m_rcMargin.left;
    const int top = m_rcMargin.top;
    const int right = cw - m_rcMargin.right;
    const int bottom = ch - m_rcMargin.bottom;
    if (m_upper != m_lower && right > left && bottom > top) {
        const int barRight = std::min(
            right, left + static_cast<int>(static_cast<double>(m_pos - m_lower) * (right - left) / (m_upper - m_lower)));
        if (barRight > left)
            painter.fillRect(QRect(QPoint(left, top), QPoint(barRight - 1, bottom - 1)), FromColorRef(m_clrBar));
    }
    if (!m_text.isEmpty()) {
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, cw);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}
