#include "planiform/GGBLoadCheckDlg.h"

#include "planiform/GGBHtmlViewerDlg.h"
#include "planiform/PlaniformSkin.h"
#include "planiform/PlaniformTexts.h"
#include "platform/Sync.h"
#include "platform/ui/RectConvert.h"

namespace {

// The tick timer (the window timers' ids start at 1).
constexpr UINT_PTR kTickTimer = 1;
// The template's 260 x 74 dialog units.
constexpr int kWidth = 390;
constexpr int kHeight = 120;
constexpr RECT kMessageRect{20, 40, kWidth - 20, 80};
constexpr COLORREF kMessageColour = RGB(51, 51, 51);

}  // namespace

// Marks a tick or a button press as running; a second one that comes through a nested
// wait of the first is dropped.
class CGGBLoadCheckDlg::TickGuard {
public:
    explicit TickGuard(int& flag) : m_flag(flag), m_entered(flag == 0) { m_flag = 1; }
    ~TickGuard()
    {
        if (m_entered)
            m_flag = 0;
    }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;
    bool Entered() const { return m_entered; }

private:
    int& m_flag;
    const bool m_entered;
};

CGGBLoadCheckDlg::CGGBLoadCheckDlg(PageHostSource pageHost, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_pageHost(std::move(pageHost))
{
    m_frameSkin = kGgbPopupSkin;
}

CGGBLoadCheckDlg::~CGGBLoadCheckDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
}

void CGGBLoadCheckDlg::PreInitDialog()
{
    resize(kWidth, kHeight);
    m_message.Create(PlaniformString(PlaniformText::WaitMessage), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, kMessageRect,
                     this, 0xFFFF);
    m_message.SetTextColor(kMessageColour);
    if (const auto& font = GetSkinFont(kGgbControlFont).font)
        m_message.setFont(*font);
    CCommonPopup::PreInitDialog();
}

BOOL CGGBLoadCheckDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    const SkinLayoutItem& row = GetSkinLayout(kCancelButtonId);
    m_cancel.Create(QStringLiteral("취소"), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                    CalcAnchoredRect(platform::ToRECT(rect()), row), this, kCancelButtonId);
    m_cancel.SetImage(row.bitmap, row.frames);
    m_cancel.SizeToImage();
    if (const auto& font = GetSkinFont(kGgbControlFont).font)
        m_cancel.setFont(*font);
    setWindowTitle(QStringLiteral("GeoGebra"));
    EnableResize(FALSE);
    m_startTime = platform::GetTickCount();
    platform::SetTimer(GetSafeHwnd(), kTickTimer, kTickMs);
    return TRUE;
}

void CGGBLoadCheckDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTickTimer);
    m_cancel.DestroyWindow();
    m_message.DestroyWindow();
    CCommonPopup::OnDestroy();
}

LRESULT CGGBLoadCheckDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTickTimer) {
        OnTick();
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

BOOL CGGBLoadCheckDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCancelButtonId) {
        OnCancelButton();
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

bool CGGBLoadCheckDlg::PageReady() const
{
    CGGBHtmlViewerDlg* host = m_pageHost ? m_pageHost() : nullptr;
    return host && host->IsGGBPageReady();
}

void CGGBLoadCheckDlg::OnTick()
{
    TickGuard guard(m_inTick);
    if (!guard.Entered())
        return;
    if (PageReady()) {
        platform::KillTimer(GetSafeHwnd(), kTickTimer);
        EndDialog(IDOK);
    }
}

void CGGBLoadCheckDlg::OnCancelButton()
{
    TickGuard guard(m_inTick);
    if (!guard.Entered())
        return;
    if (!PageReady()) {
        platform::KillTimer(GetSafeHwnd(), kTickTimer);
        EndDialog(IDCANCEL);
    }
}
