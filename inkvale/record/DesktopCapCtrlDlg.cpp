#include "inkvale/record/DesktopCapCtrlDlg.h"

#include "inkvale/ui/InkvaleSkinTables.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kPopupRow = 4482;
constexpr UINT kCaptionText = 1715;
constexpr UINT kCaptureText = 211;
constexpr UINT kCaptureAltText = 212;
constexpr UINT kCancelText = 254;

}  // namespace

CDesktopCapCtrlDlg::CDesktopCapCtrlDlg(QWidget* mainDialog, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_mainDialog(mainDialog)
{
}

CGdipButtonStyle& CDesktopCapCtrlDlg::Button(UINT id)
{
    return id == kCaptureId ? m_capture : id == kCaptureAltId ? m_captureAlt : m_cancel;
}

void CDesktopCapCtrlDlg::PreInitDialog()
{
    const SkinLayoutItem& popup = GetSkinLayout(kPopupRow);
    SetTitleTextColor(popup.captionColour, popup.captionColour2);
    m_captionText = LangText(kCaptionText);
    const RECT client{0, 0, popup.cx, popup.cy};
    int bottom = popup.cy;
    for (auto [id, text] : {std::pair{kCaptureId, kCaptureText}, std::pair{kCaptureAltId, kCaptureAltText},
                            std::pair{kCancelId, kCancelText}}) {
        const SkinLayoutItem& row = GetSkinLayout(static_cast<int>(id));
        const RECT at = CalcAnchoredRect(client, row);
        CGdipButtonStyle& button = Button(id);
        button.Create(LangQString(text), WS_CHILD | BS_OWNERDRAW, RECT{at.left, at.top, at.left, at.top}, this, id);
        button.SetImage(row.bitmap, row.frames);
        button.SizeToImage();
        if (const auto& font = GetSkinFont(kInkFontNormal).font)
            button.setFont(*font);
        button.show();
        bottom = std::max(bottom, static_cast<int>(at.top) + button.height() + 10);
    }
    resize(popup.cx, bottom);
    CCommonPopup::PreInitDialog();
}

BOOL CDesktopCapCtrlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id != kCaptureId && id != kCaptureAltId && id != kCancelId)
        return CCommonPopup::OnCommand(wParam, lParam);
    hide();
    if (id != kCancelId)
        SLATEHALL_DocControlCommand(id == kCaptureId ? DOCTOOL_SCREEN_CAPTURE : DOCTOOL_SCREEN_CAPTURE_ALT, m_mainDialog);
    return TRUE;
}

void CDesktopCapCtrlDlg::OnDestroy()
{
    m_capture.DestroyWindow();
    m_captureAlt.DestroyWindow();
    m_cancel.DestroyWindow();
    CCommonPopup::OnDestroy();
}
