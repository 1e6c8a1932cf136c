#include "ftp/ferrylink/FTPClientDlg.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cstdint>

#include "common/filetransfer/SessionWaitTimer.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT_PTR kTimerOpen = 1;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

}  // namespace

CFTPClientDlg::CFTPClientDlg(std::wstring host, int port, int kind, std::wstring caption, std::wstring label,
                             QWidget* parent)
    : CResizableDialogEx(IDD, parent),
      m_strHost(std::move(host)),
      m_nPort(port),
      m_nKind(kind),
      m_strCaption(std::move(caption)),
      m_strLabel(std::move(label))
{
}

CFTPClientDlg::~CFTPClientDlg() { ReleaseClient(); }

void CFTPClientDlg::PreInitDialog()
{
    // 316 x 86 dialog units: a frame, the label and the progress bar (range 0 to 100).
    resize(474, 140);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(Q(m_strCaption.empty() ? std::wstring(L"파일 전송") : m_strCaption));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(10, 10, 454, 120);
    m_label = new QLabel(Q(m_strLabel.empty() ? std::wstring(L"전송 중입니다.") : m_strLabel), this);
    m_label->setGeometry(24, 28, 426, 24);
    platform::SetDlgCtrlID(m_label, kLabelId);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setGeometry(24, 72, 426, 22);
    platform::SetDlgCtrlID(m_progress, kProgressId);
    CResizableDialogEx::PreInitDialog();
}

BOOL CFTPClientDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    // A kit that cannot be created leaves the session unopened: the session wait
    // below ends the batch.
    CreateClient();
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    return TRUE;
}

void CFTPClientDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    KillSessionWaitTimer(GetSafeHwnd());
    ReleaseClient();
    CResizableDialogEx::OnDestroy();
}

void CFTPClientDlg::Post(UINT message, LPARAM lParam) { platform::PostMessage(GetSafeHwnd(), message, 0, lParam); }

LRESULT CFTPClientDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerOpen) {
            platform::KillTimer(GetSafeHwnd(), kTimerOpen);
            if (!m_bConnected) {
                OpenSession(m_strHost, m_nPort);
                // A session that never answers must not hold the batch forever.
                StartSessionWaitTimer(GetSafeHwnd(), m_sessionWait);
            }
            return 0;
        }
        if (wParam == kSessionWaitTimer) {
            if (SessionWaitTimedOut(GetSafeHwnd(), m_sessionWait, m_bConnected))
                Post(UM_FTP_FINISH, 1);
            return 0;
        }
        break;
    case UM_FTP_PROGRESS:
        if (m_progress)
            m_progress->setValue(static_cast<int>(std::clamp<LPARAM>(lParam, 0, 100)));
        return 0;
    case UM_FTP_FINISH:
        if (lParam == 0)
            EndDialog(IDOK);
        else if (lParam == 1)
            EndDialog(IDCANCEL);
        return 0;
    case UM_FTP_NEXT:
        StartNextTransfer();
        return 0;
    default: break;
    }
    return CResizableDialogEx::WindowProc(message, wParam, lParam);
}

void CFTPClientDlg::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    using namespace kits;
    switch (dispId) {
    case fcevent::OnSessionOpen:
        m_bConnected = 1;
        StartNextTransfer();
        break;
    case fcevent::OnSessionRejected:
        m_bConnected = 0;
        Post(UM_FTP_FINISH, 1);
        break;
    case fcevent::OnSessionClosed: m_bConnected = 0; break;
    case fcevent::OnDownloadDone:
    case fcevent::OnUploadDone:
        m_bBusy = 0;
        if (ArgNumber(args, 0) != 0)
            Post(UM_FTP_FINISH, 1);
        else
            StartNextTransfer();
        break;
    case fcevent::OnDownloadProgress:
    case fcevent::OnUploadProgress: {
        // Low 32 bits of the count over the low 32 bits of the size; a file of 0 bytes
        // reports 0 % instead of dividing by zero.
        const auto count = static_cast<std::uint32_t>(ArgNumber(args, 0));
        const auto size = static_cast<std::uint32_t>(ArgNumber(args, 2));
        const int percent = size == 0 ? 0 : static_cast<int>(static_cast<double>(count) / size * 100.0);
        Post(UM_FTP_PROGRESS, percent);
        break;
    }
    default: break;
    }
}

void CFTPClientDlg::StartNextTransfer()
{
    if (m_files.empty()) {
        Post(UM_FTP_FINISH, 0);
        return;
    }
    m_strCurFile = m_files.front();
    m_files.pop_front();
    if (m_bConnected && !m_bBusy) {
        const BOOL accepted = m_nKind == kDownload ? Download(m_strCurFile, m_strFolder) : Upload(m_strCurFile, m_strFolder);
        if (accepted)
            return;
    }
    Post(UM_FTP_FINISH, 1);
}
