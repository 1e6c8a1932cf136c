#include "slatehall/contents/transfer/DlgMngrContents.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "kits/typeshift/Typeshift.h"
#include "platform/Format.h"
#include "slatehall/contents/transfer/DlgGetFolder.h"
#include "platform/PathText.h"
#include "common/filetransfer/Thousands.h"
#include "slatehall/contents/transfer/ServerNames.h"
#include "slatehall/contents/transfer/TransferTexts.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinButtons.h"

using transfer::kBoxCaption;
using transfer::Text;

namespace {

constexpr int kLayoutDialog = 4108;
constexpr UINT_PTR kTimerOpen = 1;
constexpr UINT kGroupId = 1058;
constexpr int kTypeRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;


QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// The ten buttons with their language texts; the close button's text is its tooltip.
constexpr SkinButtonSpec kButtons[] = {
    {4109, 286}, {4110, 1058}, {4111, 1658}, {4112, 1659}, {4113, 1660},
    {4114, 1028}, {4115, 1059}, {4116, 1060}, {4117, 1061}, {4118, 1062},
};

}  // namespace

// The list's label editor: asks the dialog before an edit begins, and hands the
// finished text to the dialog instead of writing it into the row (the dialog sets
// the row's text itself once the server reports the rename done).
class CDlgMngrContents::LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(CDlgMngrContents* dialog) : QStyledItemDelegate(&dialog->m_listFiles), m_dialog(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != kColName || !m_dialog->OnBeginLabelEdit(index.row()))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            Typeshift_SetIMEMode(platform::HandleOf(editor), 8, 0, FALSE);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const auto* line = qobject_cast<QLineEdit*>(editor);
        m_dialog->OnEndLabelEdit(index.row(), line ? line->text().toStdWString() : std::wstring(), false);
    }

private:
    CDlgMngrContents* m_dialog;
};

CDlgMngrContents::CDlgMngrContents(int folderMode, int folderKind, QWidget* parent, IBoardFileHost* host)
    : CCommonPopup(IDD, parent), m_pParent(parent), m_nFolderMode(folderMode), m_nFolderKind(folderKind), m_host(host)
{
    setAcceptDrops(true);
}

CDlgMngrContents::~CDlgMngrContents()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

// ---------------------------------------------------------------------------------
// Opening and closing

void CDlgMngrContents::PreInitDialog()
{
    if (m_host)
        m_settings = m_host->Settings();
    const SkinLayoutItem& row = GetSkinLayout(kLayoutDialog);
    resize(row.cx, row.cy);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    setWindowTitle(Q(kBoxCaption));

    CreateSkinButtons(*this, kButtons, m_buttons, kCloseId);
    CCommonPopup::PreInitDialog();
}

BOOL CDlgMngrContents::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    resize(GetSkinLayout(kLayoutDialog).cx, GetSkinLayout(kLayoutDialog).cy);
    CenterWindow();

    m_listFiles.setParent(this);
    platform::SetDlgCtrlID(&m_listFiles, kListId);
    m_listFiles.clear();
    m_listFiles.setColumnCount(6);
    m_listFiles.setHeaderLabels({LangQString(1016), LangQString(1017), LangQString(1018), LangQString(1025),
                                 LangQString(1027), LangQString(1026)});
    const int widths[6] = {180, 80, 140, 100, 0, 0};
    for (int c = 0; c < 6; ++c)
        m_listFiles.setColumnWidth(c, widths[c]);
    m_listFiles.headerItem()->setTextAlignment(kColSize, Qt::AlignRight);
    m_listFiles.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listFiles.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listFiles.setSortingEnabled(false);
    m_listFiles.setEditTriggers(QAbstractItemView::SelectedClicked);
    if (!m_delegate) {
        m_delegate = new LabelDelegate(this);
        m_listFiles.setItemDelegate(m_delegate);
        QObject::connect(&m_listFiles, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblclkList(); });
        QObject::connect(&m_listFiles, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        m_listFiles.onKeyDown = [this](int key) {
            if (key == Qt::Key_F2)
                BeginRename();
        };
    }
    m_listFiles.setGeometry(12, 54, 476, 274);
    m_listFiles.show();

    m_comboKind = new QComboBox(this);
    platform::SetDlgCtrlID(m_comboKind, kComboId);
    m_comboKind->addItem(LangQString(1574));
    m_comboKind->addItem(LangQString(1575));
    // Two entries: a dialog opened on the writings tree shows no selection.
    m_comboKind->setCurrentIndex(m_nFolderKind == 0 || m_nFolderKind == 1 ? m_nFolderKind : -1);
    m_comboKind->setGeometry(12, 24, 160, 24);
    m_comboKind->show();
    QObject::connect(m_comboKind, &QComboBox::currentIndexChanged, this, [this] {
        SetRootFolders();
        RefreshList();
    });

    m_progress = new QProgressBar(this);
    platform::SetDlgCtrlID(m_progress, kProgressId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_icons.BuildIcons(LoadBitmapResource(kBitmapContentKinds));
    SetRootFolders();
    UpdateButtons();

    if (!CreateClient()) {
        Box(L"Can't connect to the COM library!", Text(1014), MB_ICONSTOP | MB_TOPMOST);
        platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        return TRUE;
    }
    auto* group = new QGroupBox(this);
    platform::SetDlgCtrlID(group, kGroupId);
    group->setGeometry(12, 330, 574, 48);
    group->lower();
    group->show();
    m_progress->setGeometry(422, 344, 158, 24);
    m_progress->show();
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    return TRUE;
}

void CDlgMngrContents::OnCancel()
{
    if (m_bUploading) {
        if (Box(Text(1033), kBoxCaption, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
            m_bUploading = FALSE;
            m_bBusy = 0;
            if (Dispatch())
                Dispatch()->CancelUpload();
        }
        return;
    }
    if (m_bDownloading) {
        if (Box(Text(1034), kBoxCaption, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
            m_bDownloading = FALSE;
            m_bBusy = 0;
            if (Dispatch())
                Dispatch()->CancelDownload();
        }
        return;
    }
    EndDialog(IDCANCEL);
}

BOOL CDlgMngrContents::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCloseId:
    case kCancelId: OnCancel(); return TRUE;
    case kOpenId: OpenSelectedFiles(); return TRUE;
    case kOpenAllId: OpenAllFiles(); return TRUE;
    case kUploadId: OnUpload(); return TRUE;
    case kNewFolderId: OnNewFolder(); return TRUE;
    case kDeleteId: OnDelete(); return TRUE;
    case kRenameId: BeginRename(); return TRUE;
    case kSpare1Id:
    case kSpare2Id: return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

void CDlgMngrContents::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    CCommonPopup::OnDestroy();
    ReleaseClient();
    for (CGdipButtonStyle& button : m_buttons)
        button.DestroyWindow();
    m_listFiles.clear();
    m_listFiles.hide();
    m_arrUploads.clear();
    m_icons.Clear();
    delete m_comboKind;
    m_comboKind = nullptr;
    delete m_progress;
    m_progress = nullptr;
    delete platform::GetDlgItem(this, kGroupId);
    m_nListingsPending = 0;
    if (!m_sUploadCopy.empty()) {
        // The copy of an upload cut off by closing the dialog.
        std::error_code ignored;
        std::filesystem::remove(platform::ToLocalSeparators(m_sUploadCopy), ignored);
        if (!m_sUploadCopyDir.empty())
            std::filesystem::remove(platform::ToLocalSeparators(m_sUploadCopyDir), ignored);
        m_sUploadCopy.clear();
        m_sUploadCopyDir.clear();
    }
}

LRESULT CDlgMngrContents::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerOpen) {
            platform::KillTimer(GetSafeHwnd(), kTimerOpen);
            if (!m_bConnected && Dispatch()) {
                Dispatch()->SetSecurityMode(0);
                Dispatch()->OpenSession(m_settings.fileServerAddress, m_settings.fileServerPort, L"", L"");
            }
            return 0;
        }
        break;
    case WM_CLOSE: OnCancel(); return 0;
    default: break;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

int CDlgMngrContents::Box(const std::wstring& text, const std::wstring& caption, UINT style)
{
    return transfer::ShowBox(this, text, caption, style);
}

void CDlgMngrContents::RefuseUnsplittableName(const std::wstring& name, const std::wstring& owner)
{
    Box(platform::FormatW(Text(kUnsplittableNameText).c_str(), name.c_str(), owner.c_str()), kBoxCaption,
        MB_ICONINFORMATION | MB_TOPMOST);
}

// ---------------------------------------------------------------------------------
// Kit events

void CDlgMngrContents::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    using namespace kits;
    // The base keeps the connected and busy flags.
    CFileTransferAgent::OnTransferEvent(dispId, args);
    const int code = static_cast<int>(ArgNumber(args, 0));
    switch (dispId) {
    case fcevent::OnSessionOpen:
        if (!Member() && FolderKind() == 1 && CreateStudentNoteFolders())
            break;
        UpdateButtons();
        RefreshList();
        break;
    case fcevent::OnSessionRejected:
        Box(Text(1030), kBoxCaption, MB_ICONSTOP | MB_TOPMOST);
        platform::PostMessage(GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        break;
    case fcevent::OnSessionClosed: break;
    case fcevent::OnHaveListItem:
        // Items of a listing that a newer one replaced are not shown.
        if (m_nListingsPending != 1)
            break;
        AddListItem(ArgText(args, 0), ArgNumber(args, 1) != 0, static_cast<std::uint32_t>(ArgNumber(args, 2)),
                    (ArgNumber(args, 5) << 32) | (ArgNumber(args, 4) & 0xFFFFFFFFLL));
        break;
    case fcevent::OnListFolderDone:
        if (m_nListingsPending > 0 && --m_nListingsPending > 0)
            break;
        m_bListed = code == 0;
        if (code != 0) {
            // An empty list would pass for an empty folder: it is said instead.
            Box(platform::FormatW(Text(1902).c_str(), m_sCurFolder.c_str(),
                                  platform::FormatW(L"%d", static_cast<int>(code)).c_str()),
                kBoxCaption, MB_ICONSTOP | MB_TOPMOST);
        } else {
            UpdateButtons();
            if (!platform::EqualNoCase(m_sCurFolder, m_sRootFolder)) {
                AddParentRow();
                SortRows();
            }
        }
        break;
    case fcevent::OnCreateFolderDone:
        if (code == 0 || m_bFolderChain)
            CreateNextFolder();
        else
            RefreshList();
        break;
    case fcevent::OnDeleteFolderDone: RefreshList(); break;
    case fcevent::OnDeleteFileDone:
        if (code == 0)
            DeleteNext();
        break;
    case fcevent::OnRenameFileDone:
    case fcevent::OnRenameFolderDone:
        if (code != 0)
            break;
        if (m_nRenameItem < 0)
            RefreshList();
        else if (QTreeWidgetItem* item = m_listFiles.topLevelItem(m_nRenameItem))
            item->setText(kColName, Q(std::wstring(platform::FileNameOf(m_sNewName))));
        break;
    case fcevent::OnDownloadDone: OnDownloadDone(code, args); break;
    case fcevent::OnUploadDone: OnUploadDone(code); break;
    case fcevent::OnDownloadProgress:
    case fcevent::OnUploadProgress: SetProgressFromEvent(args); break;
    default: break;
    }
}

void CDlgMngrContents::SetProgressFromEvent(const kits::FileClientArgs& args)
{
    const auto count = static_cast<std::uint32_t>(kits::ArgNumber(args, 0));
    const auto size = static_cast<std::uint32_t>(kits::ArgNumber(args, 2));
    // A file of 0 bytes is reported as 0 of 0: no division by zero.
    const int percent = size == 0 ? 0 : static_cast<int>(static_cast<double>(count) / size * 100.0);
    if (m_progress)
        m_progress->setValue(std::clamp(percent, 0, 100));
}

// ---------------------------------------------------------------------------------
// Folders

bool CDlgMngrContents::Member() const { return m_settings.IsMember(); }

int CDlgMngrContents::FolderKind() const
{
    const int selection = m_comboKind ? m_comboKind->currentIndex() : m_nFolderKind;
    return selection == 0 ? 0 : selection == 1 ? 1 : 2;
}

void CDlgMngrContents::SetRootFolders()
{
    const int kind = FolderKind();
    const BoardFileSettings& s = m_settings;
    std::wstring root;
    // Each part taken from the settings becomes one folder name: a part that could
    // lead elsewhere (separators, "..", control characters) leaves the tree without a
    // root, and nothing is listed.
    bool safe = true;
    if (kind == 0) {
        safe = transfer::IsSafeServerName(s.userId);
        root = platform::FormatW(L"%s%s\\", L"\\DocFiles\\Contents\\", s.userId.c_str());
    } else {
        const wchar_t* tree = kind == 1 ? L"\\DocFiles\\_NOTE_\\" : L"\\DocFiles\\_WRITING_\\";
        safe = transfer::IsSafeServerName(s.ownerId);
        if (!Member()) {
            root = platform::FormatW(L"%s%s\\", tree, s.ownerId.c_str());
        } else {
            std::wstring id = s.userId;
            if (kind == 2) {
                // The writings tree names the student by the id up to its last '@'.
                if (const std::size_t at = id.rfind(L'@'); at != std::wstring::npos)
                    id.resize(at);
            }
            const std::wstring student =
                platform::FormatW(L"%s(%s)_%s", s.userName.c_str(), id.c_str(), s.ownerId.c_str());
            safe = safe && transfer::IsSafeServerName(student);
            root = platform::FormatW(L"%s%s\\%s\\", tree, s.ownerId.c_str(), student.c_str());
        }
    }
    if (!safe)
        root.clear();
    m_sRootFolder = root;
    m_sCurFolder = root;
    m_sPrevFolder = root;
    setWindowTitle(Q(Text(1655 + static_cast<UINT>(kind))));
    update(QRect(0, 0, 400, 30));
}

bool CDlgMngrContents::RefreshList()
{
    m_listFiles.clear();
    m_bListed = false;
    if (!m_bConnected || m_bBusy || !Dispatch() || m_sCurFolder.empty())
        return false;
    if (!Dispatch()->ListFolder(m_sCurFolder))
        return false;
    ++m_nListingsPending;
    UpdateButtons();
    return true;
}

void CDlgMngrContents::EnterFolder(const std::wstring& name)
{
    m_sPrevFolder = m_sCurFolder;
    m_sCurFolder = platform::FormatW(L"%s%s\\", m_sCurFolder.c_str(), name.c_str());
    RefreshList();
}

void CDlgMngrContents::GoUpFolder()
{
    if (!platform::EqualNoCase(m_sCurFolder, m_sRootFolder)) {
        // Cut after the second-to-last backslash: the parent, with its backslash.
        const std::size_t last = m_sCurFolder.find_last_of(L'\\');
        const std::size_t before = last == 0 || last == std::wstring::npos ? std::wstring::npos
                                                                            : m_sCurFolder.find_last_of(L'\\', last - 1);
        m_sPrevFolder = m_sCurFolder;
        if (before != std::wstring::npos)
            m_sCurFolder.resize(before + 1);
    } else {
        m_sPrevFolder = m_sCurFolder;
    }
    RefreshList();
}

bool CDlgMngrContents::IsAtRootFolder() const { return platform::EqualNoCase(m_sCurFolder, m_sRootFolder); }

bool CDlgMngrContents::IsAtOwnerNoteRoot() const
{
    if (Member())
        return false;
    return platform::EqualNoCase(m_sCurFolder,
                                 platform::FormatW(L"%s%s\\", L"\\DocFiles\\_NOTE_\\", m_settings.ownerId.c_str()));
}

bool CDlgMngrContents::CanWriteHere() const
{
    const int kind = FolderKind();
    if (kind != 1)
        return true;
    if (!Member() && IsAtRootFolder())
        return false;
    return !IsAtOwnerNoteRoot();
}

bool CDlgMngrContents::CreateStudentNoteFolders()
{
    m_arrNewFolders.clear();
    std::wstring unsplittable;
    for (const BoardStudent& student : m_settings.students) {
        const std::wstring display = platform::FormatW(L"%s(%s)", student.name.c_str(), student.id.c_str());
        const std::wstring name = transfer::AppendSuffix(display, m_settings.userId);
        // A student whose name or id would not make one folder name gets no folder.
        if (!transfer::IsSafeServerName(name))
            continue;
        // Nor does one whose folder would be listed under another owner.
        if (!transfer::SplitsBack(display, m_settings.userId)) {
            if (unsplittable.empty())
                unsplittable = display;
            continue;
        }
        m_arrNewFolders.push_back(platform::FormatW(L"%s%s\\", m_sCurFolder.c_str(), name.c_str()));
    }
    if (!unsplittable.empty())
        RefuseUnsplittableName(unsplittable, m_settings.userId);
    if (m_arrNewFolders.empty())
        return false;
    m_bFolderChain = TRUE;
    CreateNextFolder();
    return true;
}

void CDlgMngrContents::CreateNextFolder()
{
    while (!m_arrNewFolders.empty()) {
        const std::wstring folder = m_arrNewFolders.front();
        m_arrNewFolders.pop_front();
        if (CreateFolder(folder))
            return;
    }
    m_bFolderChain = FALSE;
    RefreshList();
}

void CDlgMngrContents::OnNewFolder()
{
    const int kind = FolderKind();
    bool allowed = false;
    if (kind == 0)
        allowed = true;
    else if (kind == 1)
        allowed = !IsAtOwnerNoteRoot() && (Member() || !IsAtRootFolder());
    else
        allowed = Member();
    if (!allowed)
        return;

    CDlgGetFolder dialog(Text(1035).c_str());
    if (dialog.DoModal() != IDOK)
        return;
    const std::wstring name = dialog.m_sFolderName;
    // The typed name becomes one folder name on the server: separators, ".." and
    // control characters are refused.
    if (!transfer::IsSafeServerName(name)) {
        Box(Text(1032), kBoxCaption, MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    if (!transfer::SplitsBack(name, m_settings.userId)) {
        RefuseUnsplittableName(name, m_settings.userId);
        return;
    }
    if (NameExistsInList(name, -1))
        return;
    const std::wstring serverName = transfer::AppendSuffix(name, m_settings.userId);
    if (!CreateFolder(platform::FormatW(L"%s%s\\", m_sCurFolder.c_str(), serverName.c_str())))
        Box(Text(1036), kBoxCaption, MB_ICONSTOP | MB_TOPMOST);
}

void CDlgMngrContents::OnDelete()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const int first = rows.front();
    const int type = RowType(first);
    if (type == kRowFolder) {
        const std::wstring name = RowText(first, kColName);
        if (Box(platform::FormatW(Text(1042).c_str(), name.c_str()), kBoxCaption,
                MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDNO)
            return;
        DeleteFolder(m_sCurFolder + transfer::AppendSuffix(name, RowText(first, kColOwner)));
        return;
    }
    if (type != kRowFile)
        return;
    m_arrDeletes.clear();
    for (int row : rows)
        if (RowType(row) == kRowFile)
            m_arrDeletes.push_back(m_sCurFolder +
                                   transfer::AppendSuffix(RowText(row, kColName), RowText(row, kColOwner)));
    if (m_arrDeletes.empty())
        return;
    if (Box(Text(1052), kBoxCaption, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDNO)
        return;
    DeleteNext();
}

void CDlgMngrContents::DeleteNext()
{
    while (!m_arrDeletes.empty()) {
        const std::wstring path = m_arrDeletes.front();
        m_arrDeletes.pop_front();
        if (DeleteFile(path))
            return;
    }
    RefreshList();
}

void CDlgMngrContents::BeginRename()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    m_sOldName = RowText(rows.front(), kColName);
    m_listFiles.setFocus();
    if (QTreeWidgetItem* item = m_listFiles.topLevelItem(rows.front()))
        m_listFiles.editItem(item, kColName);
}

bool CDlgMngrContents::OnBeginLabelEdit(int row)
{
    if (m_bBusy)
        return false;
    if ((FolderKind() == 1 && IsAtRootFolder()) || IsAtOwnerNoteRoot())
        return true;
    if (row >= 0)
        m_sOldName = RowText(row, kColName);
    return true;
}

void CDlgMngrContents::OnEndLabelEdit(int row, const std::wstring& text, bool cancelled)
{
    m_listFiles.setFocus();
    if (cancelled || (FolderKind() == 1 && IsAtRootFolder()) || IsAtOwnerNoteRoot())
        return;
    m_sNewName = text;
    if (m_sNewName.empty() || platform::EqualNoCase(m_sNewName, m_sOldName))
        return;
    // Apostrophes, backslashes and quotes are refused, and so is anything else that
    // is not one plain name on the server (separators, "..", control characters).
    if (transfer::HasInvalidNameChar(m_sNewName) || !transfer::IsSafeServerName(m_sNewName)) {
        Box(Text(1032), kBoxCaption, MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    const std::wstring owner = RowText(row, kColOwner);
    if (!transfer::SplitsBack(m_sNewName, owner)) {
        RefuseUnsplittableName(m_sNewName, owner);
        return;
    }
    if (NameExistsInList(m_sNewName, row))
        return;
    m_nRenameItem = row;
    const std::wstring from = m_sCurFolder + transfer::AppendSuffix(m_sOldName, owner);
    const std::wstring to = m_sCurFolder + transfer::AppendSuffix(m_sNewName, owner);
    if (RowType(row) == kRowFile)
        RenameFile(from, to);
    else
        RenameFolder(from, to);
}

bool CDlgMngrContents::NameExistsInList(const std::wstring& name, int skipRow)
{
    // Without a completed listing no name is known to be free.
    if (!m_bListed) {
        Box(platform::FormatW(Text(1902).c_str(), m_sCurFolder.c_str(), L"-"), kBoxCaption,
            MB_ICONSTOP | MB_TOPMOST);
        RefreshList();
        return true;
    }
    for (int row = 0; row < RowCount(); ++row) {
        if (row == skipRow)
            continue;
        const int type = RowType(row);
        if ((type != kRowFolder && type != kRowFile) || !platform::EqualNoCase(RowText(row, kColName), name))
            continue;
        Box(Text(type == kRowFolder ? 1037 : 1038), kBoxCaption, MB_ICONINFORMATION | MB_TOPMOST);
        return true;
    }
    return false;
}

void CDlgMngrContents::OnDblclkList()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const int row = rows.front();
    switch (RowType(row)) {
    case kRowFolder: {
        const int kind = FolderKind();
        if ((!Member() && (kind == 0 || kind == 2)) || (kind == 1 && IsAtOwnerNoteRoot())) {
            m_sEnteredOwner = RowText(row, kColOwner);
            m_sEnteredName = RowText(row, kColName);
        }
        EnterFolder(transfer::AppendSuffix(RowText(row, kColName), RowText(row, kColOwner)));
        break;
    }
    case kRowFile: OpenSelectedFiles(); break;
    case kRowParent: GoUpFolder(); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------
// Buttons

void CDlgMngrContents::EnableButton(UINT id, bool on)
{
    CGdipButtonStyle& button = Button(id);
    if (button.IsWindowCreated())
        button.setEnabled(on);
}

void CDlgMngrContents::UpdateButtons()
{
    const int kind = FolderKind();
    const bool busy = m_bBusy != 0;
    const bool member = Member();
    const std::vector<int> rows = SelectedRows();
    const bool selected = !rows.empty();
    bool rename = false, del = false, open = false, openAll = true, newFolder = true, upload = true, combo = true;

    if (selected) {
        switch (RowType(rows.front())) {
        case kRowFolder: rename = del = true; break;
        case kRowFile:
            rename = del = true;
            open = m_settings.authorityMode >= 2;
            break;
        default: break;
        }
        // Only the user's own items and those of "transfer" may be renamed or deleted.
        for (int row : rows) {
            const std::wstring owner = RowText(row, kColOwner);
            if (!platform::EqualNoCase(owner, m_settings.userId) && !platform::EqualNoCase(owner, L"transfer")) {
                rename = del = false;
                break;
            }
        }
    }
    if (busy)
        rename = del = open = openAll = newFolder = upload = combo = false;
    if (kind == 2) {
        if (!member)
            upload = rename = newFolder = false;
        else
            rename = false;
    } else if (kind == 1) {
        if (member)
            rename = del = newFolder = false;
        else if (IsAtRootFolder())
            upload = rename = open = openAll = false;
    }
    if (!CanWriteHere())
        newFolder = upload = rename = del = false;
    else if (!member && selected && !busy)
        del = true;
    if (kind == 1 && selected && !member && !busy && IsAtOwnerNoteRoot())
        del = true;

    EnableButton(kNewFolderId, newFolder);
    EnableButton(kUploadId, upload);
    EnableButton(kOpenAllId, openAll);
    EnableButton(kRenameId, rename);
    EnableButton(kDeleteId, del);
    EnableButton(kOpenId, open);
    EnableButton(kSpare1Id, false);
    EnableButton(kSpare2Id, false);
    if (m_comboKind)
        m_comboKind->setEnabled(combo);
    if (Button(kSpare1Id).IsWindowCreated())
        Button(kSpare1Id).hide();
    if (Button(kSpare2Id).IsWindowCreated())
        Button(kSpare2Id).hide();
}

// ---------------------------------------------------------------------------------
// List rows

std::vector<int> CDlgMngrContents::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_listFiles.topLevelItemCount(); ++row)
        if (m_listFiles.topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

int CDlgMngrContents::RowCount() const { return m_listFiles.topLevelItemCount(); }

int CDlgMngrContents::RowType(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listFiles.topLevelItem(row) : nullptr;
    return item ? item->data(kColName, kTypeRole).toInt() : -1;
}

std::wstring CDlgMngrContents::RowText(int row, int column) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listFiles.topLevelItem(row) : nullptr;
    return item ? item->text(column).toStdWString() : std::wstring();
}

std::wstring CDlgMngrContents::RowIconName(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listFiles.topLevelItem(row) : nullptr;
    if (!item)
        return {};
    return m_icons.Name(item->data(kColName, kIconRole).toInt());
}

void CDlgMngrContents::AddListItem(const std::wstring& serverName, bool folder, std::uint32_t sizeLow,
                                   std::int64_t fileTime)
{
    std::wstring display, owner;
    if (!transfer::SplitServerName(serverName, display, owner))
        return;
    auto* item = new QTreeWidgetItem;
    int icon = -1;
    if (folder) {
        item->setText(kColSize, QStringLiteral("  "));
        icon = m_icons.FolderIcon();
        item->setData(kColName, kTypeRole, kRowFolder);
    } else {
        item->setText(kColSize, Q(FormatThousands(std::to_wstring(static_cast<std::int32_t>(sizeLow)))));
        icon = m_icons.FileIcon(transfer::ExtensionOf(display));
        item->setData(kColName, kTypeRole, kRowFile);
    }
    item->setData(kColName, kIconRole, icon);
    if (icon >= 0)
        item->setIcon(kColName, m_icons.Icon(icon));
    item->setText(kColName, Q(display));
    item->setText(kColTime, Q(transfer::FormatFileTime(fileTime > 0 ? static_cast<unsigned long long>(fileTime) : 0)));
    item->setText(kColOwner, Q(owner));
    item->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_listFiles.addTopLevelItem(item);
    SortRows();
}

void CDlgMngrContents::AddParentRow()
{
    auto* item = new QTreeWidgetItem;
    item->setText(kColName, QStringLiteral(".."));
    const int icon = m_icons.FolderIcon();
    item->setData(kColName, kTypeRole, kRowParent);
    item->setData(kColName, kIconRole, icon);
    if (icon >= 0)
        item->setIcon(kColName, m_icons.Icon(icon));
    m_listFiles.addTopLevelItem(item);
}

void CDlgMngrContents::SortRows()
{
    // The parent entry first, then folders, then files; rows of one type by their
    // name, code unit by code unit. Selection stays with its rows.
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> selected;
    while (m_listFiles.topLevelItemCount() > 0) {
        QTreeWidgetItem* item = m_listFiles.topLevelItem(0);
        if (item->isSelected())
            selected.push_back(item);
        items.push_back(m_listFiles.takeTopLevelItem(0));
    }
    auto rank = [](const QTreeWidgetItem* item) {
        const int type = item->data(kColName, kTypeRole).toInt();
        return type == kRowParent ? 0 : type == kRowFolder ? 1 : 2;
    };
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        const QString ta = a->text(kColName), tb = b->text(kColName);
        return std::lexicographical_compare(ta.utf16(), ta.utf16() + ta.size(), tb.utf16(), tb.utf16() + tb.size());
    });
    for (QTreeWidgetItem* item : items)
        m_listFiles.addTopLevelItem(item);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

// ---------------------------------------------------------------------------------
// Dropped files

void CDlgMngrContents::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CDlgMngrContents::dropEvent(QDropEvent* event)
{
    std::vector<std::wstring> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdWString());
    event->acceptProposedAction();
    OnDropFiles(paths);
}
