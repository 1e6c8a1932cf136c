#pragma once
// A colour-slot button of the board colour presets: slot n (0 to 4) shows the colour
// of the option "option.board.color<n + 1>" as a 13 x 13 swatch at (5, 5) over its
// image. A left click is an ordinary button click for the owner; a right click opens
// the colour popup under the button, and an accepted colour is stored in the option
// and the settings saved at once.
#include <string>

#include "inkvale/ui/BoardColorOptions.h"
#include "platform/ui/Window.h"
#include "uikit/GdipButtonStyle.h"

class CGdipButtonStyleEx : public CGdipButtonStyle, public platform::MessageWindow {
public:
    CGdipButtonStyleEx();

    // Set by the owner before it creates the button.
    void SetColorSlot(int slot) { m_nSlot = slot; }
    void SetColorOptions(IBoardColorOptions* options) { m_pOptions = options; }
    int GetColorSlot() const { return m_nSlot; }
    // "option.board.color1" for slot 0, and so on.
    std::wstring OptionName() const;
    COLORREF GetSlotColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OpenPalette();

    int m_nSlot = 0;
    IBoardColorOptions* m_pOptions = nullptr;
};
