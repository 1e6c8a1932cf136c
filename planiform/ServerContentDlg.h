#pragma once
// The server content browser: the user's folder tree on the file server
// ("\DocFiles\Contents\<own user id>\" and below), listed through the file-sharing kit.
// It shows the folders and the .ggb files that carry an owner suffix (the name
// without it, the owner in a column of its own), downloads the chosen files into the
// board files folder under their names without the suffix and, for the class owner,
// uploads .ggb files and creates, renames and deletes folders and files.
//
// DoModal gives IDOK once a download run has emptied its queue (m_downloadedFiles
// then lists the local files, possibly none), IDCANCEL when the user closed it or the
// session was refused. One kit session per run; one transfer at a time, the next one
// started from the completion of the last. UI thread only.
#include <QFrame>
#include <QProgressBar>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/filetransfer/ContentIcons.h"
#include "common/filetransfer/FileTransferAgent.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/ListCtrlContents.h"

class CServerContentDlg : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 1225 };
    static constexpr UINT kListId = 1128;
    static constexpr UINT kProgressId = 1035;
    static constexpr UINT kGroupId = 1058;
    static constexpr UINT kCloseId = 4117;
    static constexpr UINT kDownloadId = 4118;
    static constexpr UINT kSelectAllId = 4119;
    static constexpr UINT kCancelId = 4120;
    static constexpr UINT kUploadId = 4121;
    static constexpr UINT kNewFolderId = 4122;
    static constexpr UINT kDeleteId = 4123;
    static constexpr UINT kRenameId = 4124;
    // Item data of the rows.
    enum ItemKind : int { kItemFolder = 100, kItemFile = 101, kItemParent = 102 };
    enum Column : int { kColName, kColSize, kColTime, kColOwner, kColType, kColDescription, kColumnCount };

    explicit CServerContentDlg(QWidget* parent);
    ~CServerContentDlg() override;

    // After IDOK: the local paths of the files downloaded in this run.
    std::vector<std::wstring> m_downloadedFiles;

    const std::wstring& RootFolder() const { return m_rootFolder; }
    const std::wstring& CurrentFolder() const { return m_currentFolder; }
    CListCtrlContents* List() const { return m_list; }
    QProgressBar* Progress() const { return m_progress; }
    CGdipButtonStyle& Button(UINT id);
    int RowKind(int row) const;

    // One listed entry (OnHaveListItem).
    void AddListItem(const std::wstring& name, bool isFolder, std::uint32_t size, std::int64_t fileTime);
    // A double click: enters a folder, goes up from the parent entry, downloads files.
    void ActivateRow(int row);
    void DownloadSelected();
    void UploadFiles();
    void NewFolder();
    void DeleteSelected();
    void EditSelectedItemLabel();
    // The end of an in-place edit of `row` with `text`.
    void OnEndLabelEdit(int row, const std::wstring& text);
    // Cancels the running upload or download (after asking), else ends the dialog.
    void CancelOrClose();

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override { CancelOrClose(); }
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    // What the buttons (and the operations behind them) allow at this moment.
    struct Allowed {
        bool download = false;
        bool upload = false;
        bool newFolder = false;
        bool rename = false;
        bool remove = false;
    };

    // For `row`, or the first selected row when -1.
    Allowed Permissions(int row = -1) const;
    void UpdateButtons();
    void BuildList();
    void RefreshList();
    void InsertRow(QTreeWidgetItem* item);
    void DownloadNext();
    void UploadNext();
    void DeleteNext();
    void OnDownloadDone(std::int64_t code);
    void OnUploadDone(std::int64_t code);
    bool CanEditLabel(int row) const;
    bool IsDuplicate(const std::wstring& name, int ignoreRow);
    // Whether the server item "<name>_<owner>" is listed again as that name of that
    // owner; when not, the user is told why and false is returned.
    bool SplitsBackOrTell(const std::wstring& name, const std::wstring& owner);
    std::vector<int> SelectedRows() const;
    int FirstSelectedRow() const;
    std::wstring ServerPath(const std::wstring& name, const std::wstring& owner) const;
    std::wstring ServerPath(int row) const;
    int ShowBox(const std::wstring& text, UINT style);

    std::array<CGdipButtonStyle, kRenameId - kCloseId + 1> m_buttons;
    CListCtrlContents* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QFrame* m_group = nullptr;
    CContentIcons m_icons;
    std::wstring m_rootFolder;
    std::wstring m_currentFolder;
    std::wstring m_previousFolder;
    std::wstring m_currentDownload;
    int m_editedItem = -1;  // the row whose rename runs; -1 for none
    std::wstring m_newName;
    std::deque<std::wstring> m_downloadQueue;
    std::deque<std::wstring> m_uploadQueue;
    std::deque<std::wstring> m_deleteQueue;
    int m_uploading = 0;
    std::wstring m_uploadName;    // the server name of the upload that runs
    std::wstring m_uploadSource;  // the chosen file it was copied from
    // True once a listing of the open folder has completed: until then no name is
    // known to be free, and an upload, a new folder or a rename is refused with words.
    bool m_listed = false;
    // A failed listing was said during the person's current action: the refreshes and
    // name checks that follow in the same action say it no more.
    bool m_listingFailureSaid = false;
    void SayListingFailed(const std::wstring& why);
    int m_downloading = 0;
    SessionWait m_sessionWait;
};
