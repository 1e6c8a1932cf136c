#include "quillpad/ContentUploadDlg.h"

#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProgressBar>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "common/filetransfer/DlgFileTransfer.h"
#include "common/filetransfer/TransferProgressBar.h"
#include "hwp/wordmill/Wordmill.h"
#include "kits/ftpclient/FtpClient.h"
#include "platform/Clock.h"
#include "platform/FieldLine.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/SessionTimings.h"
#include "platform/ui/RegularQFile.h"
#include "quillpad/PopupCancel.h"
#include "quillpad/QuillpadModule.h"
#include "uikit/Language.h"

using namespace kits;

namespace {

std::chrono::milliseconds HandInBound() { return std::chrono::milliseconds(platform::GetSessionTimings().handInDeadlineMs); }

constexpr TransferLayout kUploadLayout{4133, 4134};
constexpr UINT_PTR kTimerOpen = 1;
constexpr UINT_PTR kTimerConvert = 2;
constexpr UINT_PTR kTimerWatch = 3;
constexpr UINT kWatchStepMs = 500;
// After the bound: how long a stopped page's store may take to say what held it.
constexpr UINT_PTR kTimerGrace = 4;
constexpr UINT kGraceMs = 3000;
constexpr wchar_t kCaption[] = L"논술자료 제출";
constexpr wchar_t kConnecting[] = L"파일 서버에 연결하는 중입니다.";
constexpr wchar_t kConverting[] = L"자료를 쪽 그림으로 바꾸는 중입니다.";
constexpr wchar_t kUploading[] = L"쪽 그림을 파일 서버로 보내는 중입니다.";
// Under each step: the bound of the whole ("%lld": seconds) and what Cancel leaves.
constexpr wchar_t kWhatItWaitsFor[] =
    L"\n서버가 %lld초 안에 제출을 끝내지 않으면 그만둡니다.\n"
    L"[취소]: 제출하지 않고 그만둡니다. 글은 이 컴퓨터에 그대로 남고, 이전에 낸 논술자료도 그대로입니다.";
constexpr wchar_t kConversionError[] = L"파일 변환 에러";
// The pages would take more than the conversions may write on that disk ("%s": megabytes).
constexpr UINT kOutputLimitText = 1841;
constexpr UINT kLedgerTroubleText = 1842;

// A cut hand-in could not be put right; the new one is not made ("%s": what failed).
constexpr wchar_t kCutHandInTrouble[] = L"이전에 끊긴 논술자료 제출을 바로잡지 못해 제출하지 않았습니다.\n%s";
// The hand-in could not record its steps on this computer ("%s": why).
constexpr wchar_t kJournalTrouble[] = L"제출 기록을 남길 수 없어 제출하지 않았습니다.\n%s";

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

void Say(QWidget* parent, const wchar_t* format, const std::string& detail)
{
    const std::wstring text = platform::FormatW(format, platform::FromUtf8(detail).c_str());
    platform::LogWriteln(TRUE, L"%s", text.c_str());
    platform::MessageBox(parent, text, L"", MB_OK);
}

std::wstring FileTitle(const std::wstring& path) { return QFileInfo(Q(path)).completeBaseName().toStdWString(); }

}  // namespace

std::wstring GetLocalPartOfUserId(const std::wstring& userId)
{
    const auto at = userId.rfind(L'@');
    return at == std::wstring::npos ? userId : userId.substr(0, at);
}

std::wstring EssayStudentFolder()
{
    const QuillpadSettings& s = Quillpad();
    const std::wstring local = GetLocalPartOfUserId(s.userId);
    // Every part becomes a folder name on the server.
    for (const std::wstring& part : {s.ownerId, s.userName, local, s.userId})
        if (!platform::IsSafeName(part))
            return {};
    return platform::FormatW(L"%s\\%s\\%s(%s)_%s", L"\\DocFiles\\_WRITING_", s.ownerId.c_str(), s.userName.c_str(),
                             local.c_str(), s.userId.c_str());
}

std::wstring EssaySubmissionFolder(const std::wstring& title)
{
    const std::wstring student = EssayStudentFolder();
    if (student.empty() || !platform::IsSafeName(title))
        return {};
    return platform::FormatW(L"%s\\%s_%s", student.c_str(), title.c_str(), Quillpad().userId.c_str());
}

CContentUploadDlg::CContentUploadDlg(QWidget* parent) : CCommonPopup(IDD, parent) {}

CContentUploadDlg::~CContentUploadDlg()
{
    CloseJournal();
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

int CContentUploadDlg::ProgressPos() const { return m_progress ? m_progress->value() : 0; }

QString CContentUploadDlg::StatusText() const { return m_status.GetWindowText(); }

void CContentUploadDlg::SetStatus(const wchar_t* text)
{
    const long long seconds = (HandInBound().count() + 999) / 1000;
    m_status.SetWindowText(QString::fromStdWString(std::wstring(text) + platform::FormatW(kWhatItWaitsFor, seconds)));
}

void CContentUploadDlg::PreInitDialog()
{
    LayOutTransferPopup(*this, m_status, kUploadLayout, kCaption, L"");
    GrowPopupForWords(*this, m_status, 48);
    SetStatus(kConnecting);
    CCommonPopup::PreInitDialog();
}

BOOL CContentUploadDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_progress = AddTransferProgressBar(this, kProgressId);
    AddPopupCancel(*this, m_progress);
    m_started = std::chrono::steady_clock::now();
    if (!CreateClient()) {
        Finish(1);
        return TRUE;
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    platform::SetTimer(GetSafeHwnd(), kTimerWatch, kWatchStepMs);
    return TRUE;
}

void CContentUploadDlg::OnCancel() { EndNow(true); }

namespace {
// The earlier hand-in the last failed hand-in left set aside, and the name it comes back to.
std::pair<std::wstring, std::wstring> g_leftAside;
std::optional<HandInEnded> g_ended;
std::wstring g_why;
}  // namespace

std::optional<HandInEnded> LastHandInEnded() { return g_ended; }

std::wstring LastHandInWhy() { return g_why; }

void CContentUploadDlg::EndNow(bool byPerson)
{
    if (m_finished || g_ended)
        return;
    // Nothing more is asked of the server. What this hand-in sent lies in its own hidden
    // folder, which no listing shows and no hand-in is taken from; its journal stays on
    // this computer, and the next hand-in or the board's next start removes that folder
    // and puts back an earlier hand-in that stepped aside (as for a hand-in cut by a
    // lost server). Once its pages took the name it is in: the look over after it is
    // left for the next start.
    const bool in = m_step == Step::kClearing || m_step == Step::kLookingOver;
    const bool mayBeIn = m_step == Step::kPuttingInPlace || m_step == Step::kRestoring;
    platform::LogWriteln(TRUE, L"CContentUploadDlg => %s %s; %s", byPerson ? L"ended by the person" : L"past its bound",
                         m_sRemoteFolder.c_str(),
                         in ? L"it is handed in" : mayBeIn ? L"its pages may have taken the name" : L"not handed in");
    if (in) {
        Finish(0);
        return;
    }
    g_ended = HandInEnded{byPerson, !byPerson, mayBeIn};
    m_repair.Close();
    if (!byPerson && m_step == Step::kPages && Dispatch()) {
        // A page's store is stopped and says what held it (a lock another store left:
        // which, and when it is taken over); the box ends with its answer, or at the
        // grace's end without it.
        m_pastBound = true;
        Dispatch()->CancelUpload();
        platform::SetTimer(GetSafeHwnd(), kTimerGrace, kGraceMs);
        return;
    }
    if (Dispatch()) {
        Dispatch()->CancelUpload();
        Dispatch()->CancelDownload();
    }
    Finish(1);
}

std::optional<std::pair<std::wstring, std::wstring>> LastHandInLeftEarlierAside()
{
    if (g_leftAside.first.empty())
        return std::nullopt;
    return g_leftAside;
}

void CContentUploadDlg::OnDestroy()
{
    // A hand-in that failed after its earlier one stepped aside (the server gone): the
    // box of its failure says where the earlier one is.
    g_leftAside = m_earlierAside ? std::make_pair(m_earlierFolder, m_sRemoteFolder)
                                 : std::pair<std::wstring, std::wstring>();
    for (UINT_PTR timer : {kTimerOpen, kTimerConvert, kTimerWatch, kTimerGrace})
        platform::KillTimer(GetSafeHwnd(), timer);
    if (m_converter) {
        m_converter->disconnect();
        m_converter->kill();
        m_converter->waitForFinished(2000);
        m_converter.reset();
    }
    CCommonPopup::OnDestroy();
    ReleaseClient();
    CloseJournal();
    m_status.DestroyWindow();
    delete m_progress;
    m_progress = nullptr;
}

void CContentUploadDlg::Finish(int result) { platform::PostMessage(GetSafeHwnd(), UM_UPLOAD_FINISH, 0, result); }

LRESULT CContentUploadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerOpen) {
            platform::KillTimer(GetSafeHwnd(), kTimerOpen);
            if (!m_bConnected) {
                OpenSession(Quillpad().fileServerAddress, Quillpad().fileServerPort);
                m_sessionWait.Start();
            }
        } else if (wParam == kTimerConvert) {
            platform::KillTimer(GetSafeHwnd(), kTimerConvert);
            if (!StartHWPConversion())
                Finish(1);  // no converter: nothing will ever report
        } else if (wParam == kTimerGrace) {
            platform::KillTimer(GetSafeHwnd(), kTimerGrace);
            Finish(1);
        } else if (wParam == kTimerWatch) {
            // Nothing waits for ever: a session that never opens, a converter that
            // never reports.
            const bool converterSilent = m_converting && platform::Now() - m_conversionStarted >= kConversionTimeout;
            if (m_sessionWait.Expired() || converterSilent)
                Finish(1);
            // The hand-in's exchanges as a whole: a server that answers every command just
            // in time ends here.
            const auto now = std::chrono::steady_clock::now();
            const auto converting = m_converting ? now - m_convertingSince : std::chrono::steady_clock::duration{};
            if (now - m_started - m_convertedFor - converting >= HandInBound())
                EndNow(false);
        }
        return 0;
    case UM_UPLOAD_PROGRESS:
        if (m_progress)
            m_progress->setValue(static_cast<int>(lParam));
        return 0;
    case UM_UPLOAD_FINISH:
        if (m_finished || (lParam != 0 && lParam != 1))
            return 0;
        m_finished = true;
        EndDialog(lParam == 0 ? IDOK : IDCANCEL);
        return 0;
    case WM_COPYDATA: {
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!block || block->dwData != HWP_PACKET_ID)
            return 0;
        if (const auto packet = stHWP_PACKETtag::Parse(block->lpData, block->cbData))
            ReceivedHWPPacket(packet->command, platform::FromUtf8(packet->text));
        return 1;
    }
    default: break;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

void CContentUploadDlg::OnTransferEvent(int dispId, const FileClientArgs& args)
{
    const std::int64_t code = ArgNumber(args, 0);
    if ((m_step == Step::kLookingOver || m_step == Step::kRecovering) && m_repair.OnTransferEvent(dispId, args)) {
        m_bBusy = 0;
        return;
    }
    if (m_check.Running() && m_check.OnTransferEvent(dispId, args)) {
        m_bBusy = 0;
        return;
    }
    // A failure's event carries the kit's words after its code: the hand-in's own.
    if (const std::wstring why = ArgText(args, 1); code != fcerror::Success && !why.empty())
        g_why = why;
    switch (dispId) {
    case fcevent::OnSessionRejected:
        m_bConnected = 0;
        m_sessionWait.Stop();
        Finish(1);
        break;
    case fcevent::OnSessionOpen:
        m_bConnected = 1;
        m_sessionWait.Stop();
        m_step = Step::kRecovering;
        m_repair.Start([this](bool ok, const std::string& what) {
            if (!ok) {
                Say(this, kCutHandInTrouble, what);
                Finish(1);
                return;
            }
            m_step = Step::kPages;
            StartWork();
        });
        break;
    case fcevent::OnSessionClosed:
        m_bConnected = 0;
        Finish(m_step == Step::kLookingOver ? 0 : 1);  // a hand-in that took its name is in
        break;
    case fcevent::OnUploadProgress:
        if (const std::optional<int> percent = ProgressPercent(args))
            platform::PostMessage(GetSafeHwnd(), UM_UPLOAD_PROGRESS, 0, *percent);
        break;
    case fcevent::OnUploadDone:
        m_bBusy = 0;
        if (m_pastBound) {
            Finish(1);  // stopped at the bound: its words are taken above
            break;
        }
        if (code == fcerror::Success && args.size() >= 5)
            m_lastPageTime = std::max<std::int64_t>(m_lastPageTime, static_cast<std::int64_t>(ArgNumber64(args, 3)));
        if (code == fcerror::Success)
            UploadNextFile();
        else
            Abandon();
        break;
    case fcevent::OnHaveListItem:
        if (m_step == Step::kListing && ArgNumber(args, 1) != 0 && ArgText(args, 0) == m_leaf)
            m_earlierThere = true;
        break;
    case fcevent::OnListFolderDone:
        if (m_step != Step::kListing)
            break;
        if (code != fcerror::Success)
            Abandon();
        else if (!m_asideSettled)
            SettleAside();
        else
            Swap();
        break;
    case fcevent::OnRenameFolderDone:
        m_bBusy = 0;
        OnRenamed(code);
        break;
    case fcevent::OnDeleteFolderDone:
        m_bBusy = 0;
        if (m_step == Step::kClearingAside) {
            // A leftover of a cut swap: the name holds a later hand-in. One that cannot
            // be removed (an account that may not remove) stays, and this hand-in's
            // earlier one steps aside to a hidden name of its own, which its journal names.
            // A name found free under its lock (another computer's swap set its hand-in
            // aside meanwhile) kept it: this one looks at the folder again.
            if (code == fcerror::ServerNameFree) {
                TryAgain();
                break;
            }
            m_asideSettled = true;
            if (code != fcerror::Success && code != fcerror::ServerNotThere) {
                platform::LogWriteln(TRUE, L"%s stays on the server: it could not be removed (code %d)",
                                     m_earlierFolder.c_str(), static_cast<int>(code));
                m_earlierFolder = m_parentFolder + L"\\" + kits::NewFtpPartName();
            }
            Swap();
        } else if (m_step == Step::kClearing) {
            // The earlier pages are gone; when they are not, the journal stays and the
            // next hand-in removes them. A name found holding nothing under its lock is
            // another hand-in's swap under way: what is aside now is its earlier copy
            // (this one's was replaced and removed by it), and stays.
            if (code == fcerror::Success || code == fcerror::ServerNotThere || code == fcerror::ServerNameFree)
                DropJournal();
            Succeed();
        } else if (m_step == Step::kAbandoning) {
            if (code == fcerror::Success && !m_swapOpen)
                DropJournal();
            Finish(1);
        }
        break;
    default: break;
    }
}

void CContentUploadDlg::SettleAside()
{
    // An earlier hand-in that a swap cut on any computer left under the hidden name comes
    // back under its name when that is free; the rename takes the name's lock, so it
    // waits on a live one. A live swap of another computer whose earlier one comes back
    // this way finds the name taken and swaps again (TryAgain): it is never undone. When
    // the name holds a hand-in, one left under the hidden name is an earlier one that a
    // later hand-in replaced, and only goes.
    // Each step takes the name's own lock and looks again while it holds it, so that a
    // swap of the same essay on another computer at the same moment never has its earlier
    // copy removed: a leftover goes only while the name still holds a hand-in.
    m_step = m_earlierThere ? Step::kClearingAside : Step::kPuttingBack;
    if (!(m_earlierThere ? RemoveAside() : RenameFolder(m_earlierFolder, m_sRemoteFolder)))
        Abandon();
}

void CContentUploadDlg::Swap()
{
    if (!m_earlierThere) {
        PutInPlace();
        return;
    }
    // The earlier hand-in steps aside whole before the new one takes its name, once the
    // journal says so.
    m_step = Step::kSettingAside;
    if (!WriteJournal("swap"))
        Abandon();
    else if (!Dispatch() || !Dispatch()->SetAsideFolder(m_sRemoteFolder, m_earlierFolder))
        Abandon();
}

bool CContentUploadDlg::RemoveAside()
{
    // Only once the name is confirmed to hold a hand-in in its own form (its mark whole,
    // its pages those the mark names) later than what is aside, then under the name's
    // lock while it holds exactly that, and what is aside holds the essay's pages alone.
    // After this hand-in's own swap, whatever holds the name is later than the earlier
    // one it set aside. What is not confirmed stays, as a removal that failed.
    if (!Dispatch())
        return false;
    m_check.Start(m_sRemoteFolder, m_earlierFolder, m_step == Step::kClearing,
                  [this](bool confirmed, const std::string& why) {
                      // Not confirmed, the store still looks (and says what is there: what
                      // is aside may be gone, the name free), but takes nothing for replaced.
                      if (!confirmed)
                          platform::LogWriteln(TRUE, L"%s stays: %s is not confirmed as a later hand-in: %s",
                                               m_earlierFolder.c_str(), m_sRemoteFolder.c_str(),
                                               platform::FromUtf8(why).c_str());
                      if (!Dispatch() ||
                          !Dispatch()->RemoveAsideFolder(m_sRemoteFolder, m_earlierFolder, m_check.Form()))
                          Abandon();
                  });
    return true;
}

void CContentUploadDlg::TryAgain()
{
    // The name was taken while this hand-in swapped (another computer's hand-in, or an
    // earlier one put back): this one is the latest and takes the name as over any
    // earlier one, a few times at most.
    constexpr int kMostRounds = 3;
    m_earlierAside = false;  // a later hand-in holds the name: the earlier one is not coming back
    if (++m_rounds > kMostRounds) {
        Abandon();
        return;
    }
    m_asideSettled = false;
    m_step = Step::kListing;
    m_earlierThere = false;
    if (!Dispatch() || !Dispatch()->ListFolder(m_parentFolder))
        Abandon();
}

void CContentUploadDlg::OnRenamed(std::int64_t code)
{
    switch (m_step) {
    case Step::kPuttingBack:
        if (code == fcerror::Success) {
            m_asideSettled = m_earlierThere = true;  // the earlier one is back: it steps aside as ever
            Swap();
        } else if (code == fcerror::ServerNameTaken) {
            m_step = Step::kClearingAside;
            if (!RemoveAside())
                Abandon();
        } else if (code == fcerror::ServerNotThere) {
            m_asideSettled = true;
            Swap();
        } else {
            Abandon();
        }
        break;
    case Step::kSettingAside:
        m_earlierAside = code == fcerror::Success;
        if (code == fcerror::Success)
            PutInPlace();
        else if (code == fcerror::ServerNotThere || code == fcerror::ServerNameTaken)
            TryAgain();  // another computer's swap moved the name or its hidden one meanwhile
        else
            Abandon();
        break;
    case Step::kPuttingInPlace:
        if (code == fcerror::Success) {
            m_earlierAside = false;  // replaced: it only goes now
            m_step = Step::kClearing;
            if (!m_earlierThere)
                DropJournal();
            if (!m_earlierThere || !RemoveAside())
                Succeed();
        } else if (m_earlierThere) {
            // The name was taken meanwhile: the earlier hand-in goes back.
            m_step = Step::kRestoring;
            if (!RenameFolder(m_earlierFolder, m_sRemoteFolder))
                Abandon();
        } else {
            Abandon();
        }
        break;
    case Step::kRestoring:
        if (code == fcerror::Success) {
            m_swapOpen = m_earlierAside = false;  // the earlier hand-in is back under its name
            Abandon();
        } else if (code == fcerror::ServerNameTaken || code == fcerror::ServerNotThere) {
            TryAgain();  // the name holds a later hand-in, or the earlier one came back
        } else {
            Abandon();
        }
        break;
    default: break;
    }
}

void CContentUploadDlg::Succeed()
{
    // What the look over finds or fails to do is logged; the hand-in is in either way.
    m_step = Step::kLookingOver;
    m_repair.LookOverAfterHandIn([this](bool, const std::string&) { Finish(0); }, m_lastPageTime);
}

void CContentUploadDlg::PutInPlace()
{
    m_step = Step::kPuttingInPlace;
    if (!RenameFolder(m_pagesFolder, m_sRemoteFolder))
        Abandon();
}

void CContentUploadDlg::Abandon()
{
    // The pages stored so far are in the hidden folder of this hand-in only: it goes,
    // and the earlier hand-in, if any, is as it was.
    if (m_step == Step::kAbandoning) {
        Finish(1);
        return;
    }
    m_step = Step::kAbandoning;
    if (!m_bConnected || m_pagesFolder.empty() || !DeleteFolder(m_pagesFolder))
        Finish(1);
}

void CContentUploadDlg::StartWork()
{
    // The pages go into a folder of this hand-in's own beside the submission folder,
    // named in the form the file server's store gives its own entries, which no listing
    // shows, so that no hand-in shows before all its pages are there.
    const auto slash = m_sRemoteFolder.rfind(L'\\');
    if (slash == std::wstring::npos || slash == 0) {
        Finish(1);
        return;
    }
    m_parentFolder = m_sRemoteFolder.substr(0, slash);
    m_leaf = m_sRemoteFolder.substr(slash + 1);
    m_pagesFolder = m_parentFolder + L"\\" + kits::NewFtpPartName();
    m_earlierFolder = m_parentFolder + L"\\" + kits::FtpSetAsideName(m_leaf);
    m_lockToken = kits::NewFtpLockToken();
    if (!m_sSourceFile.empty() && QFileInfo::exists(Q(m_sSourceFile))) {
        SetStatus(kConverting);
        platform::SetTimer(GetSafeHwnd(), kTimerConvert, 100);
        return;
    }
    BeginUploads();
}

void CContentUploadDlg::BeginUploads()
{
    // The journal goes to disk before the first page does: a hand-in that ends before
    // (its conversion failed or was cancelled) left nothing on the server to put right.
    if (!WriteJournal("pages") || !Dispatch()) {
        Finish(1);
        return;
    }
    // Every lock from here on carries the token the journal names.
    Dispatch()->SetLockTokens(platform::FromUtf8(m_lockToken), {});
    SetStatus(kUploading);
    UploadNextFile();
}

bool CContentUploadDlg::WriteJournal(const char* stage)
{
    std::string error;
    if (m_journalPath.empty()) {
        const std::string folder = JournalFolder();
        if (folder.empty()) {
            Say(this, kJournalTrouble, "no work folder for the journal");
            return false;
        }
        std::random_device random;
        std::ostringstream name;
        name << std::hex << random() << random() << random() << random();
        m_journalPath = folder + "/" + name.str() + kJournalSuffix;
    }
    const JournalText journal{ServerOfSession(), platform::ToUtf8(Quillpad().userId), stage, m_sRemoteFolder,
                              m_pagesFolder, m_earlierFolder, m_lockToken};
    const int fd = WriteLockedWhole(m_journalPath, ComposeJournal(journal), error);
    if (fd < 0) {
        Say(this, kJournalTrouble, error);
        return false;
    }
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_journalFd = fd;
    m_swapOpen = std::strcmp(stage, "swap") == 0;
    return true;
}

void CContentUploadDlg::DropJournal()
{
    if (!m_journalPath.empty() && ::unlink(m_journalPath.c_str()) != 0 && errno != ENOENT)
        platform::LogWriteln(TRUE, L"%s", platform::FromUtf8(ErrnoText(m_journalPath.c_str())).c_str());
    m_journalPath.clear();
    CloseJournal();
}

void CContentUploadDlg::CloseJournal()
{
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_journalFd = -1;
    m_repair.Close();
}

BOOL CContentUploadDlg::StartHWPConversion()
{
    const std::wstring program = GetModuleFolder() + platform::FromUtf8(kWordmillProgram);
    if (!QFileInfo(Q(program)).isExecutable())
        return FALSE;
    const std::wstring handle = std::to_wstring(GetSafeHwnd().Value());
    // One parameter: the converter splits its whole command line at commas, so a
    // document or folder whose path holds one cannot be named to it.
    std::wstring parameters;
    const std::wstring pagesFolder = QFileInfo(Q(m_sSourceFile)).absolutePath().toStdWString();
    if (!platform::JoinFieldLine({handle, handle, m_sSourceFile, pagesFolder}, true, parameters)) {
        platform::LogWriteln(TRUE, L"StartHWPConversion => %s cannot be named to the converter (a comma)",
                             m_sSourceFile.c_str());
        return FALSE;
    }
    m_converter = std::make_unique<QProcess>();
    m_converter->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_converter->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(m_converter.get(), &QProcess::finished, this, [this] { ConverterEnded(); });
    m_converter->start(Q(program), {Q(parameters)});
    if (!m_converter->waitForStarted(5000)) {
        m_converter.reset();
        return FALSE;
    }
    m_converting = true;
    m_conversionStarted = platform::Now();
    m_convertingSince = std::chrono::steady_clock::now();
    return TRUE;
}

// The converter reports synchronously, so when it ends every report has been handled:
// an end without a result is a failure.
void CContentUploadDlg::ConverterEnded()
{
    if (m_converting)
        Finish(1);
}

void CContentUploadDlg::ReceivedHWPPacket(int command, const std::wstring& text)
{
    if (command == stHWP_PACKETtag::kPage) {
        m_arrPageFiles.push_back(text);
        return;
    }
    if (command != stHWP_PACKETtag::kResult || !m_converting)
        return;
    m_converting = false;
    m_convertedFor += std::chrono::steady_clock::now() - m_convertingSince;
    if (text == L"1") {
        BeginUploads();
        return;
    }
    // A conversion refused because its pages would pass what the conversions on that
    // disk may write names that allowance, as the board's converter does (text 1841).
    if (const std::optional<std::uint64_t> limit = WordmillOverLimit(platform::ToUtf8(text))) {
        const std::wstring megabytes = std::to_wstring(std::max<std::uint64_t>(1, *limit >> 20));
        platform::MessageBox(this, platform::FormatW(LangText(kOutputLimitText).c_str(), megabytes.c_str()), L"",
                             MB_OK);
    } else if (const std::optional<std::string> trouble = WordmillNoAllowance(platform::ToUtf8(text))) {
        // The allowance's ledger could not be used: where and why (text 1842).
        platform::MessageBox(this,
                             platform::FormatW(LangText(kLedgerTroubleText).c_str(),
                                               platform::FromUtf8(*trouble).c_str()),
                             L"", MB_OK);
    } else {
        platform::MessageBox(this, kConversionError, L"", MB_OK);
    }
    Finish(1);
}

void CContentUploadDlg::UploadNextFile()
{
    if (m_arrPageFiles.empty() && !m_markStored) {
        // Every page is stored: the mark goes last, naming each by name, size and digest.
        m_markStored = true;
        const std::wstring name = HandInMarkName(m_sRemoteFolder, Quillpad().userId);
        const std::wstring mark = m_markFolder + L"/" + name;
        const std::string text = ComposeHandInMark({m_marked, m_lastPageTime});
        // Written as the person's own (0600 in their folder), like the pages beside it.
        const std::string path = platform::ToUtf8(mark);
        const int fd = name.empty() || m_marked.empty()
                           ? -1
                           : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                                    platform::FileModeIn(path, 0644));
        const bool written = fd >= 0 && platform::WriteAll(fd, text.data(), text.size());
        if (fd >= 0 && ::close(fd) != 0)
            Abandon();
        else if (!written || !Upload(mark, m_pagesFolder))
            Abandon();
        return;
    }
    if (m_arrPageFiles.empty()) {
        // Every page and the mark are stored: the hand-in takes its name.
        m_step = Step::kListing;
        m_earlierThere = false;
        if (!Dispatch() || !Dispatch()->ListFolder(m_parentFolder))
            Abandon();
        return;
    }
    const std::wstring page = m_arrPageFiles.front();
    m_arrPageFiles.pop_front();
    ++m_nPageCounter;
    const QFileInfo info(Q(page));
    const std::wstring numbered =
        platform::FormatW(L"%s/%s-%03d.%s", info.absolutePath().toStdWString().c_str(), m_sTitle.c_str(),
                          m_nPageCounter, info.suffix().toStdWString().c_str());
    const std::wstring uploaded = platform::FormatW(L"%s_%s", numbered.c_str(), Quillpad().userId.c_str());
    QFile::remove(Q(numbered));
    QFile::remove(Q(uploaded));
    // A page that cannot be copied or handed to the kit fails the submission: an essay
    // with a page missing is no submission. Only a regular file is copied (a FIFO at the
    // page's name fails at once).
    if (!platform::CopyFilePrivate(platform::ToUtf8(page), platform::ToUtf8(numbered), false) ||
        !QFile::rename(Q(numbered), Q(uploaded))) {
        Abandon();
        return;
    }
    QFile copy(Q(uploaded));
    if (!platform::OpenRegularForReading(copy)) {
        Abandon();
        return;
    }
    const QByteArray bytes = copy.readAll();
    copy.close();
    m_marked.push_back({QFileInfo(Q(uploaded)).fileName().toStdWString(), static_cast<std::uint64_t>(bytes.size()),
                        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()});
    m_markFolder = info.absolutePath().toStdWString();
    if (!Upload(uploaded, m_pagesFolder))
        Abandon();
}

int UploadEssayFile(QWidget* parent, const std::wstring& path)
{
    g_leftAside = {};
    g_ended.reset();
    g_why.clear();
    const std::wstring title = FileTitle(path);
    const std::wstring folder = EssaySubmissionFolder(title);
    // The copy and its pages lie in a folder of this process's own: another board's end
    // leaves it while this one runs.
    const std::wstring work = ProcessFolder(ProcessFolderKind::kConvert);
    if (folder.empty() || work.empty() || !platform::CreateFolderChain(platform::ToUtf8(work)))
        return IDCANCEL;
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    const std::wstring copy = platform::FormatW(L"%s/%d.hwp", work.c_str(), static_cast<int>(tick & 0x7FFFFFFF));
    QFile::remove(Q(copy));
    // The essay is whatever the person named: only a regular file is copied, and a FIFO
    // at its name is refused at once.
    if (!platform::CopyFilePrivate(platform::ToUtf8(path), platform::ToUtf8(copy), false))
        return IDCANCEL;
    CContentUploadDlg dialog(parent);
    dialog.m_sTitle = title;
    dialog.m_sRemoteFolder = folder;
    dialog.m_sSourceFile = copy;
    return dialog.DoModal();
}

int UploadEssayPages(QWidget* parent, const std::wstring& essayPath, const std::vector<std::wstring>& pages)
{
    g_leftAside = {};
    g_ended.reset();
    g_why.clear();
    const std::wstring title = FileTitle(essayPath);
    const std::wstring folder = EssaySubmissionFolder(title);
    if (folder.empty() || !platform::IsSafeName(Quillpad().userId))
        return IDCANCEL;
    CContentUploadDlg dialog(parent);
    dialog.m_sTitle = title;
    dialog.m_sRemoteFolder = folder;
    dialog.m_arrPageFiles.assign(pages.begin(), pages.end());
    return dialog.DoModal();
}
