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
    if (m_bDragByCaption || message != WM_LBUTTONDOWN)
        FrameMessage(m_frameSkin, message, lParam);
    return CBaseDlg::WindowProc(message, wParam, lParam);
}
