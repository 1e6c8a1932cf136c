#include "uikit/CommonBox.h"

#include "uikit/BoardSkinTables.h"

CCommonBox::CCommonBox(UINT templateId, QWidget* parent)
    : CBaseDlg(templateId, parent), m_frameSkin{kSkinCommonBoxBg, 0, 5}
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void CCommonBox::PreInitDialog()
{
    ApplyFrameSkin(m_frameSkin);
    CBaseDlg::PreInitDialog();
}

LRESULT CCommonBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        FitFrameToSize(m_frameSkin, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    DragByTitleBand(message, lParam);
    return CBaseDlg::WindowProc(message, wParam, lParam);
}
