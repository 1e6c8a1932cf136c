#pragma once
// The server folder manager: a modal popup in which the user browses the board's
// folders on the file server (contents, notes, writings), uploads local files into
// them, creates, renames and deletes folders and files, and picks server files to be
// opened on the board. It reaches the server only through the file-sharing kit, by
// way of its CFileTransferAgent base.
//
// Every item on the server is named display name + "_" + owner id; the list shows
// name and owner apart. What the user may do depends on the folder tree, on whether
// the user is the class owner or a member, and on whether the current folder is the
// tree's root.
//
// DoModal gives IDOK when fetched files are ready in m_arrResultFiles (possibly none),
// IDCANCEL when the user closed the dialog or the session failed.
#include <QIcon>

#include <deque>
#include <string>
#include <vector>

#include "common/filetransfer/ContentIcons.h"
#include "common/filetransfer/FileTransferAgent.h"
#include "slatehall/contents/transfer/BoardFileHost.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/ListCtrlContents.h"

class QComboBox;
class QProgressBar;
class QTreeWidgetItem;

class CDlgMngrContents : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 1225 };
    // Controls.
    static constexpr UINT kListId = 1128;
    static constexpr UINT kProgressId = 1035;
    static constexpr UINT kComboId = 1059;
    static constexpr UINT kCloseId = 4109;
    static constexpr UINT kOpenId = 4110;
    static constexpr UINT kOpenAllId = 4111;
    static constexpr UINT kSpare1Id = 4112;
    static constexpr UINT kSpare2Id = 4113;
    static constexpr UINT kCancelId = 4114;
    static constexpr UINT kUploadId = 4115;
    static constexpr UINT kNewFolderId = 4116;
    static constexpr UINT kDeleteId = 4117;
    static constexpr UINT kRenameId = 4118;
    // Row types (the row's item data).
    static constexpr int kRowFolder = 100;
    static constexpr int kRowFile = 101;
    static constexpr int kRowParent = 102;
    // Columns.
    enum Column : int { kColName = 0, kColSize = 1, kColTime = 2, kColOwner = 3, kColSpare1 = 4, kColSpare2 = 5 };
    // A file name (name and extension) this long or longer does not fit the board.
    static constexpr std::size_t kMaxBoardFileName = 128;
    // "'%s' cannot be kept on the server as an item of %s": a name that would not split
    // back into itself and its owner.
    static constexpr UINT kUnsplittableNameText = 1810;

    CDlgMngrContents(int folderMode, int folderKind, QWidget* parent, IBoardFileHost* host);
    ~CDlgMngrContents() override;

    std::wstring m_sDownloadFile;
    std::vector<std::wstring> m_arrResultFiles;
    QWidget* m_pParent;
    CContentIcons m_icons;
    std::wstring m_sRootFolder;
    std::wstring m_sCurFolder;  // always ends with a backslash
    std::wstring m_sPrevFolder;
    int m_nRenameItem = -1;
    std::wstring m_sOldName;
    std::wstring m_sNewName;
    std::deque<std::wstring> m_arrUploads;
    std::deque<std::wstring> m_arrDeletes;
    std::deque<std::wstring> m_arrDownloads;
    std::deque<std::wstring> m_arrNewFolders;
    BOOL m_bUploading = FALSE;
    BOOL m_bDownloading = FALSE;
    int m_nFolderMode;
    std::wstring m_sEnteredOwner;
    std::wstring m_sEnteredName;
    int m_nFolderKind;
    BOOL m_bFolderChain = FALSE;

    // Commands and steps (also driven by tests).
    int FolderKind() const;
    void SetRootFolders();
    bool RefreshList();
    void UpdateButtons();
    void EnterFolder(const std::wstring& name);
    void GoUpFolder();
    void OnNewFolder();
    void OnDelete();
    void BeginRename();
    void OpenSelectedFiles();
    void OpenAllFiles();
    void OnUpload();
    void OnDropFiles(const std::vector<std::wstring>& paths);
    void OnDblclkList();
    bool NameExistsInList(const std::wstring& name, int skipRow);
    bool IsAtRootFolder() const;
    bool IsAtOwnerNoteRoot() const;
    bool CanWriteHere() const;
    // Finishes a label edit of `row` with `text` (what the list's editor reports).
    void OnEndLabelEdit(int row, const std::wstring& text, bool cancelled);
    // Whether a label edit of `row` may begin.
    bool OnBeginLabelEdit(int row);

    // A listing was asked and its end has not arrived yet.
    bool IsListing() const { return m_nListingsPending > 0; }
    // True once a listing of the open folder has completed: until then no name is
    // known to be free, and an upload, a new folder or a rename is refused with words.
    bool IsListed() const { return m_bListed; }
    CListCtrlContents& List() { return m_listFiles; }
    QComboBox* Combo() const { return m_comboKind; }
    QProgressBar* Progress() const { return m_progress; }
    CGdipButtonStyle& Button(UINT id) { return m_buttons[id - kCloseId]; }
    // The row's item data; -1 for a row that does not exist.
    int RowType(int row) const;
    std::wstring RowText(int row, int column) const;
    int RowCount() const;
    // The icon name of a row's image (empty when it has none).
    std::wstring RowIconName(int row) const;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class LabelDelegate;

    bool Member() const;
    std::wstring OwnerTag() const;  // the user id for a member, the entered owner for the owner
    void AddListItem(const std::wstring& serverName, bool folder, std::uint32_t sizeLow, std::int64_t fileTime);
    void AddParentRow();
    void SortRows();
    void EnableButton(UINT id, bool on);
    std::vector<int> SelectedRows() const;
    bool CreateStudentNoteFolders();
    void CreateNextFolder();
    void DeleteNext();
    void DownloadNext();
    bool StartDownload(const std::wstring& path);
    // `args` of the done event carry the stamp of the fetched file.
    void OnDownloadDone(int code, const kits::FileClientArgs& args);
    void UploadNext();
    bool UploadLocalFile(const std::wstring& path);
    void OnUploadDone(int code);
    void ConvertFileToImage(const std::wstring& path);
    void SetProgressFromEvent(const kits::FileClientArgs& args);
    int Box(const std::wstring& text, const std::wstring& caption, UINT style);
    // Tells the user that `name` cannot go to the server as an item of `owner`.
    void RefuseUnsplittableName(const std::wstring& name, const std::wstring& owner);

    IBoardFileHost* m_host;
    BoardFileSettings m_settings;
    QProgressBar* m_progress = nullptr;
    CGdipButtonStyle m_buttons[10];
    CListCtrlContents m_listFiles;
    QComboBox* m_comboKind = nullptr;
    LabelDelegate* m_delegate = nullptr;
    int m_nListingsPending = 0;
    bool m_bListed = false;
    std::wstring m_sUploadSource;    // the chosen file of the upload that runs
    std::wstring m_sUploadCopy;      // the work-folder copy of the upload that runs
    std::wstring m_sUploadCopyDir;   // its own folder when the name was taken
};
