#pragma once
// The pen-colour button of the toolbars: an image button that shows its colour as a
// bar at (3, 13)-(14, 19) and, when clicked, opens the kit's colour popup under
// itself (above itself near the bottom of the screen). It tells its parent with
// WM_COMMAND (its control id in the low word, its handle in lParam) and these codes
// in the high word:
//   7  the popup opened;
//   1  the colour changed, and each time the popup's hot item changes;
//   8  the popup closed, followed by
//   9  the colour was accepted (then 1 when it differs from the old one), or
//  10  the choice was cancelled (the old colour stays).
#include <QPointer>

#include "platform/ui/Window.h"
#include "uikit/ColourPopup.h"
#include "uikit/GdipButtonStyle.h"

class CGdipColorButton : public CGdipButtonStyle, public platform::MessageWindow {
public:
    enum Code : UINT { kCodeChanged = 1, kCodeOpened = 7, kCodeClosed = 8, kCodeAccepted = 9, kCodeCancelled = 10 };

    CGdipColorButton();

    // CLR_DEFAULT (automatic) paints the default colour.
    COLORREF GetColor() const { return m_crColor; }
    void SetColor(COLORREF colour);
    void SetDefaultColor(COLORREF colour) { m_crDefaultColor = colour; }
    void SetDefaultText(const QString& text) { m_strDefaultText = text; }
    void SetCustomText(const QString& text) { m_strCustomText = text; }
    // x moves the popup's left edge (y is kept for the owners that set it; the popup
    // opens at the button's bottom whatever it is).
    void SetPopupOffset(int x, int y) { m_ptOffset = POINT{x, y}; }
    BOOL IsPopupOpen() const { return m_bPopupOpen; }
    CColourPopup* GetPopup() const { return m_popup; }

protected:
    void OnClicked() override;
    void paintEvent(QPaintEvent* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Notify(UINT code);
    void Repaint();

    COLORREF m_crColor = CLR_DEFAULT;
    COLORREF m_crDefaultColor = 0;
    QString m_strDefaultText = QStringLiteral("Automatic");
    QString m_strCustomText = QStringLiteral("More Colors...");
    BOOL m_bPopupOpen = FALSE;
    POINT m_ptOffset{};
    QPointer<CColourPopup> m_popup;
};
