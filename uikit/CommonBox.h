#pragma once
// The borderless skinned base of a message box and other boxes: rounded corners, the
// box skin painted as a nine-grid, the caption on the title band, and dragging
// by that band. The skin is the board library's unless the module sets its own with
// SetModuleFrameSkin before it makes a dialog; one dialog whose look differs sets
// m_frameSkin in its constructor (or overrides PreInitDialog).
#include "uikit/BaseDlg.h"

class CCommonBox : public CBaseDlg {
public:
    CCommonBox(UINT templateId, QWidget* parent);

    static void SetModuleFrameSkin(const FrameSkin& skin);
    static const FrameSkin& ModuleFrameSkin();

protected:
    void PreInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    FrameSkin m_frameSkin;
};
