#pragma once
// The colour button: a bitmap button that shows the current colour as a small swatch
// and opens the colour popup below itself when clicked. It tells its parent with the
// WM_COLORPICK_* messages (wParam the colour, lParam its control id): OPENED when the
// popup opens, CHANGED for every item the user moves over, CLOSED and then ACCEPTED or
// CANCELLED when the popup ends, and CHANGED once more after an accept that changed
// the colour.
#include <QPointer>

#include "platform/ui/Window.h"
#include "uikit/BtnSkin.h"
#include "uikit/ColourPopup.h"

class CColorButton : public CBtnSkin, public platform::MessageWindow {
public:
    CColorButton();

    COLORREF GetColour() const { return m_colour; }
    void SetColour(COLORREF colour);
    void SetDefaultColour(COLORREF colour) { m_defaultColour = colour; }
    void SetDefaultText(const QString& text) { m_defaultText = text; }
    void SetCustomText(const QString& text) { m_customText = text; }
    // With tracking on, the button follows the item under the mouse while the popup is open.
    void SetTrackSelection(BOOL track) { m_trackSelection = track; }
    BOOL IsPopupOpen() const { return m_popupOpen; }
    CColourPopup* GetPopup() const { return m_popup; }

protected:
    void OnClicked() override;
    void DrawFace(QPainter& painter) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void TellParent(UINT message, COLORREF colour);

    COLORREF m_colour = CLR_DEFAULT;
    COLORREF m_defaultColour = 0;
    QString m_defaultText;
    QString m_customText;
    BOOL m_popupOpen = FALSE;
    BOOL m_trackSelection = FALSE;
    QPointer<CColourPopup> m_popup;
};
