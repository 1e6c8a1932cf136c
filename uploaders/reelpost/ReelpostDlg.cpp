#include "uploaders/reelpost/ReelpostDlg.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <filesystem>

#include "platform/Clock.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/UploadProgress.h"
#include "uploaders/common/UploadRequests.h"
#include "uploaders/common/UploaderIcon.h"
#include "uploaders/reelpost/LectureSwitches.h"
#include "uploaders/reelpost/ReelpostReport.h"
#include "kits/reelgate/Reelgate.h"

namespace {

constexpr UINT_PTR kTimerUpload = 1;
constexpr UINT_PTR kTimerConvert = 2;
constexpr int kShowCentred = 5;
constexpr int kQuestionFirstSeq = 1;
constexpr std::size_t kTrayTipChars = 128;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(platform::ToUtf8(path), ec);
}

}  // namespace

CReelpostDlg::CReelpostDlg(const ReelpostConfig& config, QWidget* parent)
    : CPlainDialog(IDD, parent), m_config(config)
{
}

CReelpostDlg::~CReelpostDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

void CReelpostDlg::PreInitDialog()
{
    resize(380, 132);
    setWindowTitle(QStringLiteral("Velquor"));
    setWindowIcon(UploaderIcon());
    m_status = new QLabel(QStringLiteral("파일 업로드 중입니다. 잠시만 기다려 주세요..."), this);
    m_status->setGeometry(16, 14, 348, 22);
    platform::SetDlgCtrlID(m_status, kStatusId);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(16, 44, 348, 20);
    platform::SetDlgCtrlID(m_progress, kProgressId);
    m_btnCancel = new QPushButton(QStringLiteral("취소"), this);
    m_btnCancel->setGeometry(196, 88, 80, 28);
    platform::SetDlgCtrlID(m_btnCancel, kCancelId);
    m_btnHide = new QPushButton(QStringLiteral("감추기"), this);
    m_btnHide->setGeometry(284, 88, 80, 28);
    platform::SetDlgCtrlID(m_btnHide, kHideId);
    QObject::connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancelUpload(); });
    QObject::connect(m_btnHide, &QPushButton::clicked, this, [this] { hide(); });
    CPlainDialog::PreInitDialog();
}

BOOL CReelpostDlg::OnInitDialog()
{
    CPlainDialog::OnInitDialog();
    platform::LogWriteln(TRUE, L"CReelpostDlg::OnInitDialog => bIsNormalContent : %d", m_config.ordinaryContent);
    const LectureGate gate = ChooseGate(m_config);
    Portreeve_SetServerInfo(gate.host.c_str(), gate.port);
    hide();
    platform::SetTimer(GetSafeHwnd(), m_config.convertFirst != 0 ? kTimerConvert : kTimerUpload, kStartDelayMs);
    return TRUE;
}

void CReelpostDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerUpload);
    platform::KillTimer(GetSafeHwnd(), kTimerConvert);
    ReleaseClient();
    m_trayIcon.reset();
    CPlainDialog::OnDestroy();
}

LRESULT CReelpostDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimerConvert) {
        platform::KillTimer(GetSafeHwnd(), kTimerConvert);
        RunReelsmith();
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerUpload) {
        platform::KillTimer(GetSafeHwnd(), kTimerUpload);
        StartUpload();
        return 0;
    }
    if (message == UM_UPLOAD_FINISH) {
        OnUploadFinish(lParam);
        return 0;
    }
    return CPlainDialog::WindowProc(message, wParam, lParam);
}

// The outside converter joins the recorded video and sound into the "/CFP:" file. The
// window keeps handling its events while it runs.
void CReelpostDlg::RunReelsmith()
{
    hide();
    const QString program = Q(platform::SpecialFolderW(platform::Folder::Program) + L"/files/Reelsmith");
    if (QFileInfo::exists(program)) {
        m_converter = std::make_unique<QProcess>();
        m_converter->setProgram(program);
        m_converter->setArguments({Q(m_config.videoFile + L"|" + m_config.audioFile + L"|" +
                                     m_config.contentFile + L"|")});
        m_converter->setProcessChannelMode(QProcess::ForwardedChannels);
        QEventLoop wait;
        QObject::connect(m_converter.get(), &QProcess::finished, &wait, &QEventLoop::quit);
        QObject::connect(m_converter.get(), &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                wait.quit();
        });
        QObject::connect(this, &QDialog::finished, &wait, &QEventLoop::quit);
        m_converter->start();
        if (m_converter->state() != QProcess::NotRunning) {
            const platform::NestedWaitScope waiting;
            wait.exec();
        }
    }
    if (m_finished)
        return;
    if (FileExists(m_config.contentFile)) {
        platform::SetTimer(GetSafeHwnd(), kTimerUpload, kStartDelayMs);
        return;
    }
    // Nothing to upload. The shell still waits for a result of ordinary content.
    m_finished = true;
    WriteUploadResult(m_config, UploadResult::Failed);
    EndDialog(IDOK);
}

void CReelpostDlg::StartUpload()
{
    if (m_config.windowShow == kShowCentred) {
        CenterWindow();
        show();
    } else {
        hide();
    }
    AddTrayIcon();
    if (!CreateClient()) {
        WriteLog(L"Can't connect to the COM library! => IP : %s, PORT : %d", m_config.serverAddress.c_str(),
                 m_config.serverPort);
        FinishUpload(false);
        return;
    }
    platform::LogWriteln(TRUE, L"CReelpostDlg::OnInitDialog => bIsNormalContent : %d", 0);
    const LectureUploadTarget target = ChooseUploadTarget(m_config, platform::GetLocalTime());
    m_sRootFolder = target.serverFolder;
    platform::LogWriteln(TRUE, L"CReelpostDlg::OnInitDialog => bIsNormalContent : %d", 1);
    m_arrUploads.push_back(target.file);
    if (!m_bConnected)
        OpenSession(m_config.serverAddress, m_config.serverPort);
}

void CReelpostDlg::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    using namespace kits;
    CFileTransferAgent::OnTransferEvent(dispId, args);
    switch (dispId) {
    case fcevent::OnSessionRejected:
        WriteLog(L"파일서버 연결실패 => IP : %s, PORT : %d", m_config.serverAddress.c_str(), m_config.serverPort);
        FinishUpload(false);
        break;
    case fcevent::OnSessionOpen: UploadNextFile(); break;
    case fcevent::OnUploadDone:
        if (ArgNumber(args, 0) == fcerror::ServerNameTaken) {
            // A file of the name is on the server (a student's earlier hand-in): it stays.
            WriteLog(L"파일 업로드 실패(A) => 같은 이름의 파일이 서버에 있어 올리지 않음 : %s",
                     m_config.contentFile.c_str());
            FinishUpload(false);
        } else if (ArgNumber(args, 0) != 0) {
            platform::LogWriteln(TRUE, L"파일 업로드 실패(A) => FileName : %s", m_config.contentFile.c_str());
            WriteLog(L"파일 업로드 실패(A) => FileName : %s", m_config.contentFile.c_str());
            FinishUpload(false);
        } else {
            platform::LogWriteln(TRUE, L"파일 업로드 성공(A) => FileName : %s", m_config.contentFile.c_str());
            UploadNextFile();
        }
        break;
    case fcevent::OnUploadProgress:
        if (m_progress)
            m_progress->setValue(
                ProgressPercent(ArgNumber(args, 0), ArgNumber(args, 1), ArgNumber(args, 2), ArgNumber(args, 3)));
        break;
    default: break;
    }
}

void CReelpostDlg::UploadNextFile()
{
    platform::LogWriteln(TRUE, L"CReelpostDlg::UploadNextFile =>  %d", 100);
    if (m_arrUploads.empty()) {
        FinishUpload(true);
        return;
    }
    m_sUploadFile = m_arrUploads.front();
    m_arrUploads.pop_front();
    platform::LogWriteln(TRUE, L"CReelpostDlg::UploadNextFile =>  %d", 101);
    platform::LogWriteln(TRUE, L"CReelpostDlg::UploadNextFile lpFileName =>  %s", m_sUploadFile.c_str());
    platform::LogWriteln(TRUE, L"CReelpostDlg::UploadNextFile m_sRootFolder =>  %s", m_sRootFolder.c_str());
    if (m_bConnected && !m_bBusy && Upload(m_sUploadFile, m_sRootFolder)) {
        platform::LogWriteln(TRUE, L"CReelpostDlg::UploadNextFile =>  %d", 104);
        return;
    }
    // A file whose upload cannot start did not reach the server: the run failed.
    WriteLog(L"파일 업로드 실패(A) => FileName : %s", m_sUploadFile.c_str());
    FinishUpload(false);
}

void CReelpostDlg::FinishUpload(bool success)
{
    platform::PostMessage(GetSafeHwnd(), UM_UPLOAD_FINISH, 0, success ? 1 : 0);
}

void CReelpostDlg::OnUploadFinish(LPARAM lParam)
{
    if (m_finished)
        return;
    m_finished = true;
    const bool uploaded = lParam == 1;
    if (m_config.useConversion != 0) {
        const int converted = uploaded ? RequestLectureConvert(m_config, m_sRootFolder, m_sUploadFile) : 0;
        const std::wstring& file =
            m_config.questionSeq >= kQuestionFirstSeq ? m_config.questionFile : m_config.contentFile;
        WriteLog(L"파일 업로드 => result : %d, convert : %d, FileName : %s", static_cast<int>(lParam), converted,
                 file.c_str());
        if (uploaded && converted != 0)
            ReportUploadSuccess(m_config);
        else if (uploaded && LastRequestOutcome() == kGateNoAnswer)
            ReportRequestUnanswered(m_config);  // sending the file again would ask for a second conversion
        else
            ReportUploadFailure(m_config);
    } else if (m_config.windowShow == 0) {
        if (uploaded)
            ReportUploadSuccess(m_config);
        else
            ReportUploadFailure(m_config);
    } else {
        // No error count for a shown run; the shell still learns how ordinary content went.
        WriteUploadResult(m_config, uploaded ? UploadResult::Uploaded : UploadResult::Failed);
    }
    EndDialog(IDOK);
}

void CReelpostDlg::OnCancelUpload()
{
    if (m_finished)
        return;
    if (platform::MessageBox(this, L"파일 업로드 중입니다.취소 하시겠습니까?", m_config.caption,
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    WriteLog(L"사용자에 의해 업로드 취소됨");
    m_bBusy = 0;
    if (Dispatch())
        Dispatch()->CancelUpload();
    FinishUpload(false);
}

void CReelpostDlg::OnCancel() { OnCancelUpload(); }

void CReelpostDlg::AddTrayIcon()
{
    if (m_trayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_trayIcon = std::make_unique<QSystemTrayIcon>(UploaderIcon());
    m_trayIcon->setToolTip(Q(m_config.caption.substr(0, kTrayTipChars - 1)));
    QObject::connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick)
                             ShowFromTray();
                     });
    m_trayIcon->show();
}

void CReelpostDlg::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
}
