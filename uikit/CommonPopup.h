#pragma once
// The borderless skinned base of the popup dialogs: rounded corners, the
// popup skin painted as a nine-grid, the caption on the title band, and dragging
// by that band. The skin is the board library's unless the module sets its own with
// SetModuleFrameSkin before it makes a dialog; one dialog whose look differs sets
// m_frameSkin in its constructor (or overrides PreInitDialog). A popup that must not
// move (a viewer laid over its host) clears m_bDragByCaption; a press in the band
// then reaches the window as usual.
#include "uikit/BaseDlg.h"

class CCommonPopup : public CBaseDlg {
public:
    CCommonPopup(UINT templateId, QWidget* parent);

    static void SetModuleFrameSkin(const FrameSkin& skin);
    static const FrameSkin& ModuleFrameSkin();

protected:
    void PreInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    FrameSkin m_frameSkin;
    // A press in the title band drags the window (on for every popup unless cleared).
    int m_bDragByCaption = 1;
};
