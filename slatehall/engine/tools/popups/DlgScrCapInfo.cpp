#include "slatehall/engine/tools/popups/DlgScrCapInfo.h"

#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>

#include "platform/ui/RectConvert.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/tools/popups/CapturePopupOwner.h"
#include "slatehall/engine/tools/popups/ScreenGrab.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

constexpr UINT_PTR kTimerCapture = 1;
constexpr UINT_PTR kTimerCaptureEarly = 2;
constexpr int kCompactHeight = 100;
unsigned g_firstDelayMs = 500;
unsigned g_secondDelayMs = 200;

// The template's controls are placed in dialog units of the fixed system font.
QRect Units(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 3 / 2, w * 3 / 2, h * 3 / 2); }

RECT LayoutRect(QWidget* parent, int row)
{
    return CalcAnchoredRect(platform::ToRECT(parent->rect()), GetSkinLayout(row));
}

void MakeButton(CGdipButtonStyle& button, QWidget* parent, UINT id, const QString& text, bool tooltip)
{
    const SkinLayoutItem& row = GetSkinLayout(static_cast<int>(id));
    button.Create(tooltip ? QString() : text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, LayoutRect(parent, id), parent,
                  id);
    button.SetImage(row.bitmap, row.frames);
    button.SizeToImage();
    if (tooltip)
        button.SetToolTipText(text);
    else if (const auto& font = GetSkinFont(0).font)
        button.setFont(*font);
}

void MakeText(CStaticColorEx& text, QWidget* parent, int row)
{
    text.Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, LayoutRect(parent, row), parent, 0xFFFF);
    text.SetTextColor(0x333333);
    text.SetBackground(CStaticColorEx::kFrameRect, 0xF7F5F4, static_cast<COLORREF>(-1));
    text.SetTextAlign(0);
    text.SetMultiLine(TRUE);
    if (const auto& font = GetSkinFont(0).font)
        text.setFont(*font);
}

}  // namespace

void CDlgScrCapInfo::SetCaptureDelays(unsigned first, unsigned second)
{
    g_firstDelayMs = first;
    g_secondDelayMs = second;
}

CDlgScrCapInfo::CDlgScrCapInfo(const CapturePopupLayout& layout, std::function<std::wstring()> newCaptureFile)
    : CCommonPopup(kTemplateId, nullptr),
      m_layout(layout),
      m_newCaptureFile(newCaptureFile ? std::move(newCaptureFile) : std::function<std::wstring()>(&NewCaptureFilePath))
{
    // Shown, it stays above the host window, which comes back after a capture.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

CDlgScrCapInfo::~CDlgScrCapInfo()
{
    if (IsWindowCreated())
        DestroyWindow();
}

void CDlgScrCapInfo::PreInitDialog()
{
    const SkinLayoutItem& frame = GetSkinLayout(m_layout.frame);
    setWindowTitle(LangQString(1066));
    resize(frame.cx, frame.cy);
    SetTitleTextColor(frame.captionColour, frame.captionColour2);

    m_byClick = new QRadioButton(LangQString(1079), this);
    platform::SetDlgCtrlID(m_byClick, kPlaceByClickId);
    m_newPage = new QRadioButton(LangQString(1080), this);
    platform::SetDlgCtrlID(m_newPage, kNewPageId);
    m_group = new QGroupBox(this);
    platform::SetDlgCtrlID(m_group, kGroupId);
    const auto fit = [&](QRect r) { return r.intersected(QRect(0, 0, frame.cx - r.left(), frame.cy)); };
    m_byClick->setGeometry(fit(Units(8, 25, 253, 10)));
    m_newPage->setGeometry(fit(Units(8, 38, 253, 10)));
    m_group->setGeometry(fit(Units(7, 68, 299, 72)).adjusted(0, 0, -8, 0));
    m_group->lower();
    QObject::connect(m_byClick, &QRadioButton::clicked, this, [this] { UpdatePlacementHint(); });
    QObject::connect(m_newPage, &QRadioButton::clicked, this, [this] {
        UpdatePlacementHint();
        // Choosing a new page while a capture waits for its click adds it as that page.
        if (m_captureReady && !m_placeByClick && m_owner)
            m_owner->OnCaptureReady();
    });

    MakeText(m_guide, this, m_layout.guide);
    m_guide.SetWindowText(LangQString(1065));
    MakeText(m_hint, this, m_layout.hint);
    MakeButton(m_close, this, static_cast<UINT>(m_layout.close), LangQString(286), true);
    MakeButton(m_capture, this, static_cast<UINT>(m_layout.capture), LangQString(1067), false);
    MakeButton(m_cancel, this, static_cast<UINT>(m_layout.cancel), LangQString(1064), false);
    CCommonPopup::PreInitDialog();
}

BOOL CDlgScrCapInfo::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_byClick->setChecked(true);
    return TRUE;
}

void CDlgScrCapInfo::StartCapture(int mode, const std::wstring& caption, HWND window)
{
    m_mode = mode;
    m_caption = caption;
    m_window = window;
    m_capture.setVisible(true);
    UpdateModeButtons();
    if (mode == 3 || mode == 4) {
        m_placeByClick = TRUE;
        platform::SetTimer(GetSafeHwnd(), kTimerCaptureEarly, g_secondDelayMs);
    }
    platform::SetTimer(GetSafeHwnd(), kTimerCapture, g_firstDelayMs);
    hide();
}

void CDlgScrCapInfo::UpdateModeButtons()
{
    if (!m_byClick)
        return;
    const SkinLayoutItem& frame = GetSkinLayout(m_layout.frame);
    const bool choices = m_mode == 1 || m_mode == 2;
    resize(frame.cx, choices ? frame.cy : kCompactHeight);
    for (QWidget* control : std::initializer_list<QWidget*>{m_byClick, m_newPage, &m_hint, m_group, &m_close})
        control->setVisible(choices);
    if (choices) {
        m_guide.setGeometry(platform::ToQRect(LayoutRect(this, m_layout.guide)));
        m_guide.SetWindowText(LangQString(1065));
        UpdatePlacementHint();
    } else {
        m_guide.move(20, 55);
        m_guide.SetWindowText(LangQString(1104));
    }
}

void CDlgScrCapInfo::UpdatePlacementHint()
{
    if (!m_byClick)
        return;
    m_placeByClick = m_byClick->isChecked() ? TRUE : FALSE;
    if (!m_hint.IsWindowCreated())
        return;
    if (m_mode == 1)
        m_hint.SetWindowText(LangQString(m_placeByClick ? 1075 : 1077));
    else if (m_mode == 2)
        m_hint.SetWindowText(LangQString(m_placeByClick ? 1076 : 1078));
}

void CDlgScrCapInfo::ShowPlacementHint()
{
    UpdatePlacementHint();
    show();
    raise();
}

void CDlgScrCapInfo::ShowClickHint()
{
    m_mode = 0;
    UpdateModeButtons();
    m_guide.SetWindowText(LangQString(1075));
    m_capture.setVisible(false);
    show();
    raise();
    CenterWindow();
}

void CDlgScrCapInfo::OnTimer(UINT_PTR id)
{
    platform::KillTimer(GetSafeHwnd(), id);
    if (id == kTimerCaptureEarly)
        hide();
    // Modes 3 and 4 run both timers; the grabber takes the picture at once, so the first
    // one that fires makes the capture and the other would only add the same page twice.
    if (m_mode == 3 || m_mode == 4)
        platform::KillTimer(GetSafeHwnd(), id == kTimerCapture ? kTimerCaptureEarly : kTimerCapture);
    m_capturedPath = m_newCaptureFile();
    const std::wstring caption = m_mode == 3 ? m_caption : std::wstring();
    const HWND window = m_mode == 4 ? m_window : HWND();
    if (!ScreenGrab_StartCapture(m_mode, GetSafeHwnd(), WM_SCRCAP_DONE, m_capturedPath, caption, window))
        platform::PostMessage(GetSafeHwnd(), WM_SCRCAP_DONE, 0, 0);
}

void CDlgScrCapInfo::RestoreHost()
{
    if (m_restore)
        m_restore->showNormal();
}

LRESULT CDlgScrCapInfo::OnCaptureDone(LPARAM lParam)
{
    RestoreHost();
    m_captureReady = lParam == 1 ? TRUE : FALSE;
    if (m_owner) {
        if (lParam == 1)
            m_owner->OnCaptureReady();
        else
            m_owner->OnCaptureCancelled();
    }
    return 1;
}

void CDlgScrCapInfo::CancelCapture()
{
    // A cancelled capture does not go on to capture when its delay ends.
    platform::KillTimer(GetSafeHwnd(), kTimerCapture);
    platform::KillTimer(GetSafeHwnd(), kTimerCaptureEarly);
    RestoreHost();
    platform::PostMessage(GetSafeHwnd(), WM_SCRCAP_DONE, 0, 0);
    hide();
}

BOOL CDlgScrCapInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == m_layout.capture) {
        platform::SetTimer(GetSafeHwnd(), kTimerCapture, g_firstDelayMs);
        hide();
        return TRUE;
    }
    if (id == m_layout.close || id == m_layout.cancel) {
        CancelCapture();
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

// Enter captures again; Esc cancels.
void CDlgScrCapInfo::OnOK()
{
    platform::SetTimer(GetSafeHwnd(), kTimerCapture, g_firstDelayMs);
    hide();
}

void CDlgScrCapInfo::OnCancel() { CancelCapture(); }

LRESULT CDlgScrCapInfo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && (wParam == kTimerCapture || wParam == kTimerCaptureEarly)) {
        OnTimer(wParam);
        return 0;
    }
    if (message == WM_SCRCAP_DONE)
        return OnCaptureDone(lParam);
    return CCommonPopup::WindowProc(message, wParam, lParam);
}
