#include "inkvale/shell/FTPTransferDlg.h"

#include <QProgressBar>

#include "ftp/ferrowire/Ferrowire.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/FtpAccounts.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "markscan/Markscan.h"
#include "platform/ModuleLog.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"

namespace {

constexpr int kTransferPopupRow = 4477;
constexpr int kTransferTextRow = 4478;
constexpr UINT kTransferTextId = 0xFFFF;
constexpr COLORREF kTransferTextColour = 0x151515;
constexpr COLORREF kTransferBarColour = 0xF49B68;

UINT TransferTextId(int kind)
{
    switch (kind) {
    case kFtpSiteDownload: return 1648;
    case kFtpSiteUpload: return 1713;
    case kFtpSubmittedPages: return 1680;
    default: return 0;  // the brand site's transfers show no text
    }
}

QWidget* MainDialogWidget()
{
    ShellContext* context = ShellContext::Current();
    return context ? static_cast<QWidget*>(context->mainDlg) : nullptr;
}

QString BarStyle()
{
    const COLORREF c = kTransferBarColour;
    return QStringLiteral("QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
        .arg(c & 0xFF)
        .arg((c >> 8) & 0xFF)
        .arg((c >> 16) & 0xFF);
}

// What the worker needs, copied: it reaches nothing of the popup but its handle.
struct TransferJob {
    int kind = kFtpSiteDownload;
    int taskNo = -1;
    std::wstring localPath;
    std::wstring serverPath;
    FtpServerAccount account;
};

bool RunFileTransfer(const TransferJob& job, bool& nameTaken)
{
    void* connection = Ferrowire_Connect(job.account.host.c_str(), job.account.port, job.account.user.c_str(),
                                         job.account.password.c_str(), 0);
    if (!connection)
        return false;
    const bool upload = job.kind == kFtpSiteUpload || job.kind == kFtpBrandUpload;
    const int done = upload ? Ferrowire_Upload(connection, job.localPath.c_str(), job.serverPath.c_str())
                            : Ferrowire_Download(connection, job.serverPath.c_str(), job.localPath.c_str());
    nameTaken = upload && !done && Ferrowire_NameTaken(connection);
    Ferrowire_Disconnect(connection);
    return done != 0;
}

}  // namespace

CFTPTransferDlg::CFTPTransferDlg(int kind, std::wstring localPath, std::wstring serverPath, QWidget* parent)
    : CCommonPopup(kTemplateId, parent ? parent : MainDialogWidget()),
      m_kind(kind),
      m_localPath(std::move(localPath)),
      m_serverPath(std::move(serverPath))
{
}

CFTPTransferDlg::CFTPTransferDlg(int taskNo, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_kind(kFtpSubmittedPages), m_taskNo(taskNo)
{
}

CFTPTransferDlg::~CFTPTransferDlg() { JoinWorker(); }

void CFTPTransferDlg::PreInitDialog()
{
    const SkinLayoutItem& popup = GetSkinLayout(kTransferPopupRow);
    SetTitleTextColor(popup.captionColour, popup.captionColour2);
    setWindowTitle(QString());
    resize(popup.cx, popup.cy);
    const RECT client{0, 0, width(), height()};
    m_text.Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, CalcAnchoredRect(client, GetSkinLayout(kTransferTextRow)),
                  this, kTransferTextId);
    m_text.SetTextAlign(0);
    m_text.SetTextColor(kTransferTextColour);
    if (const auto& font = GetSkinFont(kInkFontNormal).font)
        m_text.setFont(*font);
    if (const UINT textId = TransferTextId(m_kind))
        m_text.SetWindowText(LangQString(textId));
    const RECT bar = CalcAnchoredRect(client, GetSkinLayout(kFtpProgressId));
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet(BarStyle());
    platform::SetDlgCtrlID(m_progress, kFtpProgressId);
    CCommonPopup::PreInitDialog();
}

BOOL CFTPTransferDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    CenterWindow();
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_progress->setRange(0, 0);  // marquee: no end is known

    TransferJob job{m_kind, m_taskNo, m_localPath, m_serverPath, {}};
    if (m_kind == kFtpBrandDownload || m_kind == kFtpBrandUpload) {
        job.account = BrandFtpAccount();
    } else if (m_kind != kFtpSubmittedPages) {
        const ShellContext* context = ShellContext::Current();
        job.account = context ? SiteFtpAccount(context->Config().m_szSiteFtpHost.str(), context->Config().m_nSiteFtpPort)
                              : SiteFtpAccount(L"", 0);
    }
    const HWND popup = GetSafeHwnd();
    int* fileCount = &m_fileCount;
    m_worker = std::thread([job = std::move(job), popup, fileCount] {
        bool done = false;
        bool nameTaken = false;
        if (job.kind == kFtpSubmittedPages) {
            const int count = Markscan_GetSubmittedContentFileList(job.taskNo);
            *fileCount = count;  // read by the UI thread only after the posted message
            done = count > 0;
        } else {
            done = RunFileTransfer(job, nameTaken);
        }
        platform::LogWriteln(FALSE, L"CFTPTransferDlg::ThreadProc => kind %d : %d", job.kind, done ? 1 : 0);
        platform::PostMessage(popup, UM_FTP_TRANSFER_DONE, nameTaken ? 1 : 0, done ? 1 : 0);
    });
    return TRUE;
}

LRESULT CFTPTransferDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_FTP_TRANSFER_DONE) {
        JoinWorker();
        m_nameTaken = wParam != 0;
        EndDialog(lParam != 0 ? IDOK : IDCANCEL);
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

void CFTPTransferDlg::OnDestroy()
{
    m_text.DestroyWindow();
    delete m_progress;
    m_progress = nullptr;
    CCommonPopup::OnDestroy();
}

void CFTPTransferDlg::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}
