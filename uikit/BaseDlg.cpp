#include "uikit/BaseDlg.h"

#include <QPainter>

#include "uikit/SysColors.h"
#include "uikit/WindowShape.h"

namespace {

// The box and popup skins: columns 0-25-350-400 and rows 0-34-113-167.
constexpr RECT kFrameCells[9] = {{0, 0, 25, 34},    {25, 0, 350, 34},    {350, 0, 400, 34},
                                 {0, 34, 25, 113},  {25, 34, 350, 113},  {350, 34, 400, 113},
                                 {0, 113, 25, 167}, {25, 113, 350, 167}, {350, 113, 400, 167}};
constexpr COLORREF kBodyColour = RGB(244, 245, 247);
constexpr int kCaptionMargin = 24;
constexpr int kCaptionBottom = 28;
constexpr int kCornerEllipse = 6;
constexpr int kTitleBand = 33;

}  // namespace

CBaseDlg::CBaseDlg(UINT templateId, QWidget* parent) : CResizableDialogEx(templateId, parent) {}

void CBaseDlg::OnOK() {}

void CBaseDlg::OnCancel() {}

void CBaseDlg::SetPanelBrush(std::optional<QColor> brush)
{
    m_panelBrush = std::move(brush);
    update();
}

BOOL CBaseDlg::OnEraseBkgnd(QPainter& painter)
{
    if (m_panelBrush && !isWindow())
        painter.fillRect(rect(), *m_panelBrush);
    return CResizableDialogEx::OnEraseBkgnd(painter);
}

void CBaseDlg::ApplyFrameSkin(const FrameSkin& skin)
{
    SetNineGridRects(kFrameCells);
    const SkinImage& picture = GetSkinImage(skin.imageSlot);
    SetBackgroundBitmap(picture.bitmap, picture.colour);
    SetBackgroundMode(kModeNineGrid);
    SetTitleFont(GetSkinFont(skin.captionFont).font);
    m_captionFormat = DT_LEFT;
    m_staticBrush = ToQColor(kBodyColour);
}

void CBaseDlg::FrameMessage(const FrameSkin& skin, UINT message, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN && GET_Y_LPARAM(lParam) < kTitleBand)
        platform::PostMessage(GetSafeHwnd(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
    if (message != WM_SIZE)
        return;
    const int width = GET_X_LPARAM(lParam);
    const int height = GET_Y_LPARAM(lParam);
    SetRoundedWindowShape(*this, width, height, kCornerEllipse);
    m_rcCaption = RECT{kCaptionMargin, skin.captionInset, width - kCaptionMargin, kCaptionBottom};
}
