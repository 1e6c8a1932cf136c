#include "common/filetransfer/DlgFileTransfer.h"

#include <QProgressBar>

#include <cstdint>
#include <optional>
#include <utility>

#include "common/filetransfer/SessionWaitTimer.h"
#include "common/filetransfer/TransferProgressBar.h"
#include "platform/ui/RectConvert.h"

namespace {

constexpr UINT_PTR kTimerOpen = 1;
constexpr COLORREF kTextColour = RGB(51, 51, 51);
constexpr COLORREF kFill = RGB(244, 245, 247);

}  // namespace

CDlgFileTransfer::CDlgFileTransfer(QWidget* parent, int operation, const wchar_t* first, const wchar_t* second,
                                   const wchar_t* caption, const wchar_t* message, TransferServer server,
                                   TransferLayout layout)
    : CCommonPopup(IDD, parent),
      m_nOperation(operation),
      m_sArg1(first ? first : L""),
      m_sArg2(second ? second : L""),
      m_sCaption(caption ? caption : L""),
      m_sMessage(message ? message : L""),
      m_server(std::move(server)),
      m_layout(layout)
{
}

CDlgFileTransfer::~CDlgFileTransfer()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

void LayOutTransferPopup(CCommonPopup& popup, CStaticColorEx& text, TransferLayout layout, const std::wstring& title,
                         const std::wstring& message)
{
    const SkinLayoutItem& row = GetSkinLayout(layout.dialogRow);
    popup.resize(row.cx, row.cy);
    popup.SetTitleTextColor(row.captionColour, row.captionColour2);
    popup.setWindowTitle(QString::fromStdWString(title));

    const RECT client = platform::ToRECT(popup.rect());
    text.Create(QString::fromStdWString(message), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                CalcAnchoredRect(client, GetSkinLayout(layout.messageRow)), &popup, 0xFFFF);
    text.SetTextAlign(0);
    text.SetMultiLine(TRUE);
    text.SetTextColor(kTextColour);
    text.SetBackground(CStaticColorEx::kFrameRect, kFill, kSkinNoColour);
    if (const auto& font = GetSkinFont(0).font)
        text.setFont(*font);
}

void CDlgFileTransfer::PreInitDialog()
{
    LayOutTransferPopup(*this, m_staticMessage, m_layout, m_sCaption, m_sMessage);
    CCommonPopup::PreInitDialog();
}

BOOL CDlgFileTransfer::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_progress = AddTransferProgressBar(this, kProgressId);

    if (!CreateClient()) {
        // Without the kit no session can open: the operation fails now instead of
        // leaving its caller waiting.
        m_nResult = 1;
        Finish(1);
        return TRUE;
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    return TRUE;
}

void CDlgFileTransfer::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    KillSessionWaitTimer(GetSafeHwnd());
    CCommonPopup::OnDestroy();
    ReleaseClient();
    m_staticMessage.DestroyWindow();
    delete m_progress;
    m_progress = nullptr;
}

int CDlgFileTransfer::ProgressPos() const { return m_progress ? m_progress->value() : 0; }

void CDlgFileTransfer::Finish(int result)
{
    platform::PostMessage(GetSafeHwnd(), UM_TRANSFER_DONE, 0, result);
}

LRESULT CDlgFileTransfer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerOpen) {
            platform::KillTimer(GetSafeHwnd(), kTimerOpen);
            if (!m_bConnected && Dispatch()) {
                OpenSession(m_server.address, m_server.port);
                // A session that never answers must not hold the caller forever.
                StartSessionWaitTimer(GetSafeHwnd(), m_sessionWait);
            }
            return 0;
        }
        if (wParam == kSessionWaitTimer) {
            if (SessionWaitTimedOut(GetSafeHwnd(), m_sessionWait, m_bConnected))
                Finish(1);
            return 0;
        }
        break;
    case UM_TRANSFER_PROGRESS:
        if (m_progress)
            m_progress->setValue(static_cast<int>(lParam));
        return 0;
    case UM_TRANSFER_DONE:
        // The first end counts; a late event after a time-out changes nothing.
        if (m_finished)
            return 0;
        m_finished = true;
        m_nResult = lParam == 0 ? 0 : 1;
        EndDialog(m_nResult == 0 ? IDOK : IDCANCEL);
        return 0;
    default: break;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

void CDlgFileTransfer::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    using namespace kits;
    const std::int64_t code = ArgNumber(args, 0);
    switch (dispId) {
    case fcevent::OnSessionOpen:
        m_bConnected = 1;
        m_sessionWait.Stop();
        StartOperation();
        break;
    case fcevent::OnSessionRejected:
        m_bConnected = 0;
        m_sessionWait.Stop();
        Finish(1);
        break;
    case fcevent::OnSessionClosed: m_bConnected = 0; break;
    case fcevent::OnUploadDone:
    case fcevent::OnDownloadDone:
    // A folder or file operation that the kit ends with an error is a failure too;
    // otherwise its caller would wait for an end that never comes.
    case fcevent::OnCreateFolderDone:
    case fcevent::OnDeleteFileDone:
    case fcevent::OnDeleteFolderDone:
    case fcevent::OnRenameFileDone:
    case fcevent::OnRenameFolderDone:
        m_bBusy = 0;
        if (m_nCode < 0) {
            m_nCode = static_cast<int>(code);
            if (code == 0 && args.size() >= 5)
                m_stamp = kits::FtpStamp{(ArgNumber(args, 2) << 32) | ArgNumber(args, 1),
                                         (ArgNumber(args, 4) << 32) | ArgNumber(args, 3)};
        }
        Finish(code == 0 ? 0 : 1);
        break;
    case fcevent::OnListFolderDone: m_bBusy = 0; break;
    case fcevent::OnUploadProgress:
    case fcevent::OnDownloadProgress:
        // A size of 0 tells nothing: the bar keeps its place.
        if (const std::optional<int> percent = ProgressPercent(args))
            platform::PostMessage(GetSafeHwnd(), UM_TRANSFER_PROGRESS, 0, *percent);
        break;
    default: break;
    }
}

void CDlgFileTransfer::StartOperation()
{
    BOOL started = FALSE;
    switch (m_nOperation) {
    case kUpload:
        started = m_replacing ? UploadReplacing(m_sArg1, m_sArg2, *m_replacing) : Upload(m_sArg1, m_sArg2);
        break;
    case kDownload: started = Download(m_sArg1, m_sArg2); break;
    case kDeleteFile: started = DeleteFile(m_sArg1); break;
    case kRenameFile: started = RenameFile(m_sArg1, m_sArg2); break;
    case kCreateFolder: started = CreateFolder(m_sArg1); break;
    case kDeleteFolder: started = DeleteFolder(m_sArg1); break;
    default: break;  // an unknown kind cannot start: a failure, not a wait
    }
    if (!started) {
        // A refused start is a failure the caller sees at once, modal or not.
        m_nResult = 1;
        Finish(1);
    }
}
