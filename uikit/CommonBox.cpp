#include "uikit/CommonBox.h"

#include "uikit/BoardSkinTables.h"

namespace {

CBaseDlg::FrameSkin& ModuleFrameSkinStorage()
{
    static CBaseDlg::FrameSkin skin{kSkinCommonBoxBg, 0, 5};
    return skin;
}

}  // namespace

CCommonBox::CCommonBox(UINT templateId, QWidget* parent) : CBaseDlg(templateId, parent), m_frameSkin(ModuleFrameSkin())
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void CCommonBox::SetModuleFrameSkin(const FrameSkin& skin) { ModuleFrameSkinStorage() = skin; }

const CBaseDlg::FrameSkin& CCommonBox::ModuleFrameSkin() { return ModuleFrameSkinStorage(); }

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
