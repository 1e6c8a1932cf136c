#include "quillpad/HandInRepairDlg.h"

#include <QTimer>

#include <chrono>

#include "common/filetransfer/SessionWaitTimer.h"

using namespace kits;

namespace {

constexpr UINT_PTR kTimerOpen = 1;
// How long a look over the hand-in folder runs before its box shows.
constexpr std::chrono::milliseconds kUnseenFor{1000};
constexpr UINT UM_REPAIR_DONE = WM_USER + 1014;
constexpr wchar_t kCaption[] = L"논술 제출 정리";
constexpr wchar_t kMessage[] = L"끊긴 제출을 되돌리는 중입니다. 잠시만 기다려 주세요...";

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

bool CHandInRepairDlg::RunUnseen()
{
    QEventLoop loop;
    m_unseen = &loop;
    CreateHidden();
    // A server that takes the connection and is slow to answer holds the start: past a
    // second the box says why (within the session's wait).
    QTimer::singleShot(kUnseenFor, &loop, [this] { show(); });
    // Every end is posted (UM_REPAIR_DONE), also one in OnInitDialog: it ends the loop.
    loop.exec();
    m_unseen = nullptr;
    DestroyWindow();
    return m_ok;
}

void CHandInRepairDlg::PreInitDialog()
{
    LayOutTransferPopup(*this, m_message, m_layout, kCaption, kMessage);
    CCommonPopup::PreInitDialog();
}

BOOL CHandInRepairDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    if (!CreateClient()) {
        Finish(false);
        return TRUE;
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    return TRUE;
}

void CHandInRepairDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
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
    if (message == UM_REPAIR_DONE) {
        if (m_unseen)
            m_unseen->quit();
        else
            EndDialog(m_ok ? IDOK : IDCANCEL);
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
