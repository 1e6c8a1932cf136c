#pragma once
// The FTP transfer popup: moves one file to or from an FTP server, or fetches the
// submitted answer pages of an exam task through the answer-sheet library, on one
// worker thread while the popup shows a text and an endless progress bar. The worker
// posts its result to the popup, which then ends by itself: DoModal gives IDOK when
// the work succeeded and IDCANCEL when it failed. The user cannot end it (Enter and
// Esc do nothing, there is no close button).
//
//   CFTPTransferDlg dlg(kFtpSiteDownload, localFile, serverFile);
//   if (dlg.DoModal() == IDOK) ...
//
// The worker gets a copy of what it needs and the popup's handle: it touches no
// widget, writes only the page count (read after its message), and the popup waits
// for it when it goes.
#include <string>
#include <thread>

#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

class QProgressBar;

// The kinds of work.
constexpr int kFtpSiteDownload = 0;   // server path to local path, partner site's server
constexpr int kFtpSiteUpload = 1;     // local path to server path, partner site's server
constexpr int kFtpSubmittedPages = 2;  // the submitted pages of a task, through Markscan
constexpr int kFtpBrandDownload = 3;  // as 0, on the brand site's server
constexpr int kFtpBrandUpload = 4;    // as 1, on the brand site's server

// Posted by the worker to the popup: lParam 1 success, 0 failure; wParam 1 when an
// upload failed because the server had a file of the name (nothing was replaced).
constexpr UINT UM_FTP_TRANSFER_DONE = WM_USER + 3;

constexpr int kFtpProgressId = 4479;

class CFTPTransferDlg : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 150;

    // A file transfer (kinds 0, 1, 3, 4) over the main dialog (over the screen without one).
    CFTPTransferDlg(int kind, std::wstring localPath, std::wstring serverPath, QWidget* parent = nullptr);
    // The submitted pages of `taskNo` (kind 2).
    CFTPTransferDlg(int taskNo, QWidget* parent);
    ~CFTPTransferDlg() override;

    int GetKind() const { return m_kind; }
    // The pages kind 2 fetched; -1 until it ran. Read after DoModal.
    int GetFileCount() const { return m_fileCount; }
    QString GetMessageText() const { return m_text.GetWindowText(); }
    // True when the upload stored nothing because the name was taken. Read after DoModal.
    bool NameTaken() const { return m_nameTaken; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void JoinWorker();

    int m_kind;
    int m_taskNo = -1;
    int m_fileCount = -1;
    bool m_nameTaken = false;
    std::wstring m_localPath;
    std::wstring m_serverPath;
    CStaticColorEx m_text;
    QProgressBar* m_progress = nullptr;
    std::thread m_worker;
};
