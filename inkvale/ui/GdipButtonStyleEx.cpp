#include "inkvale/ui/GdipButtonStyleEx.h"

#include <QMouseEvent>
#include <QPainter>

#include "inkvale/ui/MessageBoxes.h"
#include "platform/ModuleLog.h"
#include "uikit/ColourPopup.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr QRect kSwatch(5, 5, 13, 13);
constexpr COLORREF kPaletteStart = 0xFFFFFF;
constexpr UINT kSettingsNotSavedText = 1747;

}  // namespace

CGdipButtonStyleEx::CGdipButtonStyleEx() : MessageWindow(this) {}

std::wstring CGdipButtonStyleEx::OptionName() const { return L"option.board.color" + std::to_wstring(m_nSlot + 1); }

COLORREF CGdipButtonStyleEx::GetSlotColor() const { return m_pOptions ? m_pOptions->GetColorOption(OptionName()) : 0; }

void CGdipButtonStyleEx::paintEvent(QPaintEvent* event)
{
    CGdipButtonStyle::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(kSwatch, ToQColor(GetSlotColor()));
}

void CGdipButtonStyleEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OpenPalette();
    CGdipButtonStyle::mousePressEvent(event);
}

void CGdipButtonStyleEx::OpenPalette()
{
    platform::LogWriteln(0, L"CGdipButtonStyleEx::OnRButtonDown => %d", m_nSlot);
    const QPoint at = mapToGlobal(QPoint(0, height()));
    new CColourPopup(POINT{at.x(), at.y()}, kPaletteStart, GetSafeHwnd(), QStringLiteral("Automatic"),
                     QStringLiteral("More Colors..."));
}

LRESULT CGdipButtonStyleEx::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_COLORPICK_ACCEPTED:
        if (m_pOptions) {
            // The slot shows only a colour that was stored: when the settings cannot be
            // saved the old colour comes back and the user is told.
            const COLORREF before = m_pOptions->GetColorOption(OptionName());
            m_pOptions->SetColorOption(OptionName(), static_cast<COLORREF>(wParam));
            if (!m_pOptions->SaveOptions()) {
                m_pOptions->SetColorOption(OptionName(), before);
                repaint();
                ShowInfoMessageBox(LangQString(kSettingsNotSavedText).toStdWString().c_str(),
                                   window()->windowTitle().toStdWString().c_str(), this);
            }
            repaint();
        }
        return 1;
    case WM_COLORPICK_CANCELLED:
        repaint();
        return 1;
    case WM_COLORPICK_CHANGED:
        return 1;
    default:
        return 0;
    }
}
