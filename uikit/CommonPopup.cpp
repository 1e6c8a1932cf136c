#include "uikit/CommonPopup.h"

#include "uikit/BoardSkinTables.h"

CCommonPopup::CCommonPopup(UINT templateId, QWidget* parent)
    : CBaseDlg(templateId, parent), m_frameSkin{kSkinCommonPopupBg, 0, 6}
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void CCommonPopup::PreInitDialog()
{
    ApplyFrameSkin(m_frameSkin);
    CBaseDlg::PreInitDialog();
}

LRESULT CCommonPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        FitFrameToSize(m_frameSkin, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    DragByTitleBand(message, lParam);
    return CBaseDlg::WindowProc(message, wParam, lParam);
}
