// The content uploader's server folder browser: the right-hand list, moving through
// the user's folders, and creating, renaming and deleting folders and files, each
// confirmed rename and delete followed by its video-table update.
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/ui/ModalService.h"
#include "uikit/SkinTables.h"
#include "common/filetransfer/Thousands.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/UploadRequests.h"
#include "uploaders/sendwell/GetFolderDlg.h"
#include "uploaders/common/FileNames.h"
#include "uploaders/sendwell/LocalFiles.h"
#include "uploaders/sendwell/SendwellDlg.h"
#include "uploaders/sendwell/SendwellSkin.h"
#include "uploaders/sendwell/WaitDlg.h"

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;
constexpr UINT kInfoBox = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;

struct VideoTypeSpec {
    const wchar_t* text;
    const wchar_t* rootFormat;  // with the user id
};
const VideoTypeSpec kVideoTypes[] = {
    {L"영상 강의", L"\\%s\\"},
    {L"Velquor Live 동영상 강의", L"\\VIDEO_SHARE_CONTENTS\\%s\\"},
    {L"평가해설 강의", L"\\VIDEO_ESTMATE_CONTENTS\\%s\\"},
};

const wchar_t kSameFolderText[] = L"동일한 이름을 가진 폴더가 이미 존재합니다.";
const wchar_t kSameFileText[] = L"동일한 이름을 가진 파일이 이미 존재합니다.";
const wchar_t kListFailedText[] =
    L"서버의 폴더 목록을 읽지 못했습니다. 목록을 다시 읽은 뒤에 파일을 올리거나 폴더를 만들거나 이름을 바꾸십시오.\n"
    L"계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.";
const wchar_t kAskAgain[] = L"\n계속해서 이 메시지가 나오면 관리자에게 문의 하시기 바랍니다.";

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// The same text as Q(), made faster for the thousands of texts of a listing: characters
// of the basic plane are copied straight; anything else (a pair to make, a character
// Qt's converter replaces, a leading byte-order mark it drops) goes through Q().
QString ListedText(const std::wstring& text)
{
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    char16_t* data = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF || (i == 0 && c == 0xFEFF))
            return Q(text);
        data[i] = static_cast<char16_t>(c);
    }
    return out;
}

std::wstring WithoutTrailingBackslash(const std::wstring& folder)
{
    return !folder.empty() && folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
}

// The rank of a row kind in the list: the way up first, then folders, then files.
int Rank(int kind) { return kind == CSendwellDlg::kRowParent ? 0 : kind == CSendwellDlg::kRowFolder ? 1 : 2; }

}  // namespace

void CSendwellDlg::BuildServerList()
{
    SetUpList(m_listServer,
              {QStringLiteral("파일명"), QStringLiteral("크기"), QStringLiteral("생성일자"), QStringLiteral("주관자"),
               QStringLiteral("공유여부"), QStringLiteral("전체경로")},
              {210, 80, 140, 100, 0, 0});
    m_listServer.headerItem()->setTextAlignment(kServerDate, Qt::AlignRight | Qt::AlignVCenter);
    m_icons.BuildIcons(LoadBitmapResource(kBitmapContentKindIcons));
    for (const VideoTypeSpec& type : kVideoTypes)
        m_comboType->addItem(Q(type.text));
    m_comboType->setCurrentIndex(0);
    QObject::connect(m_comboType, &QComboBox::currentIndexChanged, this, [this](int index) { OnVideoTypeChanged(index); });
    QObject::connect(&m_listServer, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    QObject::connect(&m_listServer, &QTreeWidget::itemDoubleClicked, this,
                     [this](QTreeWidgetItem* item) { OnServerDoubleClick(m_listServer.indexOfTopLevelItem(item)); });
}

int CSendwellDlg::VideoType() const { return m_comboType ? std::max(0, m_comboType->currentIndex()) : 0; }

std::wstring CSendwellDlg::RootFolderOf(int videoType) const
{
    const int index = videoType >= 0 && videoType < static_cast<int>(std::size(kVideoTypes)) ? videoType : 0;
    return platform::FormatW(kVideoTypes[index].rootFormat, m_config.userId.c_str());
}

int CSendwellDlg::ServerRowKind(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listServer.topLevelItem(row) : nullptr;
    return item ? item->data(kServerName, kKindRole).toInt() : -1;
}

std::wstring CSendwellDlg::ServerRowText(int row, int column) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listServer.topLevelItem(row) : nullptr;
    return item ? item->text(column).toStdWString() : std::wstring();
}

std::wstring CSendwellDlg::ServerRowIconName(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? m_listServer.topLevelItem(row) : nullptr;
    return item ? m_icons.Name(item->data(kServerName, kIconRole).toInt()) : std::wstring();
}

// A folder or file row whose name (or, for files, whose name without extension) is
// `name`, letter case ignored.
bool CSendwellDlg::ServerHasName(const std::wstring& name, int skipRow, bool withoutExtension) const
{
    for (int row = 0; row < m_listServer.topLevelItemCount(); ++row) {
        const int kind = ServerRowKind(row);
        if (row == skipRow || (kind != kRowFolder && kind != kRowFile))
            continue;
        if (withoutExtension && kind != kRowFile)
            continue;
        const std::wstring text = ServerRowText(row, kServerName);
        if (platform::EqualNoCase(withoutExtension ? TitleOf(text) : text, name))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Listing and moving

void CSendwellDlg::ListOpenFolder()
{
    m_listServer.clear();
    m_listedRows.clear();
    m_bListed = false;
    if (m_bConnected && !m_bBusy && Dispatch() && Dispatch()->ListFolder(m_sCurFolder)) {
        m_bListing = true;
        StartOperation(TRUE);
    }
}

void CSendwellDlg::AddServerItem(const std::wstring& name, bool folder, std::uint64_t size, std::int64_t fileTime)
{
    if (!folder && !IsVideoExtension(ExtensionOf(name)))
        return;
    // Kept until the listing is done, then sorted and shown at once.
    m_listedRows.push_back({Rank(folder ? kRowFolder : kRowFile), name, folder, size, fileTime});
}

void CSendwellDlg::FillListedRows()
{
    std::vector<ListedRow> rows = std::move(m_listedRows);
    m_listedRows.clear();
    if (rows.empty())
        return;
    std::stable_sort(rows.begin(), rows.end(), [](const ListedRow& a, const ListedRow& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    });
    const LocalFileTimes times;
    // The icon of each extension, looked up once per listing.
    std::vector<std::pair<std::wstring, int>> extensionIcons;
    const auto iconOf = [&](const std::wstring& extension) {
        for (const auto& [known, icon] : extensionIcons)
            if (known == extension)
                return icon;
        extensionIcons.emplace_back(extension, m_icons.FileIcon(extension));
        return extensionIcons.back().second;
    };
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const ListedRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(kServerName, ListedText(row.name));
        const int icon = row.folder ? m_icons.FolderIcon() : iconOf(ExtensionOf(row.name));
        item->setData(kServerName, kKindRole, row.folder ? kRowFolder : kRowFile);
        item->setData(kServerName, kIconRole, icon);
        if (icon >= 0)
            item->setIcon(kServerName, m_icons.Icon(icon));
        // All 64 bits of the size: a file over 2 GiB reads right.
        item->setText(kServerSize,
                      row.folder ? QStringLiteral("  ") : ListedText(FormatThousands(std::to_wstring(row.size))));
        item->setTextAlignment(kServerSize, Qt::AlignRight | Qt::AlignVCenter);
        if (row.fileTime > 0)
            item->setText(kServerDate, ListedText(times.Text(row.fileTime)));
        item->setTextAlignment(kServerDate, Qt::AlignRight | Qt::AlignVCenter);
        items.push_back(item);
    }
    // Rows already shown (none after a fresh start) are sorted in with the new ones.
    const bool shownBefore = m_listServer.topLevelItemCount() > 0;
    m_listServer.addTopLevelItems(items);
    if (shownBefore)
        SortServerRows();
}

void CSendwellDlg::AddParentRow()
{
    auto* item = new QTreeWidgetItem;
    item->setText(kServerName, QStringLiteral(".."));
    const int icon = m_icons.FolderIcon();
    item->setData(kServerName, kKindRole, kRowParent);
    item->setData(kServerName, kIconRole, icon);
    if (icon >= 0)
        item->setIcon(kServerName, m_icons.Icon(icon));
    // The way up stands first; the rows under it are sorted already.
    m_listServer.insertTopLevelItem(0, item);
}

// Folders before files, each kind by its name, character by character with letter
// case counting; the way up stands first.
void CSendwellDlg::SortServerRows()
{
    struct Keyed {
        int rank;
        std::wstring name;
        QTreeWidgetItem* item;
        bool selected;
    };
    std::vector<Keyed> rows;
    rows.reserve(static_cast<std::size_t>(m_listServer.topLevelItemCount()));
    for (int row = 0; row < m_listServer.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_listServer.topLevelItem(row);
        rows.push_back({Rank(item->data(kServerName, kKindRole).toInt()), item->text(kServerName).toStdWString(), item,
                        item->isSelected()});
    }
    const auto before = [](const Keyed& a, const Keyed& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    };
    if (std::is_sorted(rows.begin(), rows.end(), before))
        return;
    std::stable_sort(rows.begin(), rows.end(), before);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const Keyed& row : rows)
        items.push_back(row.item);
    // Taken out whole and put back in order: one pass over the list, not one per row.
    (void)m_listServer.invisibleRootItem()->takeChildren();
    m_listServer.addTopLevelItems(items);
    for (const Keyed& row : rows)
        row.item->setSelected(row.selected);
}

void CSendwellDlg::OnListFolderDone(int code)
{
    m_bListing = false;
    FillListedRows();
    const bool said = std::exchange(m_listingFailureSaid, false);
    if (code != 0) {
        // An empty list here would pass for an empty folder: it is said instead, once
        // for the person's action.
        WriteLog(L"목록 요청 오류 => 폴더 : %s, 오류 : %d", m_sCurFolder.c_str(), code);
        if (!said)
            Box(kListFailedText, kInfoBox);
        return;
    }
    m_bListed = true;
    if (!platform::EqualNoCase(m_sCurFolder, m_sRootFolder))
        AddParentRow();
}

void CSendwellDlg::OnVideoTypeChanged(int index)
{
    // Every request of a running operation is built on the type's root folder: the type
    // changes only while nothing runs.
    if (CommandRefused() || m_bBusy || m_bOperation) {
        const QSignalBlocker quiet(m_comboType);
        m_comboType->setCurrentIndex(m_nListType);
        return;
    }
    m_nListType = index;
    m_sRootFolder = RootFolderOf(index);
    m_sCurFolder = m_sRootFolder;
    ListOpenFolder();
}

void CSendwellDlg::OnServerDoubleClick(int row)
{
    // While an operation runs the list cannot be read again: the open folder stays.
    if (CommandRefused() || m_bBusy)
        return;
    const int kind = ServerRowKind(row);
    if (kind == kRowFolder) {
        m_sCurFolder = platform::FormatW(L"%s%s\\", m_sCurFolder.c_str(), ServerRowText(row, kServerName).c_str());
    } else if (kind == kRowParent) {
        if (!platform::EqualNoCase(m_sCurFolder, m_sRootFolder)) {
            const std::wstring inner = WithoutTrailingBackslash(m_sCurFolder);
            m_sCurFolder = inner.substr(0, inner.rfind(L'\\') + 1);
        }
    } else {
        return;
    }
    ListOpenFolder();
}

// ---------------------------------------------------------------------------------
// Creating and renaming

bool CSendwellDlg::RequireListing()
{
    // Without a session nothing reaches the server; the refused session was said.
    if (m_bListed || !m_bConnected)
        return true;
    Box(kListFailedText, kInfoBox);
    m_listingFailureSaid = true;
    ListOpenFolder();
    return false;
}

void CSendwellDlg::OnCreateFolder()
{
    if (!RequireListing())
        return;
    CGetFolderDlg dialog(L"폴더 생성", L"", m_config.caption, this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::wstring& name = dialog.Name();
    if (ServerHasName(name, -1, false)) {
        Box(kSameFolderText, kInfoBox);
        return;
    }
    const std::wstring path = platform::FormatW(L"%s%s\\", m_sCurFolder.c_str(), name.c_str());
    if (!m_bConnected || m_bBusy || !StartOperation(CreateFolder(path)))
        Box(L"폴더 생성 실패", kInfoBox);
}

void CSendwellDlg::OnCreateFolderDone(int code)
{
    if (code == 0)
        ListOpenFolder();
    else
        Box(L"폴더 생성 실패", kInfoBox);
}

void CSendwellDlg::OnRename()
{
    const std::vector<int> rows = SelectedRows(m_listServer);
    if (rows.empty())
        return;
    const int row = rows.front();
    const int kind = ServerRowKind(row);
    if (kind != kRowFolder && kind != kRowFile)
        return;
    if (!RequireListing())
        return;
    const bool folder = kind == kRowFolder;
    const std::wstring oldName = ServerRowText(row, kServerName);
    CGetFolderDlg dialog(folder ? L"폴더 이름 변경" : L"파일 이름 변경", oldName, m_config.caption, this);
    if (dialog.DoModal() != IDOK || platform::EqualNoCase(dialog.Name(), oldName))
        return;
    const std::wstring& newName = dialog.Name();
    if (ServerHasName(newName, row, false)) {
        Box(folder ? kSameFolderText : kSameFileText, kInfoBox);
        return;
    }
    BeginOperation();
    if (folder) {
        m_sOldFolder = m_sCurFolder + oldName;
        m_sNewFolder = m_sCurFolder + newName;
        if (!StartOperation(RenameFolder(m_sOldFolder, m_sNewFolder))) {
            EndOperation();
            Box(L"폴더 이름 변경 실패", kInfoBox);
        }
        return;
    }
    m_sOldFolder = WithoutTrailingBackslash(m_sCurFolder);
    m_sOldName = oldName;
    m_sNewName = newName;
    if (!StartOperation(RenameFile(m_sCurFolder + oldName, m_sCurFolder + newName))) {
        EndOperation();
        Box(L"파일 이름 변경 실패", kInfoBox);
    }
}

// The wait window shows while the request runs. Events that are already queued run
// first so that it paints; a command among them is refused, not run in the middle of
// this one.
template <typename Request>
void CSendwellDlg::RunTableUpdate(Request request)
{
    // A confirmed change still reaches the table after the window was closed, without
    // a window of its own.
    if (m_bClosed) {
        request();
        return;
    }
    // On the heap, watched: the events run below may take the window's owner with it.
    QPointer<CWaitDlg> wait = new CWaitDlg(m_config.caption, this);
    wait->Create();
    m_bUpdating = true;
    {
        const platform::NestedWaitScope waiting;  // the wait box paints before the request blocks
        QCoreApplication::processEvents();
    }
    m_bUpdating = false;
    request();
    if (wait) {
        wait->DestroyWindow();
        delete wait.data();
    }
}

void CSendwellDlg::OnRenameFolderDone(int code)
{
    if (code == kits::fcerror::ServerNameTaken)
        Box(kSameFolderText, kInfoBox);
    else if (code != 0)
        Box(std::wstring(L"이름 변경 실패.") + kAskAgain, kInfoBox);
    else
        RunTableUpdate([&] { RequestVccRenameFolder(m_config, m_nOperationType, m_sOldFolder, m_sNewFolder); });
    EndOperation();
    ListOpenFolder();
}

void CSendwellDlg::OnRenameFileDone(int code)
{
    if (code == kits::fcerror::ServerNameTaken)
        Box(kSameFileText, kInfoBox);
    else if (code != 0)
        Box(std::wstring(L"파일 이름 변경 실패.") + kAskAgain, kInfoBox);
    else
        RunTableUpdate(
            [&] { RequestVccRenameFile(m_config, m_nOperationType, m_sOldFolder, m_sOldName, m_sNewName); });
    EndOperation();
    ListOpenFolder();
}

// ---------------------------------------------------------------------------------
// Deleting

void CSendwellDlg::OnDelete()
{
    m_arrDeletes.clear();
    for (int row : SelectedRows(m_listServer)) {
        const int kind = ServerRowKind(row);
        const std::wstring name = ServerRowText(row, kServerName);
        if (kind == kRowFolder)
            m_arrDeletes.push_back({kind, m_sCurFolder + name, m_sCurFolder + name, {}});
        else if (kind == kRowFile)
            m_arrDeletes.push_back({kind, WithoutTrailingBackslash(m_sCurFolder), name, m_sCurFolder + name});
    }
    if (m_arrDeletes.empty()) {
        ListOpenFolder();
        return;
    }
    if (Box(L"선택한 폴더(파일)과(와) 폴더의 모든 내용을 삭제하시겠습니까?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    BeginOperation();
    DeleteNext();
}

void CSendwellDlg::DeleteNext()
{
    if (m_arrDeletes.empty()) {
        EndOperation();
        ListOpenFolder();
        return;
    }
    const DeleteRecord record = m_arrDeletes.front();
    m_arrDeletes.pop_front();
    BOOL started = FALSE;
    if (record.kind == kRowFolder) {
        m_sOldFolder = record.folder;
        m_sNewFolder = record.folder;
        started = DeleteFolder(record.folder);
        WriteLog(L"폴더삭제 요청 => 파일명 : %s", record.folder.c_str());
    } else {
        m_sOldFolder = record.folder;
        m_sOldName = record.name;
        started = DeleteFile(record.path);
        WriteLog(L"파일삭제 요청 => 파일명 : %s", record.path.c_str());
    }
    if (!StartOperation(started)) {
        // The kit took no delete: nothing will report back, so the chain ends here.
        m_arrDeletes.clear();
        EndOperation();
        Box(std::wstring(record.kind == kRowFolder ? L"폴더 삭제 실패." : L"파일 삭제 실패.") + kAskAgain, kInfoBox);
    }
}

void CSendwellDlg::OnDeleteFolderDone(int code)
{
    // The video table follows the server only once the folder is really gone.
    if (code != 0) {
        m_arrDeletes.clear();
        EndOperation();
        Box(std::wstring(L"폴더 삭제 실패.") + kAskAgain, kInfoBox);
        return;
    }
    RunTableUpdate([&] { RequestVccDeleteFolder(m_config, m_nOperationType, m_sOldFolder); });
    DeleteNext();
}

void CSendwellDlg::OnDeleteFileDone(int code)
{
    if (code != 0) {
        m_arrDeletes.clear();
        EndOperation();
        Box(std::wstring(L"파일 삭제 실패.") + kAskAgain, kInfoBox);
        return;
    }
    RunTableUpdate([&] { RequestVccDeleteFile(m_config, m_nOperationType, m_sOldFolder, m_sOldName); });
    DeleteNext();
}

