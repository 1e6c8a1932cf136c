#include "slatehall/contents/fileserver/DlgCustomFile.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QMetaObject>
#include <QPointer>

#include <mutex>

#include "platform/Format.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/fileserver/FileServerRules.h"
#include "slatehall/contents/fileserver/MngrFileServer.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"
#include "uikit/ListCtrlContents.h"
#include "uikit/SkinCommon.h"
#include "uikit/SkinTables.h"

namespace {

RECT LayoutRect(const RECT& bounds, int row)
{
    const SkinLayoutItem& item = GetSkinLayout(row);
    RECT out{item.x, item.y, item.x + item.cx, item.y + item.cy};
    CalcAnchoredRect(bounds, item.Offsets(), out, item.Anchors());
    return out;
}

// The popup created last receives the progress reports.
std::mutex g_lastLock;
QPointer<QProgressBar> g_lastProgress;

int ShowBox(const std::wstring& text, UINT captionId, UINT style)
{
    const std::wstring caption = LangText(captionId);
    CCustMessageBox box(text.c_str(), caption.c_str(), style);
    return box.DoModal();
}

}  // namespace

void UpdateDownloadProgress(DWORD total, DWORD done)
{
    std::lock_guard<std::mutex> lock(g_lastLock);
    QProgressBar* bar = g_lastProgress.data();
    if (!bar)
        return;
    // The bar belongs to the UI thread: the change is queued to it.
    QMetaObject::invokeMethod(
        bar,
        [bar, total, done] {
            if (total != 0)
                bar->setRange(0, static_cast<int>(total));
            if (done != 0)
                bar->setValue(static_cast<int>(done));
        },
        Qt::QueuedConnection);
}

CDlgCustomFile::CDlgCustomFile(const std::wstring& address, const std::wstring& fileName, CMngrFileServer* owner,
                               QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_owner(owner), m_address(address), m_fileName(fileName)
{
}

CDlgCustomFile::~CDlgCustomFile()
{
    StopDownload();
    std::lock_guard<std::mutex> lock(g_lastLock);
    if (g_lastProgress.data() == m_progress)
        g_lastProgress = nullptr;
}

void CDlgCustomFile::PreInitDialog()
{
    const SkinLayoutItem& frame = GetSkinLayout(4104);
    resize(frame.cx, frame.cy);
    setWindowTitle(QString::fromStdWString(LangText(1106)));
    CCommonPopup::PreInitDialog();
    const RECT bounds{0, 0, frame.cx, frame.cy};
    m_close.Create(QString(), WS_CHILD | WS_VISIBLE, LayoutRect(bounds, kCloseCommand), this, kCloseCommand);
    m_close.setToolTip(QString::fromStdWString(LangText(286)));
    m_restart.Create(QString::fromStdWString(LangText(1058)), WS_CHILD, LayoutRect(bounds, kRestartCommand), this,
                     kRestartCommand);
    m_restart.hide();
    m_restart.setEnabled(false);
    m_bottom.Create(QString::fromStdWString(LangText(1028)), WS_CHILD | WS_VISIBLE,
                    LayoutRect(bounds, kBottomCommand), this, kBottomCommand);
}

BOOL CDlgCustomFile::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_frame = new QGroupBox(this);
    platform::SetDlgCtrlID(m_frame, kFrameId);
    m_frame->setGeometry(12, 40, 376, 48);
    m_frame->show();
    // The template's file list: kind icons and one column, never filled or shown here.
    m_kindIcons = ContentKindIcons();
    for (int kind = 0; kind < kContentKindCount; ++kind)
        m_kindTexts.push_back(ContentKindText(kind));
    m_fileList = new CListCtrlContents(this);
    platform::SetDlgCtrlID(m_fileList, kFileListId);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fileList->setIconSize(QSize(16, 16));
    m_fileList->setColumnCount(1);
    m_fileList->setHeaderLabels({QString::fromStdWString(LangText(1016))});
    m_fileList->setColumnWidth(0, 470);
    m_fileList->hide();
    m_progress = new QProgressBar(this);
    platform::SetDlgCtrlID(m_progress, kProgressId);
    m_progress->setGeometry(22, 54, 356, 24);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->show();
    {
        std::lock_guard<std::mutex> lock(g_lastLock);
        g_lastProgress = m_progress;
    }
    // A download that does not start closes the popup as soon as it runs.
    if (!StartDownload(m_address, m_fileName))
        platform::PostMessage(GetSafeHwnd(), WM_COMMAND, kCloseCommand, 0);
    return TRUE;
}

int CDlgCustomFile::StartDownload(const std::wstring& address, const std::wstring& fileName)
{
    if (m_download)
        return 0;
    m_fileNames.clear();
    if (m_owner && m_owner->IsContentOpen(fileName)) {
        ShowBox(platform::FormatW(LangText(1044).c_str(), fileName.c_str()), 1106, MB_ICONINFORMATION | MB_TOPMOST);
        return 0;
    }
    if (IsNameTooLong(fileName)) {
        ShowBox(platform::FormatW(LangText(1074).c_str(), static_cast<int>(kMaxContentNameChars)), 1106,
                MB_ICONINFORMATION);
        return 0;
    }
    // The name comes from the server: it may only name a file inside the board folder.
    const std::wstring target = DownloadTargetPath(GetBoardFolder(), fileName);
    if (target.empty())
        return 0;
    m_fileNames.push_back(fileName);
    m_download = new CHttpDownload(this);
    platform::SetDlgCtrlID(m_download, kDownloadId);
    m_download->SetNotifyWindow(GetSafeHwnd());
    m_download->SetProgressCallback(&UpdateDownloadProgress);
    m_download->SetCredentialsCallback(m_credentials);
    m_download->StartDownload(address, target);
    return 1;
}

void CDlgCustomFile::StopDownload()
{
    if (!m_download)
        return;
    m_download->Cancel();
    delete m_download;  // waits for the worker, which ends at its next block
    m_download = nullptr;
}

BOOL CDlgCustomFile::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCloseCommand:
    case kBottomCommand:
        StopDownload();
        EndDialog(IDCANCEL);
        return TRUE;
    case kRestartCommand:
        StartDownload(m_address, m_fileName);
        return TRUE;
    default:
        return CCommonPopup::OnCommand(wParam, lParam);
    }
}

// Esc closes; Enter does nothing (the base's OnOK).
void CDlgCustomFile::OnCancel()
{
    StopDownload();
    EndDialog(IDCANCEL);
}

void CDlgCustomFile::OnDestroy()
{
    CCommonPopup::OnDestroy();
    // The fetched names stay for the caller, who reads them after the popup ended.
    StopDownload();
}

LRESULT CDlgCustomFile::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_HTTP_DOWNLOAD) {
        if (!m_download)
            return 0;
        if (wParam == 1) {
            ShowBox(m_download->ErrorText(), 1106, MB_ICONSTOP | MB_TOPMOST);
            m_fileNames.clear();
            EndDialog(IDCANCEL);
        } else if (wParam == 2) {
            EndDialog(IDOK);
        }
        delete m_download;
        m_download = nullptr;
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}
