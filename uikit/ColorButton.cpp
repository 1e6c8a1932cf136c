#include "uikit/ColorButton.h"

#include <QPainter>

#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr UINT kTextAutomatic = 414;
constexpr UINT kTextMoreColours = 415;
const QRect kSwatch(QPoint(3, 13), QPoint(13, 18));  // (3, 13) to (14, 19), right and bottom outside

}  // namespace

CColorButton::CColorButton()
    : MessageWindow(this), m_defaultText(LangQString(kTextAutomatic)), m_customText(LangQString(kTextMoreColours))
{
}

void CColorButton::SetColour(COLORREF colour)
{
    m_colour = colour;
    update();
}

void CColorButton::TellParent(UINT message, COLORREF colour)
{
    if (QWidget* parent = parentWidget())
        platform::SendMessage(platform::HandleOf(parent), message, colour,
                              static_cast<LPARAM>(platform::GetDlgCtrlID(this)));
}

void CColorButton::OnClicked()
{
    m_popupOpen = TRUE;
    const QPoint at = mapToGlobal(QPoint(0, height()));
    m_popup = new CColourPopup(POINT{at.x(), at.y()}, m_colour, GetSafeHwnd(), m_defaultText, m_customText);
    TellParent(WM_COLORPICK_OPENED, m_colour);
}

void CColorButton::DrawFace(QPainter& painter)
{
    CBtnSkin::DrawFace(painter);
    if (!isEnabled())
        return;
    painter.fillRect(kSwatch, ToQColor(m_colour == CLR_DEFAULT ? m_defaultColour : m_colour));
}

LRESULT CColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto colour = static_cast<COLORREF>(wParam);
    switch (message) {
    case WM_COLORPICK_CHANGED:
        if (m_trackSelection)
            SetColour(colour);
        TellParent(WM_COLORPICK_CHANGED, colour);
        return 1;
    case WM_COLORPICK_ACCEPTED: {
        m_popupOpen = FALSE;
        const COLORREF before = m_colour;
        SetColour(colour);
        TellParent(WM_COLORPICK_CLOSED, colour);
        TellParent(WM_COLORPICK_ACCEPTED, colour);
        if (colour != before)
            TellParent(WM_COLORPICK_CHANGED, colour);
        return 1;
    }
    case WM_COLORPICK_CANCELLED:
        m_popupOpen = FALSE;
        SetColour(colour);
        TellParent(WM_COLORPICK_CLOSED, colour);
        TellParent(WM_COLORPICK_CANCELLED, colour);
        return 1;
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}
