#include "uikit/CommonPopup.h"

#include "uikit/BoardSkinTables.h"

namespace {

CBaseDlg::FrameSkin& ModuleFrameSkinStorage()
{
    static CBaseDlg::FrameSkin skin{kSkinCommonPopupBg, 0, 6};
    return skin;
}

}  // namespace

CCommonPopup::CCommonPopup(UINT templateId, QWidget* parent) : CBaseDlg(templateId, parent), m_frameSkin(ModuleFrameSkin())
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void CCommonPopup::SetModuleFrameSkin(const FrameSkin& skin) { ModuleFrameSkinStorage() = skin; }

const CBaseDlg::FrameSkin& CCommonPopup::ModuleFrameSkin() { return ModuleFrameSkinStorage(); }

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
