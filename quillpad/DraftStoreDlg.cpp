#include "quillpad/DraftStoreDlg.h"

#include <QDir>
#include <QFile>

#include "common/filetransfer/SessionWaitTimer.h"
#include "common/filetransfer/TransferProgressBar.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/SessionTimings.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "quillpad/KeptEssays.h"
#include "quillpad/PopupCancel.h"

using namespace kits;

namespace {

constexpr UINT_PTR kTimerOpen = 1;
// Looks twice a second whether the whole store is past its bound (kSessionWaitTimer is 2).
constexpr UINT_PTR kTimerBound = 3;
// After the bound: how long the stopped store may take to say what held it.
constexpr UINT_PTR kTimerGrace = 4;
constexpr UINT kGraceMs = 3000;
constexpr UINT UM_DRAFT_DONE = WM_USER + 1013;
constexpr wchar_t kCaption[] = L"논술자료 저장";
constexpr wchar_t kMessage[] =
    L"논술자료를 서버에 저장하는 중입니다. 서버가 %lld초 안에 끝내지 않으면 그만둡니다.\n"
    L"[취소]: 저장하지 않고 그만둡니다. 글은 이 컴퓨터에 그대로 남습니다.";

std::chrono::milliseconds Bound() { return std::chrono::milliseconds(platform::GetSessionTimings().draftStoreDeadlineMs); }

}  // namespace

CDraftStoreDlg::CDraftStoreDlg(QWidget* parent, std::wstring copy, std::wstring folder, std::string knownDigest,
                               std::wstring privateFolder, TransferServer server, TransferLayout layout)
    : CCommonPopup(IDD, parent),
      m_copy(std::move(copy)),
      m_folder(std::move(folder)),
      m_knownDigest(std::move(knownDigest)),
      m_privateFolder(std::move(privateFolder)),
      m_server(std::move(server)),
      m_layout(layout)
{
}

CDraftStoreDlg::~CDraftStoreDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

CDraftStoreDlg::Result CDraftStoreDlg::Run()
{
    DoModal();
    return m_result == kRunning ? kFailed : m_result;
}

std::wstring CDraftStoreDlg::DraftName() const { return std::wstring(platform::FileNameOf(m_copy)); }

void CDraftStoreDlg::PreInitDialog()
{
    LayOutTransferPopup(*this, m_message, m_layout, kCaption,
                        platform::FormatW(kMessage, static_cast<long long>((Bound().count() + 999) / 1000)));
    GrowPopupForWords(*this, m_message, 48);
    CCommonPopup::PreInitDialog();
}

void CDraftStoreDlg::OnCancel()
{
    platform::LogWriteln(TRUE, L"CDraftStoreDlg => ended by the person; %s is not stored", DraftName().c_str());
    Finish(kCancelled);
}

BOOL CDraftStoreDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_progress = AddTransferProgressBar(this, CDlgFileTransfer::kProgressId);
    AddPopupCancel(*this, m_progress);
    m_started = std::chrono::steady_clock::now();
    platform::SetTimer(GetSafeHwnd(), kTimerBound, 500);
    if (!CreateClient() || !platform::CreateFolderChain(platform::ToUtf8(m_privateFolder))) {
        Finish(kFailed);
        return TRUE;
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    return TRUE;
}

void CDraftStoreDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    platform::KillTimer(GetSafeHwnd(), kTimerBound);
    platform::KillTimer(GetSafeHwnd(), kTimerGrace);
    KillSessionWaitTimer(GetSafeHwnd());
    CCommonPopup::OnDestroy();
    ReleaseClient();
    QDir(QString::fromStdWString(m_privateFolder)).removeRecursively();
    m_message.DestroyWindow();
    delete m_progress;
    m_progress = nullptr;
}

void CDraftStoreDlg::Finish(Result result) { platform::PostMessage(GetSafeHwnd(), UM_DRAFT_DONE, 0, result); }

LRESULT CDraftStoreDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimerOpen) {
        platform::KillTimer(GetSafeHwnd(), kTimerOpen);
        OpenSession(m_server.address, m_server.port);
        StartSessionWaitTimer(GetSafeHwnd(), m_sessionWait);
        return 0;
    }
    if (message == WM_TIMER && wParam == kSessionWaitTimer) {
        if (SessionWaitTimedOut(GetSafeHwnd(), m_sessionWait, m_bConnected))
            Finish(kFailed);
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerBound) {
        if (std::chrono::steady_clock::now() - m_started >= Bound()) {
            platform::KillTimer(GetSafeHwnd(), kTimerBound);
            platform::LogWriteln(TRUE, L"CDraftStoreDlg => the server kept the store of %s past %lld s: ended there",
                                 DraftName().c_str(), static_cast<long long>(Bound().count() / 1000));
            if (m_step == Step::kStoring && Dispatch() && m_result == kRunning) {
                // The store is stopped and says what held it (a lock another store left:
                // which, and when it is taken over); its answer comes within a second or
                // so, and the box ends at the grace's end without it.
                m_pastBound = true;
                Dispatch()->CancelUpload();
                platform::SetTimer(GetSafeHwnd(), kTimerGrace, kGraceMs);
            } else {
                Finish(kTimedOut);
            }
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerGrace) {
        platform::KillTimer(GetSafeHwnd(), kTimerGrace);
        Finish(kTimedOut);
        return 0;
    }
    if (message == UM_DRAFT_DONE) {
        // The first end counts. What still runs in the kit ends with the session: a store
        // takes its name only whole, so a store cut here leaves the draft as it was.
        if (m_result == kRunning) {
            m_result = static_cast<Result>(lParam);
            if (m_result == kCancelled || m_result == kTimedOut) {
                m_repair.Close();
                if (Dispatch()) {
                    Dispatch()->CancelDownload();
                    Dispatch()->CancelUpload();
                }
            }
            EndDialog(m_result == kStored ? IDOK : IDCANCEL);
        }
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

void CDraftStoreDlg::Store()
{
    m_step = Step::kStoring;
    if (!Upload(m_copy, m_folder))
        Finish(kFailed);
}

void CDraftStoreDlg::OnTransferEvent(int dispId, const FileClientArgs& args)
{
    const std::int64_t code = ArgNumber(args, 0);
    if (m_repair.OnTransferEvent(dispId, args)) {
        m_bBusy = 0;
        return;
    }
    // A failure's event carries the kit's words after its code: the store's own.
    if (const std::wstring why = ArgText(args, 1); code != fcerror::Success && !why.empty())
        m_why = why;
    switch (dispId) {
    case fcevent::OnSessionOpen: {
        m_bConnected = 1;
        m_sessionWait.Stop();
        const auto list = [this] {
            m_step = Step::kListing;
            if (!Dispatch() || !Dispatch()->ListFolder(m_folder))
                Finish(kFailed);
        };
        if (CutHandInRepair::RanThisRun()) {
            list();
            break;
        }
        // What failed is logged; the next hand-in tries again and says it.
        m_repair.Start([list](bool, const std::string&) { list(); });
        break;
    }
    case fcevent::OnSessionRejected:
    case fcevent::OnSessionClosed:
        m_bConnected = 0;
        m_sessionWait.Stop();
        Finish(kFailed);
        break;
    case fcevent::OnHaveListItem:
        if (ArgNumber(args, 1) == 0)
            m_listed.insert(ArgText(args, 0));
        break;
    case fcevent::OnListFolderDone:
        // A folder that cannot be listed may simply not be there yet (a first draft):
        // the store, which takes a free name only, finds out.
        if (code == fcerror::Success && m_listed.count(DraftName())) {
            m_step = Step::kFetching;
            if (!Download(m_folder + L"\\" + DraftName(), m_privateFolder))
                Finish(kFailed);
        } else {
            Store();
        }
        break;
    case fcevent::OnDownloadDone:
        m_bBusy = 0;
        if (code != fcerror::Success) {
            Finish(kFailed);
            break;
        }
        m_serverDigest = FileDigest(m_privateFolder + L"/" + DraftName());
        if (m_serverDigest.empty()) {
            Finish(kFailed);
        } else if (m_serverDigest != m_knownDigest) {
            Finish(kChanged);  // not the draft this essay was in step with
        } else if (args.size() >= 5) {
            // Replaced only while the server still names the size and time of the draft
            // just compared: one stored meanwhile is never replaced.
            m_step = Step::kStoring;
            const kits::FtpStamp seen{static_cast<std::int64_t>(ArgNumber64(args, 1)),
                                      static_cast<std::int64_t>(ArgNumber64(args, 3))};
            if (!UploadReplacing(m_copy, m_folder, seen))
                Finish(kFailed);
        } else {
            // The server names no stamp for it: it goes, and the store takes the name
            // only while it is free.
            m_step = Step::kDeleting;
            if (!DeleteFile(m_folder + L"\\" + DraftName()))
                Finish(kFailed);
        }
        break;
    case fcevent::OnDeleteFileDone:
        m_bBusy = 0;
        if (code == fcerror::Success)
            Store();
        else
            Finish(kFailed);
        break;
    case fcevent::OnUploadDone:
        m_bBusy = 0;
        if (m_pastBound) {
            Finish(kTimedOut);  // stopped at the bound, whatever came of it: said as such
        } else if (code == fcerror::Success) {
            Finish(kStored);
        } else if (code == fcerror::ServerNameTaken) {
            m_serverDigest.clear();
            Finish(kChanged);  // another board stored a draft of the name meanwhile
        } else {
            Finish(kFailed);
        }
        break;
    case fcevent::OnUploadProgress:
    case fcevent::OnDownloadProgress:
        if (const std::optional<int> percent = ProgressPercent(args); percent && m_progress)
            m_progress->setValue(*percent);
        break;
    default: break;
    }
}
