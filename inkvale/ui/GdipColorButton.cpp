#include "inkvale/ui/GdipColorButton.h"

#include <QPainter>

#include "uikit/ChildControl.h"
#include "uikit/SysColors.h"

namespace {

constexpr QRect kColourBar(QPoint(3, 13), QPoint(13, 18));  // (3, 13) to (14, 19), right and bottom outside

}  // namespace

CGdipColorButton::CGdipColorButton() : MessageWindow(this) {}

void CGdipColorButton::SetColor(COLORREF colour)
{
    m_crColor = colour;
    if (IsWindowCreated())
        repaint();
}

void CGdipColorButton::Notify(UINT code) { NotifyParentCommand(this, code); }

void CGdipColorButton::Repaint()
{
    repaint();
    RedrawParentArea();
}

void CGdipColorButton::OnClicked()
{
    m_bPopupOpen = TRUE;
    const QPoint at = mapToGlobal(QPoint(m_ptOffset.x, height()));
    m_popup = new CColourPopup(POINT{at.x(), at.y()}, m_crColor, GetSafeHwnd(), m_strDefaultText, m_strCustomText);
    Notify(kCodeOpened);
    RedrawParentArea();
}

LRESULT CGdipColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    const auto colour = static_cast<COLORREF>(wParam);
    switch (message) {
    case WM_COLORPICK_CHANGED:
        Notify(kCodeChanged);
        return 1;
    case WM_COLORPICK_ACCEPTED: {
        m_bPopupOpen = FALSE;
        const COLORREF old = m_crColor;
        m_crColor = colour;
        repaint();
        Notify(kCodeClosed);
        Notify(kCodeAccepted);
        if (colour != old)
            Notify(kCodeChanged);
        RedrawParentArea();
        return 1;
    }
    case WM_COLORPICK_CANCELLED:
        m_bPopupOpen = FALSE;
        m_crColor = colour;
        repaint();
        Notify(kCodeClosed);
        Notify(kCodeCancelled);
        RedrawParentArea();
        return 1;
    default:
        return 0;
    }
}

void CGdipColorButton::paintEvent(QPaintEvent* event)
{
    CGdipButtonStyle::paintEvent(event);
    if (!isEnabled())
        return;
    QPainter painter(this);
    painter.fillRect(kColourBar, ToQColor(m_crColor == CLR_DEFAULT ? m_crDefaultColor : m_crColor));
}
