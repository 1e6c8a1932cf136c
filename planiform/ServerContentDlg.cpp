#include "planiform/ServerContentDlg.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/filetransfer/ServerFileList.h"
#include "common/filetransfer/ServerFolderNames.h"
#include "common/filetransfer/SessionWaitTimer.h"
#include "common/filetransfer/Thousands.h"
#include "planiform/BoardDocs.h"
#include "planiform/DlgGetFolder.h"
#include "planiform/PlaniformModule.h"
#include "planiform/PlaniformSkin.h"
#include "planiform/PopupLayout.h"
#include "planiform/ServerNames.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "uikit/Language.h"

namespace {

constexpr int kLayoutDialog = 4116;
constexpr UINT_PTR kTimerOpen = 1;
constexpr UINT kOpenDelayMs = 100;
// Posted to itself: end the dialog with lParam.
constexpr UINT UM_BROWSER_END = WM_USER + 1013;
constexpr int kKindRole = Qt::UserRole;
constexpr int kMaxLocalName = 259;
constexpr int kCaptionBandWidth = 400;
constexpr int kCaptionBandHeight = 30;
constexpr const wchar_t* kServerRoot = L"\\DocFiles\\Contents\\";
constexpr const wchar_t* kParentEntry = L"..";

constexpr UINT kTextClose = 286;
constexpr UINT kTextBoxCaption = 1014;
constexpr UINT kTextCannotConnect = 1030;
constexpr UINT kTextBadName = 1032;
constexpr UINT kTextCancelUpload = 1033;
constexpr UINT kTextCancelDownload = 1034;
constexpr UINT kTextNewFolder = 1035;
constexpr UINT kTextFolderNotMade = 1036;
constexpr UINT kTextFolderExists = 1037;
constexpr UINT kTextFileExists = 1038;
constexpr UINT kTextChooseUploads = 1040;
constexpr UINT kTextDeleteFolder = 1042;
constexpr UINT kTextDeleteFiles = 1052;
constexpr UINT kTextNameTooLong = 1074;
constexpr UINT kTextCaption = 1692;
constexpr UINT kTextUnsplittableName = 1810;
constexpr UINT kTextStoredMeanwhile = 1901;
constexpr UINT kTextUploadFailed = 1943;
constexpr UINT kTextCopyFailed = 1944;
constexpr UINT kTextListingFailed = 1902;
constexpr UINT kBoxNote = MB_ICONINFORMATION | MB_TOPMOST;
constexpr UINT kBoxStop = MB_ICONSTOP | MB_TOPMOST;
constexpr UINT kBoxQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;

struct BrowserButton {
    UINT id;
    UINT text;  // the close button's text is its tooltip
};
constexpr BrowserButton kBrowserButtons[] = {
    {CServerContentDlg::kCloseId, kTextClose}, {CServerContentDlg::kDownloadId, 1058},
    {CServerContentDlg::kSelectAllId, 1658},   {CServerContentDlg::kCancelId, 1028},
    {CServerContentDlg::kUploadId, 1059},      {CServerContentDlg::kNewFolderId, 1060},
    {CServerContentDlg::kDeleteId, 1061},      {CServerContentDlg::kRenameId, 1062}};

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

std::wstring ExtensionOf(std::wstring_view name)
{
    const auto dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot + 1));
}

// Folders before files, the parent entry first; within a kind, by name as exact text.
int Rank(int kind)
{
    if (kind == CServerContentDlg::kItemParent)
        return 0;
    return kind == CServerContentDlg::kItemFolder ? 1 : 2;
}

}  // namespace

CServerContentDlg::CServerContentDlg(QWidget* parent) : CCommonPopup(IDD, parent)
{
    m_frameSkin = kGgbPopupSkin;
    // The own user id names the user's folder on the server: one plain name, nothing else.
    const std::wstring& userId = Planiform().ownUserId;
    if (IsServerName(userId))
        m_rootFolder = platform::FormatW(L"%s%s\\", kServerRoot, userId.c_str());
    m_currentFolder = m_rootFolder;
    m_previousFolder = m_rootFolder;
}

CServerContentDlg::~CServerContentDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

CGdipButtonStyle& CServerContentDlg::Button(UINT id) { return m_buttons.at(id - kCloseId); }

int CServerContentDlg::ShowBox(const std::wstring& text, UINT style)
{
    return platform::MessageBox(this, text, kGgbTitle, style);
}

// ---- window -------------------------------------------------------------------------

void CServerContentDlg::PreInitDialog()
{
    LayOutPopup(*this, kLayoutDialog);
    setWindowTitle(Q(kGgbTitle));
    for (const BrowserButton& entry : kBrowserButtons)
        CreateSkinButton(Button(entry.id), this, entry.id, LangQString(entry.text), entry.id == kCloseId);
    CCommonPopup::PreInitDialog();
}

BOOL CServerContentDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    const SkinLayoutItem& row = GetSkinLayout(kLayoutDialog);
    resize(row.cx, row.cy);
    CenterWindow();
    CreateServerListControls(this, {kGroupId, kListId, kProgressId}, QRect(12, 333, 576, 45),
                             {m_group, m_list, m_progress});
    BuildList();
    setWindowTitle(LangQString(kTextCaption));
    update(0, 0, kCaptionBandWidth, kCaptionBandHeight);
    UpdateButtons();

    if (m_rootFolder.empty()) {
        ShowBox(LangText(kTextCannotConnect), kBoxStop);
        platform::PostMessage(GetSafeHwnd(), UM_BROWSER_END, 0, IDCANCEL);
        return TRUE;
    }
    if (!CreateClient()) {
        platform::MessageBox(this, L"Can't connect to the COM library!", LangText(kTextBoxCaption), kBoxStop);
        platform::PostMessage(GetSafeHwnd(), UM_BROWSER_END, 0, IDCANCEL);
        return TRUE;
    }
    m_list->setGeometry(12, 54, 476, 274);
    m_list->show();
    m_progress->setGeometry(422, 344, 158, 24);
    m_progress->show();
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, kOpenDelayMs);
    return TRUE;
}

void CServerContentDlg::BuildList()
{
    m_icons.BuildIcons(LoadBitmapResource(kGgbBitmapTypeIcons));
    SetUpServerFileList(*m_list,
                        {[this](int row) { return CanEditLabel(row); },
                         [this](int row, const std::wstring& text) { OnEndLabelEdit(row, text); },
                         [this] { UpdateButtons(); },
                         [this](QTreeWidgetItem* item) { ActivateRow(m_list->indexOfTopLevelItem(item)); },
                         [this] { EditSelectedItemLabel(); }},
                        true);
}

void CServerContentDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    KillSessionWaitTimer(GetSafeHwnd());
    CCommonPopup::OnDestroy();
    ReleaseClient();
    DestroyServerListControls(m_buttons, {m_group, m_list, m_progress});
    m_icons.Clear();
}

BOOL CServerContentDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    m_listingFailureSaid = false;  // a new action of the person's
    switch (LOWORD(wParam)) {
    case kCloseId:
    case kCancelId: CancelOrClose(); return TRUE;
    case kDownloadId: DownloadSelected(); return TRUE;
    case kUploadId: UploadFiles(); return TRUE;
    case kNewFolderId: NewFolder(); return TRUE;
    case kDeleteId: DeleteSelected(); return TRUE;
    case kRenameId: EditSelectedItemLabel(); return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

LRESULT CServerContentDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_BROWSER_END) {
        EndDialog(static_cast<int>(lParam));
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerOpen) {
        platform::KillTimer(GetSafeHwnd(), kTimerOpen);
        if (!m_bConnected) {
            OpenSession(Planiform().fileServerAddress, Planiform().fileServerPort);
            StartSessionWaitTimer(GetSafeHwnd(), m_sessionWait);
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == kSessionWaitTimer) {
        // A server that never answers ends the browser as a refusal does.
        if (SessionWaitTimedOut(GetSafeHwnd(), m_sessionWait, m_bConnected))
            OnTransferEvent(kits::fcevent::OnSessionRejected, {std::int64_t{kits::fcerror::NotConnected}});
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

// ---- the list -----------------------------------------------------------------------

int CServerContentDlg::RowKind(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->data(kColName, kKindRole).toInt() : 0;
}

void CServerContentDlg::InsertRow(QTreeWidgetItem* item)
{
    const int rank = Rank(item->data(kColName, kKindRole).toInt());
    const std::wstring name = item->text(kColName).toStdWString();
    int at = 0;
    for (; at < m_list->topLevelItemCount(); ++at) {
        const QTreeWidgetItem* other = m_list->topLevelItem(at);
        const int otherRank = Rank(other->data(kColName, kKindRole).toInt());
        if (rank < otherRank || (rank == otherRank && name < other->text(kColName).toStdWString()))
            break;
    }
    m_list->insertTopLevelItem(at, item);
}

void CServerContentDlg::AddListItem(const std::wstring& name, bool isFolder, std::uint32_t size, std::int64_t fileTime)
{
    if (!m_list)
        return;
    std::wstring shown;
    std::wstring owner;
    // Both parts go back into server paths, and a shown name becomes a local file name.
    if (!SplitAtLastUnderscore(name, shown, owner) || !platform::IsSafeName(shown) || !platform::IsSafeName(owner))
        return;
    if (!isFolder && !IsGgbFile(shown))
        return;
    const int icon = isFolder ? m_icons.FolderIcon() : m_icons.FileIcon(ExtensionOf(shown));
    const QString sizeText = isFolder ? QStringLiteral("  ") : Q(FormatThousands(std::to_wstring(size)));
    auto* item = new QTreeWidgetItem;
    item->setData(kColName, kKindRole, isFolder ? kItemFolder : kItemFile);
    item->setIcon(kColName, m_icons.Icon(icon));
    item->setText(kColName, Q(shown));
    item->setText(kColSize, sizeText);
    item->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kColTime, Q(LocalFileTimeText(fileTime)));
    item->setText(kColOwner, Q(owner));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    InsertRow(item);
}

void CServerContentDlg::RefreshList()
{
    if (!m_list)
        return;
    m_list->clear();
    m_listed = false;
    if (m_bConnected && !m_bBusy && Dispatch() && Dispatch()->ListFolder(m_currentFolder))
        UpdateButtons();
}

std::vector<int> CServerContentDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; m_list && row < m_list->topLevelItemCount(); ++row)
        if (m_list->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

int CServerContentDlg::FirstSelectedRow() const
{
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::wstring CServerContentDlg::ServerPath(const std::wstring& name, const std::wstring& owner) const
{
    return m_currentFolder + AppendSuffix(owner, name);
}

std::wstring CServerContentDlg::ServerPath(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return ServerPath(item->text(kColName).toStdWString(), item->text(kColOwner).toStdWString());
}

CServerContentDlg::Allowed CServerContentDlg::Permissions(int row) const
{
    Allowed allowed;
    allowed.upload = allowed.newFolder = true;
    if (row < 0)
        row = FirstSelectedRow();
    const int kind = row >= 0 ? RowKind(row) : 0;
    allowed.rename = allowed.remove = kind == kItemFolder || kind == kItemFile;
    allowed.download = kind == kItemFile && AuthorityAllowsEditing();
    if (m_bBusy)
        allowed = Allowed{};
    // A member browses and downloads; the folders are the owner's to change.
    if (Planiform().userType == GGB_USERTYPE_MEMBER)
        allowed.rename = allowed.remove = allowed.newFolder = allowed.upload = false;
    return allowed;
}

void CServerContentDlg::UpdateButtons()
{
    if (!Button(kDownloadId).IsWindowCreated())
        return;
    const Allowed allowed = Permissions();
    Button(kDownloadId).setEnabled(allowed.download);
    Button(kUploadId).setEnabled(allowed.upload);
    Button(kNewFolderId).setEnabled(allowed.newFolder);
    Button(kRenameId).setEnabled(allowed.rename);
    Button(kDeleteId).setEnabled(allowed.remove);
    Button(kSelectAllId).setEnabled(false);
}

bool CServerContentDlg::IsDuplicate(const std::wstring& name, int ignoreRow)
{
    // Without a completed listing no name is known to be free.
    if (!m_listed) {
        SayListingFailed(L"-");
        RefreshList();
        return true;
    }
    for (int row = 0; m_list && row < m_list->topLevelItemCount(); ++row) {
        const int kind = RowKind(row);
        if (row == ignoreRow || kind == kItemParent ||
            !platform::EqualNoCase(name, m_list->topLevelItem(row)->text(kColName).toStdWString()))
            continue;
        ShowBox(LangText(kind == kItemFolder ? kTextFolderExists : kTextFileExists), kBoxNote);
        return true;
    }
    return false;
}

bool CServerContentDlg::SplitsBackOrTell(const std::wstring& name, const std::wstring& owner)
{
    if (SplitsBack(name, owner))
        return true;
    ShowBox(platform::FormatW(LangText(kTextUnsplittableName).c_str(), name.c_str(), owner.c_str()), kBoxNote);
    return false;
}

// ---- navigation and download ----------------------------------------------------------

void CServerContentDlg::ActivateRow(int row)
{
    switch (RowKind(row)) {
    case kItemFolder: {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        m_previousFolder = m_currentFolder;
        m_currentFolder = ServerPath(item->text(kColName).toStdWString(), item->text(kColOwner).toStdWString()) + L"\\";
        RefreshList();
        break;
    }
    case kItemParent:
        if (m_currentFolder != m_rootFolder) {
            m_previousFolder = m_currentFolder;
            m_currentFolder = GetParentFolder(m_currentFolder);
            RefreshList();
        }
        break;
    case kItemFile: DownloadSelected(); break;
    default: break;
    }
}

void CServerContentDlg::DownloadSelected()
{
    if (m_bBusy || !Permissions().download)
        return;
    m_downloadQueue.clear();
    m_downloadedFiles.clear();
    for (const int row : SelectedRows()) {
        if (RowKind(row) != kItemFile)
            continue;
        if (m_list->topLevelItem(row)->text(kColSize) == QStringLiteral("0")) {
            m_downloadQueue.clear();
            return;
        }
        m_downloadQueue.push_back(ServerPath(row));
    }
    for (const std::wstring& path : m_downloadQueue)
        if (platform::FileNameOf(path).size() > kMaxLocalName) {
            m_downloadQueue.clear();
            ShowBox(platform::FormatW(LangText(kTextNameTooLong).c_str(), kMaxLocalName + 1), MB_ICONINFORMATION);
            return;
        }
    DownloadNext();
}

void CServerContentDlg::DownloadNext()
{
    const std::wstring folder = GetBoardFilesFolder();
    while (!m_downloadQueue.empty() && !folder.empty()) {
        m_currentDownload = m_downloadQueue.front();
        m_downloadQueue.pop_front();
        if (Download(m_currentDownload, folder)) {
            m_downloading = 1;
            UpdateButtons();
            return;
        }
    }
    m_downloadQueue.clear();
    EndDialog(IDOK);
}

void CServerContentDlg::OnDownloadDone(std::int64_t code)
{
    m_downloading = 0;
    if (m_progress)
        m_progress->setValue(0);
    UpdateButtons();
    if (code != kits::fcerror::Success) {
        m_downloadQueue.clear();
        return;
    }
    // The kit stored the file under its server name; the board takes it without the
    // owner suffix, replacing an earlier download of that name.
    const std::wstring folder = GetBoardFilesFolder();
    const std::wstring serverName(platform::FileNameOf(platform::ToLocalSeparators(m_currentDownload)));
    std::wstring name;
    std::wstring owner;
    if (!folder.empty() && SplitAtLastUnderscore(serverName, name, owner)) {
        const QString target = Q(folder + L"/" + name);
        QFile::remove(target);
        // Only a file that is there is handed to the caller.
        if (QFile::rename(Q(folder + L"/" + serverName), target))
            m_downloadedFiles.push_back(target.toStdWString());
    }
    DownloadNext();
}

// ---- upload -------------------------------------------------------------------------

void CServerContentDlg::SayListingFailed(const std::wstring& why)
{
    if (std::exchange(m_listingFailureSaid, true))
        return;
    ShowBox(platform::FormatW(LangText(kTextListingFailed).c_str(), m_currentFolder.c_str(), why.c_str()), kBoxStop);
}

void CServerContentDlg::UploadFiles()
{
    m_listingFailureSaid = false;  // a new action of the person's
    if (!Permissions().upload)
        return;
    m_uploadQueue.clear();
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.caption = LangText(kTextChooseUploads);
    request.filter = kGgbFileFilter;
    request.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!platform::PromptFileName(this, request))
        return;
    std::vector<std::wstring> chosen = request.fileNames;
    if (chosen.empty() && !request.fileName.empty())
        chosen.push_back(request.fileName);
    for (const std::wstring& path : chosen) {
        if (!IsGgbFile(path))
            continue;
        if (platform::FileNameOf(path).size() > kMaxLocalName) {
            m_uploadQueue.clear();
            ShowBox(platform::FormatW(LangText(kTextNameTooLong).c_str(), kMaxLocalName + 1), MB_ICONINFORMATION);
            return;
        }
        m_uploadQueue.push_back(path);
    }
    UploadNext();
}

void CServerContentDlg::UploadNext()
{
    const std::wstring folder = GetBoardFilesFolder();
    while (!m_uploadQueue.empty() && !folder.empty()) {
        const std::wstring path = m_uploadQueue.front();
        m_uploadQueue.pop_front();
        const std::wstring name(platform::FileNameOf(path));
        if (!IsServerName(name) || IsDuplicate(name, -1))
            continue;
        // An item that would not split back into its name and owner is never listed.
        if (!SplitsBackOrTell(name, Planiform().ownUserId))
            break;
        // The upload goes out as a copy named for the server; a copy left from an
        // earlier upload of a file of that name is replaced, never sent instead.
        const QString copy = Q(folder + L"/" + AppendSuffix(Planiform().ownUserId, name));
        QFile::remove(copy);
        // The copy is the person's alone in their board folder (0600), whatever the source's mode.
        if (!platform::CopyFilePrivate(platform::ToUtf8(path), copy.toStdString(), true)) {
            // Said, and the run stops here: the person sees which file went no further.
            ShowBox(platform::FormatW(LangText(kTextCopyFailed).c_str(), path.c_str(),
                                      platform::FromUtf8(std::strerror(errno)).c_str()),
                    kBoxStop);
            break;
        }
        if (Upload(copy.toStdWString(), m_currentFolder)) {
            m_uploadName = AppendSuffix(Planiform().ownUserId, name);
            m_uploadSource = path;
            m_uploading = 1;
            UpdateButtons();
            return;
        }
        QFile::remove(copy);
        ShowBox(platform::FormatW(LangText(kTextUploadFailed).c_str(), name.c_str(), L"the upload could not start",
                                  path.c_str()),
                kBoxStop);
        break;
    }
    m_uploadQueue.clear();
    RefreshList();
}

void CServerContentDlg::OnUploadDone(std::int64_t code)
{
    m_uploading = 0;
    if (m_progress)
        m_progress->setValue(0);
    if (code == kits::fcerror::ServerNameTaken) {
        // Someone stored a file of the name since the folder was listed: it stays, and
        // the next file goes on.
        ShowBox(platform::FormatW(LangText(kTextStoredMeanwhile).c_str(), m_uploadName.c_str(), m_uploadSource.c_str()),
                kBoxNote);
        UploadNext();
        return;
    }
    if (code != kits::fcerror::Success) {
        // The run stops, and says so unless the person stopped it; the list shows what
        // reached the server.
        m_uploadQueue.clear();
        if (code != kits::fcerror::UserBreak)
            ShowBox(platform::FormatW(LangText(kTextUploadFailed).c_str(), m_uploadName.c_str(),
                                      GetFileClientErrorText(static_cast<int>(code)).c_str(), m_uploadSource.c_str()),
                    kBoxStop);
        RefreshList();
        return;
    }
    UpdateButtons();
    UploadNext();
}

// ---- folders, renames, deletes --------------------------------------------------------

void CServerContentDlg::NewFolder()
{
    if (!Permissions().newFolder)
        return;
    std::wstring name;
    {
        CDlgGetFolder prompt(LangText(kTextNewFolder), this);
        if (prompt.DoModal() != IDOK)
            return;
        name = prompt.FolderName();
    }
    if (IsDuplicate(name, -1) || !SplitsBackOrTell(name, Planiform().ownUserId))
        return;
    const std::wstring folder = m_currentFolder + AppendSuffix(Planiform().ownUserId, name) + L"\\";
    if (!m_bConnected || m_bBusy || !CreateFolder(folder))
        ShowBox(LangText(kTextFolderNotMade), kBoxStop);
}

void CServerContentDlg::DeleteSelected()
{
    const int row = FirstSelectedRow();
    if (row < 0 || !Permissions().remove)
        return;
    if (RowKind(row) == kItemFolder) {
        const std::wstring name = m_list->topLevelItem(row)->text(kColName).toStdWString();
        if (ShowBox(platform::FormatW(LangText(kTextDeleteFolder).c_str(), name.c_str()), kBoxQuestion) == IDYES)
            DeleteFolder(ServerPath(row) + L"\\");
        return;
    }
    m_deleteQueue.clear();
    for (const int selected : SelectedRows())
        if (RowKind(selected) == kItemFile)
            m_deleteQueue.push_back(ServerPath(selected));
    if (m_deleteQueue.empty() || platform::MessageBox(this, LangText(kTextDeleteFiles), L"", MB_YESNO) != IDYES) {
        m_deleteQueue.clear();
        return;
    }
    DeleteNext();
}

void CServerContentDlg::DeleteNext()
{
    while (!m_deleteQueue.empty()) {
        const std::wstring file = m_deleteQueue.front();
        m_deleteQueue.pop_front();
        if (DeleteFile(file))
            return;
    }
    RefreshList();
}

bool CServerContentDlg::CanEditLabel(int row) const { return !m_bBusy && Permissions(row).rename; }

void CServerContentDlg::EditSelectedItemLabel()
{
    const int row = FirstSelectedRow();
    if (row < 0 || !CanEditLabel(row))
        return;
    m_list->editItem(m_list->topLevelItem(row), kColName);
}

void CServerContentDlg::OnEndLabelEdit(int row, const std::wstring& text)
{
    if (!m_list || row < 0 || row >= m_list->topLevelItemCount() || !CanEditLabel(row))
        return;
    m_list->setFocus();
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    const std::wstring old = item->text(kColName).toStdWString();
    if (text.empty() || text == old)
        return;
    // The new name goes into a server path: one plain name without ', \ or ".
    if (!IsServerName(text)) {
        ShowBox(LangText(kTextBadName), kBoxNote);
        return;
    }
    const std::wstring owner = item->text(kColOwner).toStdWString();
    if (IsDuplicate(text, row) || !SplitsBackOrTell(text, owner))
        return;
    m_editedItem = row;
    m_newName = text;
    if (RowKind(row) == kItemFolder)
        RenameFolder(ServerPath(old, owner), ServerPath(text, owner));
    else
        RenameFile(ServerPath(old, owner), ServerPath(text, owner));
}

void CServerContentDlg::CancelOrClose()
{
    if (m_uploading) {
        if (ShowBox(LangText(kTextCancelUpload), kBoxQuestion) == IDYES) {
            m_uploading = 0;
            m_bBusy = 0;
            m_uploadQueue.clear();
            if (Dispatch())
                Dispatch()->CancelUpload();
        }
        return;
    }
    if (m_downloading) {
        if (ShowBox(LangText(kTextCancelDownload), kBoxQuestion) == IDYES) {
            m_downloading = 0;
            m_downloadQueue.clear();
            if (Dispatch())
                Dispatch()->CancelDownload();
        }
        return;
    }
    EndDialog(IDCANCEL);
}

// ---- the kit's events -----------------------------------------------------------------

void CServerContentDlg::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    CFileTransferAgent::OnTransferEvent(dispId, args);
    const std::int64_t code = kits::ArgNumber(args, 0);
    switch (dispId) {
    case kits::fcevent::OnSessionRejected:
        m_bConnected = 0;
        m_sessionWait.Stop();
        ShowBox(LangText(kTextCannotConnect), kBoxStop);
        platform::PostMessage(GetSafeHwnd(), UM_BROWSER_END, 0, IDCANCEL);
        break;
    case kits::fcevent::OnSessionOpen:
        m_sessionWait.Stop();
        UpdateButtons();
        RefreshList();
        break;
    case kits::fcevent::OnListFolderDone:
        if (!m_list)
            break;
        m_listed = code == kits::fcerror::Success;
        if (!m_listed) {
            // An empty list would pass for an empty folder: it is said instead.
            SayListingFailed(std::to_wstring(code));
            break;
        }
        m_listingFailureSaid = false;
        UpdateButtons();
        if (m_currentFolder != m_rootFolder) {
            auto* parent = new QTreeWidgetItem;
            parent->setData(kColName, kKindRole, kItemParent);
            parent->setIcon(kColName, m_icons.Icon(m_icons.FolderIcon()));
            parent->setText(kColName, Q(kParentEntry));
            InsertRow(parent);
        }
        break;
    case kits::fcevent::OnHaveListItem:
        AddListItem(kits::ArgText(args, 0), kits::ArgNumber(args, 1) != 0,
                    static_cast<std::uint32_t>(kits::ArgNumber(args, 2)),
                    static_cast<std::int64_t>(ArgNumber64(args, 4)));
        break;
    case kits::fcevent::OnDownloadProgress:
    case kits::fcevent::OnUploadProgress:
        if (const std::optional<int> percent = ProgressPercent(args); percent && m_progress)
            m_progress->setValue(*percent);
        break;
    case kits::fcevent::OnDownloadDone: OnDownloadDone(code); break;
    case kits::fcevent::OnUploadDone: OnUploadDone(code); break;
    case kits::fcevent::OnCreateFolderDone:
    case kits::fcevent::OnDeleteFolderDone: RefreshList(); break;
    case kits::fcevent::OnDeleteFileDone:
        if (code == kits::fcerror::Success)
            DeleteNext();
        else
            m_deleteQueue.clear();
        break;
    case kits::fcevent::OnRenameFileDone:
    case kits::fcevent::OnRenameFolderDone:
        if (code == kits::fcerror::Success && m_list) {
            if (m_editedItem >= 0 && m_editedItem < m_list->topLevelItemCount())
                m_list->topLevelItem(m_editedItem)->setText(kColName, Q(m_newName));
            else
                RefreshList();
        }
        m_editedItem = -1;
        break;
    default: break;
    }
}
