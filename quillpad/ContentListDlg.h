#pragma once
// The essay list of the file server: the user's draft folder ("\DocFiles\_WRITING_TEMP_
// \<user id>") listed through the file-sharing kit, showing only the essays of the
// board's mode (HWP documents, or RTF essays on the paper). Server names carry the
// saving user's id after their last '_'; the list shows the name without it and the
// id in a column of its own. The user opens (downloads into the work folder and ends
// the dialog with IDOK), deletes and renames entries.
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>

#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/filetransfer/FileTransferAgent.h"
#include "quillpad/HandInJournal.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/ListCtrlContents.h"

class CContentListDlg : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 1225 };
    static constexpr UINT kListId = 1128;
    static constexpr UINT kFrameId = 1058;
    static constexpr UINT kProgressId = 1035;
    static constexpr UINT kCloseId = 4109;
    static constexpr UINT kOpenId = 4110;
    static constexpr UINT kOpenAllId = 4111;
    static constexpr UINT kCancelId = 4112;
    static constexpr UINT kUploadId = 4113;
    static constexpr UINT kNewFolderId = 4114;
    static constexpr UINT kDeleteId = 4115;
    static constexpr UINT kRenameId = 4116;
    static constexpr LPARAM kKindFolder = 100;
    static constexpr LPARAM kKindFile = 101;
    enum Column : int { kColName, kColSize, kColTime, kColSuffix, kColKind, kColNote, kColumnCount };
    // The library's own caption of the dialog's message boxes.
    static constexpr wchar_t kBoxTitle[] = L"Zepha 문서 열기";

    explicit CContentListDlg(QWidget* parent);
    ~CContentListDlg() override;

    // After IDOK: the downloaded files' local paths, in download order. A server essay
    // whose name an essay on this computer has already is the local one's path, after
    // the user chose between them.
    std::vector<std::wstring> m_arrOpenedFiles;
    // Those of m_arrOpenedFiles whose local essay was replaced by the server's copy.
    std::vector<std::wstring> m_arrReplacedFiles;
    // Set before DoModal: the essays holding text the server does not have, and the
    // digest of the server draft each essay was last in step with. They decide which of
    // two differing texts is the newer.
    std::set<std::wstring> m_unsentEssays;
    std::map<std::wstring, std::string> m_knownDigests;
    // After IDOK: the digest of the server draft each opened essay is now in step with,
    // and the texts not opened where both differed, kept as essays of their own
    // (opened path, the other text's path).
    std::map<std::wstring, std::string> m_serverDigests;
    std::vector<std::pair<std::wstring, std::wstring>> m_keptAside;
    const std::wstring& RootFolder() const { return m_rootFolder; }

    // One listed entry (OnHaveListItem): shown when its name splits into a safe name
    // and a suffix and its extension belongs to the board's mode.
    void AddListItem(const std::wstring& name, bool isFolder, std::uint32_t size, std::int64_t fileTime);
    void OpenSelected();
    void DeleteSelected();
    void EditSelectedItemLabel();
    // The end of an in-place edit of `row` with `text`.
    void OnEndLabelEdit(int row, const std::wstring& text);

    CListCtrlContents* List() const { return m_list; }
    // The line over an empty list that says where the essays were looked for and which
    // names are listed; hidden while the list shows a row or has not been listed.
    const QLabel* EmptyNote() const { return m_emptyNote; }
    QProgressBar* Progress() const { return m_progress; }
    CGdipButtonStyle& Button(UINT id);
    // The list's icons, one per type name (the content kinds, then types met).
    const std::vector<std::wstring>& TypeNames() const { return m_typeNames; }
    int RowIcon(int row) const;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:

    void BuildColumns();
    void UpdateButtons();
    void RefreshList();
    void ShowEmptyNote();
    void DownloadNext();
    void DeleteNext();
    void OnDownloadDone(std::int64_t code);
    bool BeginLabelEdit(int row) const;
    int GetTypeIconIndex(const std::wstring& extension);
    int TypeIndex(std::wstring_view name) const;
    int FolderIconIndex();
    int FirstSelectedRow() const;
    std::vector<int> SelectedRows() const;
    std::wstring ServerPath(int row) const;
    std::wstring ServerPath(const std::wstring& name, const std::wstring& suffix) const;
    int ShowBox(const std::wstring& text, UINT style);
    std::wstring FreeEssayName(const std::wstring& path) const;

    std::vector<QIcon> m_icons;
    std::vector<std::wstring> m_typeNames;
    QProgressBar* m_progress = nullptr;
    QFrame* m_frame = nullptr;
    QLabel* m_emptyNote = nullptr;
    std::array<CGdipButtonStyle, 8> m_buttons;
    CListCtrlContents* m_list = nullptr;
    std::wstring m_rootFolder;
    std::wstring m_currentFolder;
    int m_renameRow = -1;
    std::wstring m_oldName;
    std::wstring m_newName;
    std::deque<std::wstring> m_downloadQueue;
    std::map<std::wstring, std::int64_t> m_serverTimes;  // listed time of each queued server file
    std::wstring m_downloadFolder;
    std::wstring m_currentFile;
    std::deque<std::wstring> m_deleteQueue;
    SessionWait m_sessionWait;
    // The first file-server session of the board's run puts right the hand-ins that
    // were cut, before the list shows.
    CutHandInRepair m_repair{*this};
};
