#include "inkvale/record/VolumeCtrlDlg.h"

#include <QEvent>

#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "platform/ui/Messages.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kPanelRow = 4108;
constexpr int kTrackImage = 43;
constexpr int kThumbImage = 44;
constexpr DWORD kSliderStyle = 0x5000045A;
constexpr int kVolumeMax = 254;
constexpr int kPageSize = 5;

}  // namespace

CVolumeCtrlDlg::CVolumeCtrlDlg(int kind, QWidget* anchor, ShellContext& context, QWidget* parent)
    : CBaseDlg(kTemplateId, parent), m_nKind(kind), m_anchor(anchor), m_context(context)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
}

CVolumeCtrlDlg::~CVolumeCtrlDlg()
{
    if (m_context.volumeDlg == this)
        m_context.volumeDlg = nullptr;
}

void CVolumeCtrlDlg::OnVolumeButton(int kind, QWidget* anchor, ShellContext& context, QWidget* parent)
{
    if (CVolumeCtrlDlg* open = context.volumeDlg) {
        if (open->Kind() == kind)
            open->DestroyWindow();
        return;
    }
    auto* panel = new CVolumeCtrlDlg(kind, anchor, context, parent);
    context.volumeDlg = panel;
    panel->Create();
    panel->show();
}

void CVolumeCtrlDlg::PreInitDialog()
{
    const SkinLayoutItem& row = GetSkinLayout(kPanelRow);
    resize(row.cx, row.cy);
    if (m_anchor)
        move(m_anchor->mapToGlobal(QPoint(0, m_anchor->height())));
    setStyleSheet(QStringLiteral("CVolumeCtrlDlg { border: 1px solid gray; }"));
    SetPanelBrush(QColor(Qt::white));
    const RECT client{0, 0, width(), height()};
    const SkinLayoutItem& mute = GetSkinLayout(static_cast<int>(kMuteId));
    const RECT at = CalcAnchoredRect(client, mute);
    m_mute.Create(QStringLiteral("Mute"), WS_CHILD | BS_OWNERDRAW, RECT{at.left, at.top, at.left, at.top}, this, kMuteId);
    m_mute.SetImage(mute.bitmap, mute.frames);
    m_mute.SizeToImage();
    if (const auto& font = GetSkinFont(kInkFontNormal).font)
        m_mute.setFont(*font);
    m_mute.show();
    const RECT sliderAt = CalcAnchoredRect(client, GetSkinLayout(static_cast<int>(kSliderId)));
    m_slider.Create(kSliderStyle, sliderAt, this, GetSkinImage(kTrackImage).bitmap, GetSkinImage(kThumbImage).bitmap,
                    kSliderId);
    m_slider.SetRange(0, kVolumeMax);
    m_slider.setPageStep(kPageSize);
    m_slider.show();
    CBaseDlg::PreInitDialog();
}

BOOL CVolumeCtrlDlg::OnInitDialog()
{
    CBaseDlg::OnInitDialog();
    m_slider.setFocus();
    return TRUE;
}

void CVolumeCtrlDlg::OnCancel() { DestroyWindow(); }

void CVolumeCtrlDlg::OnDestroy()
{
    m_closing = true;
    if (m_context.volumeDlg == this)
        m_context.volumeDlg = nullptr;
    CBaseDlg::OnDestroy();
    deleteLater();
}

LRESULT CVolumeCtrlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCloseMessage && wParam == 1) {
        DestroyWindow();
        return 0;
    }
    return CBaseDlg::WindowProc(message, wParam, lParam);
}

// Losing activation closes the panel, through its own queue so that a press on a
// title-bar button that took the activation runs after the close.
bool CVolumeCtrlDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && !m_closing)
        platform::PostMessage(GetSafeHwnd(), kCloseMessage, 1, 0);
    return CBaseDlg::event(event);
}
