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
    FrameMessage(m_frameSkin, message, lParam);
    return CBaseDlg::WindowProc(message, wParam, lParam);
}
