#pragma once
// The batch transfer dialog: moves a list of files one after another through the
// file-sharing kit, with a progress bar, and ends with IDOK when every file moved or
// IDCANCEL at the first failure (the later files are not tried).
#include <chrono>
#include <deque>
#include <string>

#include "common/filetransfer/FileTransferAgent.h"
#include "platform/StringArray.h"
#include "uikit/ResizableDialogEx.h"

class QProgressBar;
class QLabel;

// Posted by the dialog to itself: the progress percentage in lParam; the end of the
// batch (lParam 0 success, 1 failure); start the next transfer.
constexpr UINT UM_FTP_PROGRESS = WM_USER + 1011;
constexpr UINT UM_FTP_FINISH = WM_USER + 1012;
constexpr UINT UM_FTP_NEXT = WM_USER + 1015;

class CFTPClientDlg : public CResizableDialogEx, public CFileTransferAgent {
public:
    enum { IDD = 1000 };
    enum Kind { kUpload = 0, kDownload = 1 };
    static constexpr int kLabelId = 1000;
    static constexpr int kProgressId = 1001;
    // How long the batch waits for its session to open before it fails.
    static constexpr std::chrono::seconds kSessionTimeout = SessionWait::kTimeout;

    CFTPClientDlg(std::wstring host, int port, int kind, std::wstring caption, std::wstring label,
                  QWidget* parent = nullptr);
    ~CFTPClientDlg() override;

    // Files still to move, the first one next.
    std::deque<std::wstring> m_files;
    // The local destination folder (download) or the server folder (upload).
    std::wstring m_strFolder;

    const std::wstring& CurrentFile() const { return m_strCurFile; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    void StartNextTransfer();
    void Post(UINT message, LPARAM lParam);

    std::wstring m_strHost;
    int m_nPort;
    int m_nKind;
    std::wstring m_strCurFile;
    std::wstring m_strCaption;
    std::wstring m_strLabel;
    QLabel* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
    SessionWait m_sessionWait;
};
