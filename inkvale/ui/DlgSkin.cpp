#include "inkvale/ui/DlgSkin.h"

#include <QMouseEvent>

CDlgSkin::CDlgSkin(UINT templateId, QWidget* parent)
    : QDialog(parent), MessageWindow(this), m_templateId(templateId)
{
    setWindowFlag(Qt::FramelessWindowHint);
}

CDlgSkin::~CDlgSkin() = default;

void CDlgSkin::EnableResize(bool enable)
{
    m_bResize = enable;
    if (enable)
        setMouseTracking(true);
}

void CDlgSkin::SetMinTrackSize(int width, int height)
{
    m_minWidth = width;
    m_minHeight = height;
}

bool CDlgSkin::event(QEvent* event)
{
    UINT message = 0;
    switch (event->type()) {
    case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress: message = WM_LBUTTONDOWN; break;
    case QEvent::MouseButtonRelease: message = WM_LBUTTONUP; break;
    default: return QDialog::event(event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (message != WM_MOUSEMOVE && mouse->button() != Qt::LeftButton)
        return QDialog::event(event);
    const QPoint at = mouse->position().toPoint();
    if (WindowProc(message, 0, MAKELPARAM(at.x(), at.y())) != 0) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

LRESULT CDlgSkin::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (m_bResize && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP))
        return OnResizeMessage(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? 1 : 0;
    return 0;
}

BOOL CDlgSkin::OnResizeMessage(UINT message, POINT point)
{
    if (message == WM_MOUSEMOVE && m_dragZone == -1) {
        const SizingZone zone = HitTestZone(WindowRectInClient(*this), point);
        m_hoverZone = zone.hit;
        m_hoverCursor = zone.cursor;
        if (zone.hit != -1)
            setCursor(SizingCursorShape(zone.cursor));
        else
            unsetCursor();
        return FALSE;
    }
    if (message == WM_LBUTTONDOWN) {
        if (m_dragZone != -1 || m_hoverZone < HTLEFT || m_hoverZone > HTBOTTOMRIGHT)
            return FALSE;
        m_dragZone = m_hoverZone;
        m_hoverZone = -1;
        m_frameDrawn = false;
        m_dragRect = WindowRectInClient(*this);
        setCursor(SizingCursorShape(m_hoverCursor));
        return TRUE;
    }
    if (m_dragZone == -1)
        return FALSE;
    if (message == WM_MOUSEMOVE) {
        m_dragRect = ApplyDrag(m_dragRect, m_dragZone, point, m_minWidth, m_minHeight);
        ShowFrame(true);
        m_frameDrawn = true;
        return TRUE;
    }
    // The release applies the dragged rectangle.
    unsetCursor();
    m_dragZone = -1;
    m_frameDrawn = false;
    m_hoverCursor = 0;
    ShowFrame(false);
    MoveWindowTo(*this, m_dragRect);
    return TRUE;
}

void CDlgSkin::ShowFrame(bool show)
{
    if (!show) {
        if (m_frame)
            m_frame->hide();
        return;
    }
    if (!m_frame)
        m_frame = std::make_unique<CSizingFrame>();
    m_frame->ShowFor(*this, m_dragRect);
}
