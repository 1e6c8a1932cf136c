#include "quillpad/HandInRepairDlg.h"

#include "common/filetransfer/SessionWaitTimer.h"
#include "platform/Clock.h"
#include "platform/ModuleLog.h"
#include "platform/SessionTimings.h"
#include "quillpad/PopupCancel.h"

using namespace kits;

namespace {

constexpr UINT_PTR kTimerOpen = 1;
// Looks twice a second whether the whole work is past its bound (kSessionWaitTimer is 2).
constexpr UINT_PTR kTimerBound = 3;
constexpr UINT UM_REPAIR_DONE = WM_USER + 1014;
constexpr wchar_t kCaption[] = L"논술 제출 정리";
constexpr wchar_t kMessage[] =
    L"끊긴 제출을 되돌리는 중입니다. 잠시만 기다려 주세요... [취소]를 누르면 그만두고, 남은 것은 다음에 시작할 때 "
    L"되돌립니다.";

}  // namespace

CHandInRepairDlg::CHandInRepairDlg(QWidget* parent, TransferServer server, TransferLayout layout)
    : CCommonPopup(IDD, parent), m_server(std::move(server)), m_layout(layout)
{
}

CHandInRepairDlg::~CHandInRepairDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

bool CHandInRepairDlg::Run()
{
    DoModal();
    return m_ok;
}

void CHandInRepairDlg::StartUnseen(std::function<void(bool ok)> ended)
{
    m_beside = true;
    m_told = std::move(ended);
    setObjectName(QString::fromLatin1(kUnseenName));
    CreateHidden();
}

void CHandInRepairDlg::PreInitDialog()
{
    LayOutTransferPopup(*this, m_message, m_layout, kCaption, kMessage);
    GrowPopupForWords(*this, m_message, 48);
    CCommonPopup::PreInitDialog();
}

BOOL CHandInRepairDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    AddPopupCancel(*this, nullptr);
    m_started = platform::SteadyNow();
    m_bound = std::chrono::milliseconds(platform::GetSessionTimings().handInLookOverMs);
    if (!CreateClient()) {
        Finish(false);
        return TRUE;
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    platform::SetTimer(GetSafeHwnd(), kTimerBound, 500);
    return TRUE;
}

void CHandInRepairDlg::OnCancel()
{
    if (m_ended)
        return;
    platform::LogWriteln(TRUE, L"CHandInRepairDlg => ended by the user; what is left stays for the next session");
    Finish(false);
}

void CHandInRepairDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    platform::KillTimer(GetSafeHwnd(), kTimerBound);
    KillSessionWaitTimer(GetSafeHwnd());
    m_repair.Close();
    CCommonPopup::OnDestroy();
    ReleaseClient();
    m_message.DestroyWindow();
}

void CHandInRepairDlg::Finish(bool ok)
{
    if (!m_ended)
        m_ok = ok;
    m_ended = true;
    platform::PostMessage(GetSafeHwnd(), UM_REPAIR_DONE, 0, 0);
}

LRESULT CHandInRepairDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimerOpen) {
        platform::KillTimer(GetSafeHwnd(), kTimerOpen);
        OpenSession(m_server.address, m_server.port);
        StartSessionWaitTimer(GetSafeHwnd(), m_sessionWait);
        return 0;
    }
    if (message == WM_TIMER && wParam == kSessionWaitTimer) {
        if (SessionWaitTimedOut(GetSafeHwnd(), m_sessionWait, m_bConnected))
            Finish(false);
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerBound) {
        if (!m_ended && platform::SteadyNow() - m_started >= m_bound) {
            platform::KillTimer(GetSafeHwnd(), kTimerBound);
            platform::LogWriteln(TRUE,
                                 L"CHandInRepairDlg => the server kept the look over the hand-ins past %lld s: "
                                 L"ended there, what is left stays for the next session",
                                 static_cast<long long>(m_bound.count() / 1000));
            Finish(false);
        }
        return 0;
    }
    if (message == UM_REPAIR_DONE) {
        if (!m_beside) {
            EndDialog(m_ok ? IDOK : IDCANCEL);
        } else if (IsWindowCreated()) {
            // The session goes with the window; whoever is told may delete this object
            // only later (it is told from here).
            DestroyWindow();
            setObjectName(QString());
            if (m_told)
                std::exchange(m_told, {})(m_ok);
        }
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

void CHandInRepairDlg::OnTransferEvent(int dispId, const FileClientArgs& args)
{
    if (m_repair.OnTransferEvent(dispId, args)) {
        m_bBusy = 0;
        return;
    }
    switch (dispId) {
    case fcevent::OnSessionOpen:
        m_bConnected = 1;
        m_sessionWait.Stop();
        // What failed is logged, and its record stays for the next session. The user's
        // hand-in folder is looked over too: a swap cut on another computer left no record here.
        m_repair.Start([this](bool ok, const std::string&) { Finish(ok); }, true);
        break;
    case fcevent::OnSessionRejected:
    case fcevent::OnSessionClosed:
        m_bConnected = 0;
        m_sessionWait.Stop();
        Finish(false);
        break;
    default: break;
    }
}
