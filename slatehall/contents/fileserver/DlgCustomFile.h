#pragma once
// CDlgCustomFile: the small popup that fetches one content file over HTTP into the board
// folder before the file server manager opens it, with a progress bar; it closes itself
// when the download ends (IDOK fetched, IDCANCEL not).
#include <QIcon>
#include <QProgressBar>

#include <string>
#include <vector>

#include "slatehall/contents/fileserver/HttpDownload.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

class CMngrFileServer;
class CListCtrlContents;
class QGroupBox;

class CDlgCustomFile : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 1225;
    static constexpr int kProgressId = 1035;
    static constexpr int kFrameId = 1058;
    static constexpr int kFileListId = 1128;
    static constexpr int kDownloadId = 1001;
    static constexpr int kCloseCommand = 4105;
    static constexpr int kRestartCommand = 4106;
    static constexpr int kBottomCommand = 4107;

    CDlgCustomFile(const std::wstring& address, const std::wstring& fileName, CMngrFileServer* owner,
                   QWidget* parent = nullptr);
    ~CDlgCustomFile() override;

    // 1 when a download was started, else 0 (duplicate, over-long or unsafe name).
    int StartDownload(const std::wstring& address, const std::wstring& fileName);

    // The file names fetched (at most one); read after IDOK.
    const std::vector<std::wstring>& FileNames() const { return m_fileNames; }
    CHttpDownload* Download() const { return m_download; }
    QProgressBar* ProgressBar() const { return m_progress; }
    // The frame around the progress bar, and the file list with the kind icons that
    // the popup keeps hidden and empty.
    QGroupBox* Frame() const { return m_frame; }
    CListCtrlContents* FileList() const { return m_fileList; }
    // Asked after a 401 or 407 reply (worker thread); none by default.
    void SetCredentialsCallback(CHttpDownload::CredentialsCallback callback) { m_credentials = std::move(callback); }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void StopDownload();

    std::vector<std::wstring> m_fileNames;
    CMngrFileServer* m_owner;
    CHttpDownload* m_download = nullptr;
    std::wstring m_address;
    std::wstring m_fileName;
    QProgressBar* m_progress = nullptr;
    QGroupBox* m_frame = nullptr;
    CListCtrlContents* m_fileList = nullptr;
    std::vector<QIcon> m_kindIcons;
    std::vector<std::wstring> m_kindTexts;
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_restart;
    CGdipButtonStyle m_bottom;
    CHttpDownload::CredentialsCallback m_credentials;
};

// Progress of the popup created last: range 0..total when total is not 0, position
// done when done is not 0. Safe from the download worker.
void UpdateDownloadProgress(DWORD total, DWORD done);
