#pragma once
// The lecture-content uploader's window: uploads one file through the file-sharing kit
// without asking anything, optionally after the outside converter made it, then asks
// for the conversion when the line says so and writes the result files. It starts
// hidden; "/WSF:" 5 shows the progress centred, and a notification-area icon (where the
// desktop has one) brings it back.
#include <QProcess>

#include <deque>
#include <memory>
#include <string>

#include "common/filetransfer/FileTransferAgent.h"
#include "uploaders/common/PlainDialog.h"
#include "uploaders/common/ReelpostConfig.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;

class CReelpostDlg : public CPlainDialog, public CFileTransferAgent {
public:
    enum { IDD = 102 };
    static constexpr UINT kCancelId = 1000;
    static constexpr UINT kProgressId = 1001;
    static constexpr UINT kStatusId = 1002;
    static constexpr UINT kHideId = 1003;
    // Posted when the run ends: lParam 1 success, 0 failure.
    static constexpr UINT UM_UPLOAD_FINISH = WM_USER + 3;
    // The start delay before the converter or the upload begins.
    static constexpr UINT kStartDelayMs = 100;

    explicit CReelpostDlg(const ReelpostConfig& config, QWidget* parent = nullptr);
    ~CReelpostDlg() override;

    const std::wstring& ServerFolder() const { return m_sRootFolder; }
    QProgressBar* Progress() const { return m_progress; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Esc and the window's close box ask like the cancel button.
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    void RunReelsmith();
    void StartUpload();
    void UploadNextFile();
    void FinishUpload(bool success);
    void OnUploadFinish(LPARAM lParam);
    void OnCancelUpload();
    void AddTrayIcon();
    void ShowFromTray();

    ReelpostConfig m_config;
    std::deque<std::wstring> m_arrUploads;
    std::wstring m_sRootFolder;
    std::wstring m_sUploadFile;
    bool m_finished = false;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnHide = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    std::unique_ptr<QProcess> m_converter;
};
