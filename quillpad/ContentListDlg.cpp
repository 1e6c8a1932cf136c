#include "quillpad/ContentListDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>

#include <algorithm>

#include "common/filetransfer/ServerFileList.h"
#include "common/filetransfer/SessionWaitTimer.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "quillpad/DlgContentsList.h"
#include "quillpad/KeptEssays.h"
#include "quillpad/OpenDocuments.h"
#include "quillpad/QuillpadModule.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"
#include "uikit/SkinButtons.h"

using namespace kits;

namespace {

constexpr int kLayoutDialog = 4108;
constexpr UINT kFirstButtonId = CContentListDlg::kCloseId;
constexpr UINT_PTR kTimerOpen = 1;
// Posted to itself: end the dialog with lParam.
constexpr UINT UM_LIST_END = WM_USER + 1012;
constexpr int kKindRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kTimeRole = Qt::UserRole + 2;

constexpr UINT kTextTitle = 1651;
constexpr UINT kTextBoxCaption = 1014;
constexpr UINT kTextCannotConnect = 1030;
constexpr UINT kTextBadName = 1032;
constexpr UINT kTextFolderExists = 1037;
constexpr UINT kTextFileExists = 1038;
constexpr UINT kTextDeleteFolder = 1042;
constexpr UINT kTextDeleteFiles = 1052;
constexpr UINT kTextNameTooLong = 1074;
constexpr UINT kTextEmptyFile = 1107;
constexpr int kMaxLocalName = 259;
constexpr UINT kBoxQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;
// Both texts of an essay differ: the newer one is offered, and the one not opened stays
// on this computer as an essay of its own ("%s" the essay, the newer side, the other
// side, the name the other one keeps).
constexpr wchar_t kChooseNewer[] =
    L"이 컴퓨터의 논술(%s)과 서버의 논술이 다릅니다. 더 나중에 고친 것은 %s의 논술입니다.\n"
    L"%s의 논술을 여시겠습니까?\n\n[아니오]를 누르면 %s의 논술을 엽니다.\n"
    L"어느 쪽을 열든 열지 않은 쪽의 글은 '%s'(으)로 이 컴퓨터에 남습니다.";
constexpr wchar_t kThisComputer[] = L"이 컴퓨터";
constexpr wchar_t kServer[] = L"서버";
constexpr UINT kBoxNote = MB_ICONINFORMATION | MB_TOPMOST;
// Over an empty list: the server folder listed and the names it shows ("<title>.rtf_<user
// id>", as saving an essay names its copy there).
constexpr wchar_t kNothingListed[] = L"열 수 있는 논술이 없습니다.\n찾은 곳: 서버의 %s (이름이 '제목.%s_%s' 꼴인 논술)";
constexpr UINT kBoxStop = MB_ICONSTOP | MB_TOPMOST;
constexpr wchar_t kRenameFailed[] = L"이름을 바꾸지 못했습니다. 서버에 연결되어 있는지 확인하십시오.";

// The buttons in the layout rows' order, with their language texts; the close
// button's text is its tooltip.
constexpr SkinButtonSpec kButtons[] = {{4109, 286},  {4110, 1058}, {4111, 1658}, {4112, 1028},
                                       {4113, 1059}, {4114, 1060}, {4115, 1061}, {4116, 1062}};

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

std::wstring ExtensionOf(std::wstring_view name)
{
    const auto dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot + 1));
}

bool HasForbiddenNameChar(std::wstring_view name) { return name.find_first_of(L"'\\\"") != std::wstring_view::npos; }

}  // namespace

CContentListDlg::CContentListDlg(QWidget* parent) : CCommonPopup(IDD, parent)
{
    // The user id names the user's folder on the server: one name, nothing else.
    const std::wstring& userId = Quillpad().userId;
    if (platform::IsSafeName(userId))
        m_rootFolder = platform::FormatW(L"%s\\%s", L"\\DocFiles\\_WRITING_TEMP_", userId.c_str());
    m_currentFolder = m_rootFolder;
}

CContentListDlg::~CContentListDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    ReleaseClient();
}

CGdipButtonStyle& CContentListDlg::Button(UINT id) { return m_buttons.at(id - kFirstButtonId); }

int CContentListDlg::ShowBox(const std::wstring& text, UINT style)
{
    const std::wstring caption = LangText(kTextBoxCaption);
    CCustMessageBox box(this, text.c_str(), caption.c_str(), style);
    return box.DoModal();
}

void CContentListDlg::PreInitDialog()
{
    const SkinLayoutItem& row = GetSkinLayout(kLayoutDialog);
    resize(row.cx, row.cy);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    std::wstring title = L"논술문서 열기";
    LoadLangString(kTextTitle, title);
    setWindowTitle(Q(title));
    CreateSkinButtons(*this, kButtons, m_buttons, kCloseId);
    CCommonPopup::PreInitDialog();
}

BOOL CContentListDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    resize(GetSkinLayout(kLayoutDialog).cx, GetSkinLayout(kLayoutDialog).cy);
    CenterWindow();
    CreateServerListControls(this, {kFrameId, kListId, kProgressId}, QRect(12, 330, 574, 48),
                             {m_frame, m_list, m_progress});
    m_list->setGeometry(12, 54, 476, 274);
    m_progress->setGeometry(422, 344, 158, 24);
    m_progress->show();
    BuildColumns();
    m_list->show();
    m_emptyNote = new QLabel(this);
    m_emptyNote->setGeometry(24, 150, 452, 80);
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setWordWrap(true);
    m_emptyNote->hide();
    UpdateButtons();

    if (m_rootFolder.empty() || !CreateClient()) {
        if (m_rootFolder.empty())
            ShowBox(LangText(kTextCannotConnect), kBoxStop);
        else
            CCustMessageBox(this, L"Can't connect to the COM library!", kBoxTitle, kBoxStop).DoModal();
        platform::PostMessage(GetSafeHwnd(), UM_LIST_END, 0, IDCANCEL);
        return TRUE;
    }
    // Downloads arrive in a folder of this process's own before they take their names.
    const std::wstring work = GetBoardTempFolder();
    if (!work.empty()) {
        m_downloadFolder = ProcessFolder(ProcessFolderKind::kDownload);
        if (!platform::CreateFolderChain(platform::ToUtf8(m_downloadFolder)))
            m_downloadFolder.clear();
    }
    platform::SetTimer(GetSafeHwnd(), kTimerOpen, 100);
    return TRUE;
}

void CContentListDlg::BuildColumns()
{
    m_icons = ContentKindIcons();
    m_typeNames.assign(std::begin(kContentKindNames), std::end(kContentKindNames));
    SetUpServerFileList(*m_list,
                        {[this](int row) { return BeginLabelEdit(row); },
                         [this](int row, const std::wstring& text) { OnEndLabelEdit(row, text); },
                         [this] { UpdateButtons(); },
                         [this](QTreeWidgetItem* item) {
                             if (item && item->data(kColName, kKindRole).toLongLong() == kKindFile)
                                 OpenSelected();
                         },
                         [this] { EditSelectedItemLabel(); }},
                        false);
}

void CContentListDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kTimerOpen);
    KillSessionWaitTimer(GetSafeHwnd());
    CCommonPopup::OnDestroy();
    ReleaseClient();
    if (!m_downloadFolder.empty())
        QDir(Q(m_downloadFolder)).removeRecursively();
    DestroyServerListControls(m_buttons, {m_frame, m_list, m_progress});
    delete m_emptyNote;
    m_emptyNote = nullptr;
    m_typeNames.clear();
    m_icons.clear();
}

BOOL CContentListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCloseId:
    case kCancelId: EndDialog(IDCANCEL); return TRUE;
    case kOpenId: OpenSelected(); return TRUE;
    case kDeleteId: DeleteSelected(); return TRUE;
    case kRenameId: EditSelectedItemLabel(); return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

LRESULT CContentListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_LIST_END) {
        EndDialog(static_cast<int>(lParam));
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerOpen) {
        platform::KillTimer(GetSafeHwnd(), kTimerOpen);
        if (!m_bConnected) {
            const QuillpadSettings& settings = Quillpad();
            OpenSession(settings.fileServerAddress, settings.fileServerPort);
            StartSessionWaitTimer(GetSafeHwnd(), m_sessionWait);
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == kSessionWaitTimer) {
        // A server that never answers ends the dialog as a refusal does.
        if (SessionWaitTimedOut(GetSafeHwnd(), m_sessionWait, m_bConnected))
            OnTransferEvent(fcevent::OnSessionRejected, {std::int64_t{fcerror::NotConnected}});
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

// ---- the list -----------------------------------------------------------------------

int CContentListDlg::TypeIndex(std::wstring_view name) const
{
    for (std::size_t i = 0; i < m_typeNames.size(); ++i)
        if (platform::EqualNoCase(m_typeNames[i], name))
            return static_cast<int>(i);
    return -1;
}

// The icon of an extension: a content kind, else the icon the system's file types give
// it (added once under the extension's name); -1 when there is none.
int CContentListDlg::GetTypeIconIndex(const std::wstring& extension)
{
    const std::wstring kind(KindOfExtension(extension));
    if (const int index = TypeIndex(kind); index >= 0)
        return index;
    if (kind.empty())
        return -1;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + Q(kind), QMimeDatabase::MatchExtension);
    if (mime.isDefault())
        return -1;
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        return -1;
    m_icons.push_back(icon);
    m_typeNames.push_back(kind);
    return static_cast<int>(m_typeNames.size()) - 1;
}

int CContentListDlg::FolderIconIndex()
{
    if (const int index = TypeIndex(L"Folder"); index >= 0)
        return index;
    m_icons.push_back(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    m_typeNames.emplace_back(L"Folder");
    return static_cast<int>(m_typeNames.size()) - 1;
}

int CContentListDlg::RowIcon(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->data(kColName, kIconRole).toInt() : -1;
}

void CContentListDlg::AddListItem(const std::wstring& name, bool isFolder, std::uint32_t size, std::int64_t fileTime)
{
    if (!m_list)
        return;
    const auto underscore = name.rfind(L'_');
    if (underscore == std::wstring::npos || underscore == 0)
        return;
    const std::wstring display = name.substr(0, underscore);
    const std::wstring suffix = name.substr(underscore + 1);
    // Both parts go back into server paths and the display name becomes a local file
    // name: each must be one plain name.
    if (!platform::IsSafeName(display) || !platform::IsSafeName(suffix))
        return;
    const bool paper = Quillpad().boardType != kBoardTypeHwp;
    if (!platform::EqualNoCase(ExtensionOf(display), paper ? L"rtf" : L"hwp"))
        return;

    int icon = -1;
    QString sizeText = QStringLiteral("  ");
    if (isFolder) {
        icon = FolderIconIndex();
    } else {
        icon = GetTypeIconIndex(ExtensionOf(display));
        if (icon < 0)
            icon = GetTypeIconIndex(L"dll");
        sizeText = QLocale(QLocale::English).toString(static_cast<qulonglong>(size));
    }
    auto* item = new QTreeWidgetItem;
    const LPARAM kind = isFolder ? kKindFolder : kKindFile;
    item->setData(kColName, kKindRole, static_cast<qlonglong>(kind));
    item->setData(kColName, kIconRole, icon);
    item->setData(kColName, kTimeRole, static_cast<qlonglong>(fileTime));
    if (icon >= 0)
        item->setIcon(kColName, m_icons[static_cast<std::size_t>(icon)]);
    item->setText(kColName, Q(display));
    item->setText(kColSize, sizeText);
    item->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kColTime, Q(LocalFileTimeText(fileTime)));
    item->setText(kColSuffix, Q(suffix));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Folders before files; within a kind by name, as exact wide strings.
    int at = 0;
    for (; at < m_list->topLevelItemCount(); ++at) {
        const QTreeWidgetItem* other = m_list->topLevelItem(at);
        const LPARAM otherKind = other->data(kColName, kKindRole).toLongLong();
        if (otherKind != kind ? kind == kKindFolder : display < other->text(kColName).toStdWString())
            break;
    }
    m_list->insertTopLevelItem(at, item);
    if (m_emptyNote)
        m_emptyNote->hide();
}

void CContentListDlg::RefreshList()
{
    if (!m_list)
        return;
    m_list->clear();
    if (m_emptyNote)
        m_emptyNote->hide();
    if (m_bConnected && !m_bBusy && Dispatch() && Dispatch()->ListFolder(m_currentFolder))
        UpdateButtons();
}

void CContentListDlg::ShowEmptyNote()
{
    if (!m_list || !m_emptyNote || m_list->topLevelItemCount() > 0)
        return;
    const std::wstring extension = Quillpad().boardType != kBoardTypeHwp ? L"rtf" : L"hwp";
    m_emptyNote->setText(Q(platform::FormatW(kNothingListed, platform::ToLocalSeparators(m_currentFolder).c_str(),
                                             extension.c_str(), Quillpad().userId.c_str())));
    m_emptyNote->raise();
    m_emptyNote->show();
}

int CContentListDlg::FirstSelectedRow() const
{
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> CContentListDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; m_list && row < m_list->topLevelItemCount(); ++row)
        if (m_list->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

void CContentListDlg::UpdateButtons()
{
    if (!m_list)
        return;
    for (UINT id : {kOpenAllId, kUploadId, kNewFolderId})
        Button(id).setEnabled(false);
    const int row = FirstSelectedRow();
    const bool file = row >= 0 && m_list->topLevelItem(row)->data(kColName, kKindRole).toLongLong() == kKindFile;
    Button(kOpenId).setEnabled(file);
    Button(kDeleteId).setEnabled(file);
    Button(kRenameId).setEnabled(file && Quillpad().boardType == kBoardTypeHwp);
}

std::wstring CContentListDlg::ServerPath(const std::wstring& name, const std::wstring& suffix) const
{
    return platform::FormatW(L"%s\\%s_%s", m_currentFolder.c_str(), name.c_str(), suffix.c_str());
}

std::wstring CContentListDlg::ServerPath(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return ServerPath(item->text(kColName).toStdWString(), item->text(kColSuffix).toStdWString());
}

// ---- open, delete, rename ---------------------------------------------------------------

void CContentListDlg::OpenSelected()
{
    if (m_bBusy || !m_list)
        return;
    m_downloadQueue.clear();
    m_arrOpenedFiles.clear();
    const std::vector<int> rows = SelectedRows();
    for (int row : rows)
        if (m_list->topLevelItem(row)->text(kColSize) == QStringLiteral("0")) {
            ShowBox(LangText(kTextEmptyFile), MB_ICONINFORMATION);
            return;
        }
    for (int row : rows) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->data(kColName, kKindRole).toLongLong() != kKindFile)
            continue;
        if (item->text(kColName).size() > kMaxLocalName) {
            m_downloadQueue.clear();
            ShowBox(platform::FormatW(LangText(kTextNameTooLong).c_str(), kMaxLocalName + 1), MB_ICONINFORMATION);
            return;
        }
        m_downloadQueue.push_back(ServerPath(row));
        m_serverTimes[ServerPath(row)] = item->data(kColName, kTimeRole).toLongLong();
    }
    DownloadNext();
}

void CContentListDlg::DownloadNext()
{
    while (!m_downloadQueue.empty()) {
        m_currentFile = m_downloadQueue.front();
        m_downloadQueue.pop_front();
        if (!m_downloadFolder.empty() && Download(m_currentFile, m_downloadFolder)) {
            UpdateButtons();
            return;
        }
    }
    EndDialog(IDOK);
}

// A name for an essay's other text beside it: "<title>-<n>_<paper>.<ext>", free on this
// computer and in the listed folder.
std::wstring CContentListDlg::FreeEssayName(const std::wstring& path) const
{
    const QFileInfo info(Q(path));
    const std::wstring name = info.fileName().toStdWString();
    const auto underscore = name.rfind(L'_');
    if (underscore == std::wstring::npos)
        return {};
    const std::wstring title = name.substr(0, underscore);
    const std::wstring rest = name.substr(underscore);
    const std::wstring folder = info.absolutePath().toStdWString();
    for (int number = 2; number < 1000; ++number) {
        const std::wstring candidate = title + L"-" + std::to_wstring(number) + rest;
        bool listed = false;
        for (int row = 0; m_list && row < m_list->topLevelItemCount(); ++row)
            listed = listed || platform::EqualNoCase(m_list->topLevelItem(row)->text(kColName).toStdWString(), candidate);
        if (!listed && !QFileInfo::exists(Q(folder + L"/" + candidate)) && !OpenDocuments().FindByFileName(candidate))
            return folder + L"/" + candidate;
    }
    return {};
}

void CContentListDlg::OnDownloadDone(std::int64_t code)
{
    m_bBusy = 0;
    if (m_progress)
        m_progress->setValue(0);
    if (code != fcerror::Success)
        return;  // the dialog stays open with what was downloaded so far
    UpdateButtons();
    const std::wstring serverName(platform::FileNameOf(platform::ToLocalSeparators(m_currentFile)));
    const std::wstring downloaded = m_downloadFolder + L"/" + serverName;
    const std::wstring essays = GetWritingTempFolder();
    // The server's essay goes where the board keeps the user's essays, so that one of
    // the same name on this computer is met and never silently replaced.
    std::wstring target = essays + L"/" + serverName.substr(0, serverName.rfind(L'_'));
    if (const OpenDocumentRecord* listed = OpenDocuments().FindByFileName(platform::FileNameOf(target)))
        target = listed->path;
    const std::string serverDigest = FileDigest(downloaded);
    if (essays.empty() || serverDigest.empty()) {
        QFile::remove(Q(downloaded));
        DownloadNext();
        return;
    }
    if (!QFile::exists(Q(target)) || FileDigest(target) == serverDigest) {
        QFile::remove(Q(target));
        if (QFile::rename(Q(downloaded), Q(target))) {
            m_arrOpenedFiles.push_back(target);
            m_serverDigests[target] = serverDigest;
        }
        DownloadNext();
        return;
    }
    // Both hold text. Which is newer: what the board knows of the server draft the local
    // text was last in step with decides; without that, the files' times do.
    const std::string localDigest = FileDigest(target);
    const auto known = m_knownDigests.find(target);
    const bool localChanged = m_unsentEssays.count(target) || known == m_knownDigests.end() || known->second != localDigest;
    const bool serverChanged = known == m_knownDigests.end() || known->second != serverDigest;
    bool localNewer = true;
    if (localChanged != serverChanged) {
        localNewer = localChanged;
    } else {
        const std::int64_t serverTime = m_serverTimes.count(m_currentFile) ? m_serverTimes[m_currentFile] : 0;
        const QDateTime localTime = QFileInfo(Q(target)).lastModified();
        // The kit's time: 100 ns steps since 1601, UTC.
        const std::int64_t localFileTime =
            (localTime.toSecsSinceEpoch() + std::int64_t{11644473600}) * 10000000LL;
        localNewer = localFileTime >= serverTime;
    }
    const std::wstring aside = FreeEssayName(target);
    if (aside.empty()) {
        // No name is free for a second text (a thousand of them): this computer's is
        // opened, and the server's stays there until a save, which asks first.
        QFile::remove(Q(downloaded));
        m_arrOpenedFiles.push_back(target);
        DownloadNext();
        return;
    }
    const wchar_t* newer = localNewer ? kThisComputer : kServer;
    const wchar_t* older = localNewer ? kServer : kThisComputer;
    const std::wstring question = platform::FormatW(kChooseNewer, std::wstring(platform::FileNameOf(target)).c_str(),
                                                    newer, newer, older,
                                                    std::wstring(platform::FileNameOf(aside)).c_str());
    const bool openLocal = (ShowBox(question, kBoxQuestion) == IDYES) == localNewer;
    if (openLocal) {
        // The server's text stays beside it as an essay of its own.
        if (QFile::rename(Q(downloaded), Q(aside)))
            m_keptAside.push_back({target, aside});
        m_arrOpenedFiles.push_back(target);
        // The person chose this text over the server's: the next save stores it there.
        m_serverDigests[target] = serverDigest;
    } else {
        // The local text stays beside it as an essay of its own.
        if (!QFile::rename(Q(target), Q(aside))) {
            QFile::remove(Q(downloaded));
            DownloadNext();
            return;
        }
        m_keptAside.push_back({target, aside});
        if (QFile::rename(Q(downloaded), Q(target))) {
            m_arrOpenedFiles.push_back(target);
            m_arrReplacedFiles.push_back(target);
            m_serverDigests[target] = serverDigest;
        }
    }
    DownloadNext();
}

void CContentListDlg::DeleteSelected()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (item->data(kColName, kKindRole).toLongLong() == kKindFolder) {
        const std::wstring question =
            platform::FormatW(LangText(kTextDeleteFolder).c_str(), item->text(kColName).toStdWString().c_str());
        if (ShowBox(question, kBoxQuestion) != IDNO)
            DeleteFolder(ServerPath(row));
        return;
    }
    m_deleteQueue.clear();
    for (int selected : SelectedRows())
        if (m_list->topLevelItem(selected)->data(kColName, kKindRole).toLongLong() == kKindFile)
            m_deleteQueue.push_back(ServerPath(selected));
    if (m_deleteQueue.empty() || ShowBox(LangText(kTextDeleteFiles), kBoxQuestion) == IDNO) {
        m_deleteQueue.clear();
        return;
    }
    DeleteNext();
}

void CContentListDlg::DeleteNext()
{
    while (!m_deleteQueue.empty()) {
        const std::wstring file = m_deleteQueue.front();
        m_deleteQueue.pop_front();
        if (DeleteFile(file))
            return;
    }
    RefreshList();
}

bool CContentListDlg::BeginLabelEdit(int) const { return !m_bBusy && Quillpad().boardType == kBoardTypeHwp; }

void CContentListDlg::EditSelectedItemLabel()
{
    const int row = FirstSelectedRow();
    if (row < 0 || !BeginLabelEdit(row))
        return;
    m_oldName = m_list->topLevelItem(row)->text(kColName).toStdWString();
    m_list->editItem(m_list->topLevelItem(row), kColName);
}

void CContentListDlg::OnEndLabelEdit(int row, const std::wstring& text)
{
    if (!m_list || row < 0 || row >= m_list->topLevelItemCount() || !BeginLabelEdit(row))
        return;
    m_list->setFocus();
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    const std::wstring old = item->text(kColName).toStdWString();
    if (text.empty() || platform::EqualNoCase(text, old))
        return;
    // The new name goes into a server path: one plain name without ', \ or ".
    if (HasForbiddenNameChar(text) || !platform::IsSafeName(text)) {
        ShowBox(LangText(kTextBadName), kBoxNote);
        return;
    }
    const std::wstring suffix = item->text(kColSuffix).toStdWString();
    const bool folder = item->data(kColName, kKindRole).toLongLong() == kKindFolder;
    // A listed entry of that name is never replaced: the name is refused as the other
    // lists refuse it. (The server refuses one stored meanwhile: see OnRenameFileDone.)
    for (int other = 0; other < m_list->topLevelItemCount(); ++other) {
        const QTreeWidgetItem* listed = m_list->topLevelItem(other);
        if (other != row && platform::EqualNoCase(listed->text(kColName).toStdWString(), text) &&
            platform::EqualNoCase(listed->text(kColSuffix).toStdWString(), suffix)) {
            const bool listedFolder = listed->data(kColName, kKindRole).toLongLong() == kKindFolder;
            ShowBox(LangText(listedFolder ? kTextFolderExists : kTextFileExists), kBoxNote);
            return;
        }
    }
    m_renameRow = row;
    m_oldName = old;
    m_newName = text;
    const std::wstring from = ServerPath(old, suffix);
    const std::wstring to = ServerPath(text, suffix);
    if (folder)
        RenameFolder(from, to);
    else
        RenameFile(from, to);
}

// ---- the kit's events -------------------------------------------------------------------

void CContentListDlg::OnTransferEvent(int dispId, const FileClientArgs& args)
{
    const std::int64_t code = ArgNumber(args, 0);
    if (m_repair.OnTransferEvent(dispId, args)) {
        m_bBusy = 0;
        return;
    }
    switch (dispId) {
    case fcevent::OnSessionRejected:
        m_bConnected = 0;
        m_sessionWait.Stop();
        ShowBox(LangText(kTextCannotConnect), kBoxStop);
        platform::PostMessage(GetSafeHwnd(), UM_LIST_END, 0, IDCANCEL);
        break;
    case fcevent::OnSessionOpen:
        m_bConnected = 1;
        m_sessionWait.Stop();
        if (!CutHandInRepair::RanThisRun()) {
            // What failed is logged; the next hand-in tries again and says it.
            m_repair.Start([this](bool, const std::string&) {
                UpdateButtons();
                RefreshList();
            });
            break;
        }
        UpdateButtons();
        RefreshList();
        break;
    case fcevent::OnSessionClosed: m_bConnected = 0; break;
    case fcevent::OnHaveListItem:
        AddListItem(ArgText(args, 0), ArgNumber(args, 1) != 0, static_cast<std::uint32_t>(ArgNumber(args, 2)),
                    static_cast<std::int64_t>(ArgNumber64(args, 4)));
        break;
    case fcevent::OnListFolderDone:
        m_bBusy = 0;
        if (code == fcerror::Success) {
            UpdateButtons();
            ShowEmptyNote();
        }
        break;
    case fcevent::OnDownloadProgress:
        if (const std::optional<int> percent = ProgressPercent(args); percent && m_progress)
            m_progress->setValue(*percent);
        break;
    case fcevent::OnDownloadDone: OnDownloadDone(code); break;
    case fcevent::OnDeleteFileDone:
        m_bBusy = 0;
        if (code == fcerror::Success)
            DeleteNext();
        break;
    case fcevent::OnDeleteFolderDone:
        m_bBusy = 0;
        RefreshList();
        break;
    case fcevent::OnRenameFileDone:
    case fcevent::OnRenameFolderDone:
        m_bBusy = 0;
        if (code == fcerror::Success && m_list && m_renameRow >= 0 && m_renameRow < m_list->topLevelItemCount())
            m_list->topLevelItem(m_renameRow)->setText(kColName, Q(m_newName));
        else if (code == fcerror::ServerNameTaken)
            ShowBox(LangText(dispId == fcevent::OnRenameFolderDone ? kTextFolderExists : kTextFileExists), kBoxNote);
        else if (code != fcerror::Success)
            ShowBox(kRenameFailed, kBoxNote);
        break;
    default: break;
    }
}
