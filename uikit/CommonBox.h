#pragma once
// The borderless skinned base of a message box and other boxes: rounded corners, the
// box skin painted as a nine-grid, the caption on the title band, and dragging
// by that band. A module whose look differs sets m_frameSkin in its constructor (or
// overrides PreInitDialog).
#include "uikit/BaseDlg.h"

class CCommonBox : public CBaseDlg {
public:
    CCommonBox(UINT templateId, QWidget* parent);

protected:
    void PreInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    FrameSkin m_frameSkin;
};
