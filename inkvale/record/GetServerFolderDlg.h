#pragma once
// The assignment folder browser: lists one folder of the file server at a time through
// the file-sharing kit, folders first, files with their size, date and type icon. The
// user descends into folders (".." goes back up, below the root only) and accepts the
// folder shown. After IDOK the owner reads the chosen folder, its display name, the
// highest sequence number among the listed videos ("<name>-<n>.mp4" or ".avi") and,
// for the class owner, the member id of the member folder opened at the root.
//
// Entries are named "<display name>_<suffix>", the suffix mostly an owner's id, which may
// hold '_' itself: a name that ends in '_' and the owner's or the user's id is split
// there, any other at its last '_'. An entry whose name or parts could lead out of the
// folder it is listed in (a separator, "..") is not listed, since the names become server
// folders and local file names.
//
// The root is the class owner's note folder. The owner picks a student's folder there.
// A member's own folder is the one the server lists there as "<name>(<member id>)_<owner>",
// found by its ends (both ids are known), not rebuilt from the display name (which may
// differ from the name the folder was made with, or be cut short): a member sees only
// such folders, the only one becomes the root at once, and among several the member
// picks one. Without one the browser ends by itself and says why in Ending().
#include <QTimer>

#include <cstdint>
#include <string>

#include "common/filetransfer/ContentIcons.h"
#include "common/filetransfer/FileTransferAgent.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/ListCtrlContents.h"
#include "uikit/StaticColorEx.h"

// Who browses and where the file server is.
struct ServerFolderAccount {
    std::wstring address;
    int port = 0;
    std::wstring userId;
    std::wstring ownerId;
};

class CGetServerFolderDlg : public CCommonPopup, public CFileTransferAgent {
public:
    static constexpr UINT kTemplateId = 1225;
    static constexpr UINT kListId = 1128;
    static constexpr UINT kPathLabelId = 1000;
    static constexpr UINT kCloseId = 4473;
    static constexpr UINT kOkId = 4474;
    static constexpr UINT kCancelId = 4475;
    // Row kinds (item data).
    static constexpr int kKindFolder = 100;
    static constexpr int kKindFile = 101;
    static constexpr int kKindParent = 102;

    // How the browser ended: by the person, by itself for a member without a folder in
    // the owner's folder that the file server lists (a name that a server path cannot
    // carry, such as one with a '\', is not listed), or by itself when the file server
    // refused the session (not reached, or the account refused: RejectedCode()). The
    // browser says nothing of its own ends: the caller tells the person what became of
    // the work the browser was opened for.
    enum class Ending { Person, NoMemberFolder, SessionRejected };

    CGetServerFolderDlg(std::wstring rootFolder, ServerFolderAccount account, QWidget* parent = nullptr);
    ~CGetServerFolderDlg() override;

    const std::wstring& ChosenFolder() const { return m_strChosenFolder; }
    const std::wstring& ChosenName() const { return m_strChosenName; }
    // The highest listed; kLastSequenceNumber (ServerFolderNames.h) when one is at or past
    // the largest number, which no number can follow.
    std::uint64_t HighestNumber() const { return m_nHighestNumber; }
    const std::wstring& ChosenMemberId() const { return m_strMemberId; }
    const std::wstring& CurrentFolder() const { return m_strCurrentFolder; }
    // True once the open folder's listing has completed; until then no folder and no
    // number is taken from it (a failed listing and a lost connection are said).
    bool IsListed() const { return m_listed; }
    Ending EndedBy() const { return m_ending; }
    // The kit's code of a refused session (kits::fcerror); 0 when none was refused.
    std::int64_t RejectedCode() const { return m_rejectedCode; }
    CListCtrlContents& List() { return m_list; }
    const CStaticColorEx& PathLabel() const { return m_pathLabel; }

    // Opens the row's folder, or goes up for "..", as a double-click does.
    void OpenRow(int row);
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool IsOwnerUser() const;
    // A member at the owner's note folder, where only the member's own folders show.
    bool ChoosingMemberFolder() const;
    bool IsMemberFolder(const std::wstring& name) const;
    // Splits a listed name into its display name and its suffix; false when it has none.
    bool SplitEntryName(const std::wstring& name, std::wstring& display, std::wstring& suffix) const;
    // After the first listing of the owner's folder for a member: its only folder of the
    // member's becomes the root, none ends the browser.
    void TakeMemberFolder(bool listed);
    void OpenSessionOnce();
    void RefreshServerList();
    void UpdatePathLabel();
    void FitNameColumn();
    void AddListItem(const kits::FileClientArgs& args);
    void AddParentRow();
    void SortRows();
    void Accept();
    // The first selected row when it is a folder; none otherwise.
    QTreeWidgetItem* SelectedFolder() const;

    std::wstring m_strNoteFolder;  // the owner's note folder, the root given
    std::wstring m_strRootFolder;
    std::wstring m_strCurrentFolder;
    std::wstring m_strPrevFolder;
    std::wstring m_strChosenFolder;
    std::wstring m_strChosenName;
    std::uint64_t m_nHighestNumber = 0;
    std::wstring m_listingFolder;  // the folder whose listing arrives now; empty when none
    // OK was pressed on a student's folder selected at the root: it is taken once its
    // listing is complete.
    bool m_acceptWhenListed = false;
    bool m_findingMemberFolder = false;  // a member's browser before its first listing ended
    bool m_listed = false;
    // Says that the open folder could not be listed: `reason` is the kit's code, or the
    // lost connection's words.
    void TellNotListed(const std::wstring& reason);
    Ending m_ending = Ending::Person;
    std::int64_t m_rejectedCode = 0;
    std::wstring m_strMemberId;
    std::wstring m_strMemberName;
    ServerFolderAccount m_account;
    CListCtrlContents m_list;
    CContentIcons m_icons;
    CStaticColorEx m_pathLabel;
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_ok;
    CGdipButtonStyle m_cancel;
    QTimer m_openTimer;
};
