#pragma once
// The content uploader's window. The left list holds local videos to upload; the right
// list shows one folder of the user's place on the file server, where the user moves
// through his folders, creates folders, and renames and deletes folders and files.
// Uploads go into the open server folder one at a time, each followed by its
// conversion request; every confirmed rename and delete is followed by a video-table
// update. One kit operation runs at a time (the busy flag).
#include <QStringList>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/filetransfer/ContentIcons.h"
#include "common/filetransfer/FileTransferAgent.h"
#include "uikit/ListCtrlContents.h"
#include "uploaders/common/PlainDialog.h"
#include "uploaders/common/SendwellConfig.h"

class QCheckBox;

class QComboBox;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;

class CSendwellDlg : public CPlainDialog, public CFileTransferAgent {
public:
    enum { IDD = 102 };
    // Controls.
    static constexpr UINT kLocalListId = 1000;
    static constexpr UINT kServerListId = 1001;
    static constexpr UINT kProgressId = 1002;
    static constexpr UINT kKeepOriginalId = 1007;
    static constexpr UINT kVideoTypeId = 1009;
    static constexpr UINT kCloseId = 2;
    static constexpr UINT kRemoveLocalId = 3;
    static constexpr UINT kUploadId = 4;
    static constexpr UINT kAddFilesId = 5;
    static constexpr UINT kCreateFolderId = 6;
    static constexpr UINT kAddFolderId = 7;
    static constexpr UINT kRefreshId = 8;
    static constexpr UINT kSelectAllId = 9;
    static constexpr UINT kDeleteId = 10;
    static constexpr UINT kRenameId = 11;
    // Row kinds of the server list (the row's item data).
    static constexpr int kRowFolder = 100;
    static constexpr int kRowFile = 101;
    static constexpr int kRowParent = 102;
    // Columns of the local list and of the server list.
    enum LocalColumn : int { kLocalName = 0, kLocalTitle, kLocalSize, kLocalDate, kLocalState, kLocalPath };
    enum ServerColumn : int { kServerName = 0, kServerSize, kServerDate, kServerOwner, kServerShared, kServerPath };

    explicit CSendwellDlg(const SendwellConfig& config, QWidget* parent = nullptr);
    ~CSendwellDlg() override;

    // The local list.
    void AddLocalFile(const std::wstring& path);
    void OnAddFiles();
    void OnAddFolder();
    void OnSelectAllLocal();
    void OnRemoveLocal();
    void OnUpload();
    void OnDropFiles(const std::vector<std::wstring>& paths);

    // The server folder browser.
    void OnVideoTypeChanged(int index);
    void ListOpenFolder();
    void OnServerDoubleClick(int row);
    void OnCreateFolder();
    void OnRename();
    void OnDelete();

    void UpdateButtons();

    // State, for the tests.
    const std::wstring& RootFolder() const { return m_sRootFolder; }
    const std::wstring& OpenFolder() const { return m_sCurFolder; }
    int VideoType() const;
    bool IsListing() const { return m_bListing; }
    // True once a listing of the open folder has completed; until then no name on the
    // server is known, and nothing that needs one (an upload, a new folder, a rename) starts.
    bool IsListed() const { return m_bListed; }
    CListCtrlContents& LocalList() { return m_listLocal; }
    CListCtrlContents& ServerList() { return m_listServer; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* Button(UINT id) const;
    int ServerRowKind(int row) const;
    std::wstring ServerRowText(int row, int column) const;
    std::wstring LocalRowText(int row, int column) const;
    std::wstring ServerRowIconName(int row) const;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // The person closes the window (its close button, Esc, the window manager's close):
    // the program's dialogs end with it.
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A listed entry before the listing is done: the list is sorted and filled once.
    struct ListedRow {
        int rank = 0;
        std::wstring name;
        bool folder = false;
        std::uint64_t size = 0;
        std::int64_t fileTime = 0;
    };
    // A row the delete chain still has to remove.
    struct DeleteRecord {
        int kind = 0;            // kRowFolder or kRowFile
        std::wstring folder;     // a folder: its path; a file: the open folder without its trailing backslash
        std::wstring name;       // a folder: its path again; a file: its name
        std::wstring path;       // a file: its path
    };

    // Report view, rows selected whole, hidden columns of width 0.
    static void SetUpList(CListCtrlContents& list, const QStringList& headers, const std::vector<int>& widths);
    void BuildLocalList();
    void BuildServerList();
    void UploadNextFile();
    void OnUploadDone(int code);
    void AddServerItem(const std::wstring& name, bool folder, std::uint64_t size, std::int64_t fileTime);
    void AddParentRow();
    void SortServerRows();
    void FillListedRows();
    // An upload queue, a rename or a delete chain starts: it keeps the video type and the
    // folder it started with to its end, whatever the window shows meanwhile.
    void BeginOperation();
    void EndOperation();
    bool OperationRunning() const { return m_bOperation; }
    void OnListFolderDone(int code);
    void DeleteNext();
    void OnDeleteFolderDone(int code);
    void OnDeleteFileDone(int code);
    void OnRenameFolderDone(int code);
    void OnRenameFileDone(int code);
    void OnCreateFolderDone(int code);
    // Runs a video-table update inside the wait window.
    template <typename Request>
    void RunTableUpdate(Request request);
    // True (and nothing runs) while a table update waits for its window.
    bool CommandRefused() const { return m_bUpdating; }
    bool ServerHasName(const std::wstring& name, int skipRow, bool withoutExtension) const;
    // False, with the person told and the folder listed again, while the open folder's
    // listing has not completed.
    bool RequireListing();
    // Tells the person which files were not uploaded because the server has the name.
    void TellSkipped();
    bool LocalHasTitle(const std::wstring& title) const;
    std::vector<int> SelectedRows(const CListCtrlContents& list) const;
    bool StartOperation(BOOL started);
    // A message box over the window. Once the person has closed the window the text is
    // written to the log instead, and the answer is the one closing the box gives (IDNO
    // for a question, IDOK for a note): a server's answer that comes after the close
    // has no window to belong to and no person waiting for it.
    int Box(const std::wstring& text, UINT style);
    std::wstring RootFolderOf(int videoType) const;
    // The configuration's file server port (the installation's); the fixed one without.
    int FileServerPort() const
    {
        return m_config.serverPort > 0 ? m_config.serverPort : SendwellConfig::kFileServerPort;
    }

    SendwellConfig m_config;
    std::deque<std::wstring> m_arrUploads;
    std::wstring m_sUploadFile;
    std::wstring m_sRootFolder;  // ends in a backslash
    std::wstring m_sCurFolder;   // ends in a backslash
    std::deque<DeleteRecord> m_arrDeletes;
    // The running rename or delete, for its table update.
    std::wstring m_sOldFolder;
    std::wstring m_sNewFolder;
    std::wstring m_sOldName;
    std::wstring m_sNewName;
    bool m_bListing = false;
    bool m_bListed = false;
    // The listing asked for by RequireListing is already said to have failed: its own
    // failure adds no second box for the same action.
    bool m_listingFailureSaid = false;
    std::vector<std::wstring> m_skipped;  // files of the upload queue whose name the server has
    bool m_bOperation = false;
    int m_nOperationType = 0;        // the video type of the running operation
    std::wstring m_sOperationFolder;  // the open folder it started in; ends in a backslash
    int m_nListType = 0;              // the video type of the root folder shown
    std::vector<ListedRow> m_listedRows;
    bool m_bUpdating = false;
    bool m_bClosed = false;  // the person closed the window
    CContentIcons m_icons;
    CListCtrlContents m_listLocal;
    CListCtrlContents m_listServer;
    QProgressBar* m_progress = nullptr;
    QComboBox* m_comboType = nullptr;
    QCheckBox* m_checkOriginal = nullptr;
    std::vector<QPushButton*> m_buttons;
};
