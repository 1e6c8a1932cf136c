#include "inkvale/record/GetServerFolderDlg.h"

#include <QHeaderView>

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/filetransfer/ServerFolderNames.h"
#include "common/filetransfer/Thousands.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "inkvale/ui/MiddleElidedCombo.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kPopupRow = 4472;
constexpr UINT kCaptionText = 343;
constexpr const wchar_t* kCaptionDefault = L"과제 폴더 선택";
constexpr UINT kCloseTip = 286;
constexpr UINT kOkText = 272;
constexpr UINT kCancelText = 254;
constexpr UINT kRootRefusedText = 1711;
constexpr UINT kListingFailedText = 1902;
constexpr UINT kNotListedText = 1904;
constexpr UINT kConnectionLostText = 1905;
constexpr UINT kFolderLabelText = 594;
constexpr UINT kNoKitCaption = 1014;
constexpr UINT kContentKindsBitmap = 141;
constexpr int kOpenDelayMs = 100;

struct Column {
    UINT header;
    int width;
    Qt::Alignment align;
};
constexpr Column kColumns[] = {{1016, 180, Qt::AlignLeft}, {1017, 80, Qt::AlignRight}, {1018, 140, Qt::AlignLeft},
                               {1025, 100, Qt::AlignLeft}, {1027, 0, Qt::AlignLeft},  {1026, 0, Qt::AlignLeft}};
constexpr int kColName = 0;
constexpr int kColSize = 1;
constexpr int kColTime = 2;
constexpr int kColSuffix = 3;
constexpr int kKindRole = Qt::UserRole;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// The language text, or `fallback` when the language module lacks it.
std::wstring TextOr(UINT id, const wchar_t* fallback)
{
    std::wstring text = fallback;
    LoadLangString(id, text);
    return text;
}

void RemoveAll(std::wstring& text, const std::wstring& part)
{
    if (part.empty())
        return;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

int KindOf(const QTreeWidgetItem* item) { return item->data(kColName, kKindRole).toInt(); }

// The largest sequence number a listed file's name gives, read whole and cut at each of
// its underscores: the name's own ("Kim_Lee(stu01)-1.mp4") or that before an owner's
// suffix, whatever '_' the owner's id holds ("Lesson-3.mp4_t_1"). A number counted too
// high only skips one; one missed would name the next hand-in as an earlier one.
std::uint64_t HighestNumberIn(std::wstring_view name)
{
    std::uint64_t highest = ParseSequenceNumber(name);
    for (std::size_t at = name.find(L'_'); at != std::wstring_view::npos; at = name.find(L'_', at + 1))
        highest = std::max(highest, ParseSequenceNumber(name.substr(0, at)));
    return highest;
}

}  // namespace

CGetServerFolderDlg::CGetServerFolderDlg(std::wstring rootFolder, ServerFolderAccount account, QWidget* parent)
    : CCommonPopup(kTemplateId, parent),
      m_strNoteFolder(rootFolder),
      m_strRootFolder(std::move(rootFolder)),
      m_strCurrentFolder(m_strRootFolder),
      m_strPrevFolder(m_strRootFolder),
      m_account(std::move(account)),
      m_list(this)
{
    m_findingMemberFolder = !IsOwnerUser();
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, [this] { OpenSessionOnce(); });
    connect(&m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenRow(m_list.indexOfTopLevelItem(item)); });
}

CGetServerFolderDlg::~CGetServerFolderDlg() { ReleaseClient(); }

bool CGetServerFolderDlg::IsOwnerUser() const { return platform::EqualNoCase(m_account.userId, m_account.ownerId); }

bool CGetServerFolderDlg::ChoosingMemberFolder() const
{
    return !IsOwnerUser() && platform::EqualNoCase(m_strCurrentFolder, m_strNoteFolder);
}

namespace {

// Whether `name` ends with `tail`, compared without case.
bool EndsWithNoCase(std::wstring_view name, std::wstring_view tail)
{
    return name.size() >= tail.size() && platform::EqualNoCase(name.substr(name.size() - tail.size()), tail);
}

}  // namespace

// The server names a student's folder "<name>(<id>)_<owner>". Both ids are known, so the
// folder is told by its ends, whatever '_' or '(' the name and the ids hold; ids compare
// without case, as the login upper-cases them.
bool CGetServerFolderDlg::IsMemberFolder(const std::wstring& name) const
{
    const std::wstring owner = L"_" + m_account.ownerId;
    const std::wstring id = L"(" + m_account.userId + L")";
    return EndsWithNoCase(name, owner) &&
           EndsWithNoCase(std::wstring_view(name).substr(0, name.size() - owner.size()), id);
}

// A name ending in "_" and a known id (the owner's or the user's, the longer one first) is
// split there: an id may hold '_' itself. Any other name is split at its last '_'.
bool CGetServerFolderDlg::SplitEntryName(const std::wstring& name, std::wstring& display,
                                         std::wstring& suffix) const
{
    std::wstring_view ids[] = {m_account.ownerId, m_account.userId};
    if (ids[1].size() > ids[0].size())
        std::swap(ids[0], ids[1]);
    for (const std::wstring_view id : ids) {
        // The display name keeps at least one character, as at the last '_'.
        if (id.empty() || name.size() < id.size() + 2 || name[name.size() - id.size() - 1] != L'_' ||
            !EndsWithNoCase(name, id))
            continue;
        display = name.substr(0, name.size() - id.size() - 1);
        suffix = name.substr(name.size() - id.size());
        return true;
    }
    return SplitAtLastUnderscore(name, display, suffix) != 0;
}

void CGetServerFolderDlg::TakeMemberFolder(bool listed)
{
    if (!std::exchange(m_findingMemberFolder, false))
        return;
    const int rows = m_list.topLevelItemCount();
    if (listed && rows == 1) {
        // The member's folder is the browser's root: there is nothing above it to go to.
        const QTreeWidgetItem* item = m_list.topLevelItem(0);
        m_strRootFolder = m_strCurrentFolder + item->text(kColName).toStdWString() + L"_" +
                          item->text(kColSuffix).toStdWString() + L"\\";
        m_strCurrentFolder = m_strRootFolder;
        m_strPrevFolder = m_strRootFolder;
        platform::LogWriteln(FALSE, L"Root Folder => %s", m_strCurrentFolder.c_str());
        RefreshServerList();
        return;
    }
    if (listed && rows > 1)
        return;  // the member picks one
    platform::LogWriteln(FALSE, L"CGetServerFolderDlg => no folder of %s in %s", m_account.userId.c_str(),
                         m_strNoteFolder.c_str());
    m_ending = Ending::NoMemberFolder;
    EndDialog(IDCANCEL);
}

void CGetServerFolderDlg::PreInitDialog()
{
    m_rcCaption = RECT{22, 8, 600, 28};
    const SkinLayoutItem& popup = GetSkinLayout(kPopupRow);
    SetTitleTextColor(popup.captionColour, popup.captionColour2);
    SetTitleFont(GetSkinFont(kInkFontLarge).font);
    resize(popup.cx, popup.cy);
    SetPanelBrush(QColor(Qt::white));
    m_captionText = TextOr(kCaptionText, kCaptionDefault);
    const RECT client{0, 0, width(), height()};
    const auto place = [&](CGdipButtonStyle& button, UINT id, const QString& text) {
        const SkinLayoutItem& row = GetSkinLayout(static_cast<int>(id));
        const RECT at = CalcAnchoredRect(client, row);
        button.Create(text, WS_CHILD | BS_OWNERDRAW, RECT{at.left, at.top, at.left, at.top}, this, id);
        button.SetImage(row.bitmap, row.frames);
        button.SizeToImage();
        if (!text.isEmpty()) {
            if (const auto& font = GetSkinFont(kInkFontNormal).font)
                button.setFont(*font);
        }
        button.show();
    };
    place(m_close, kCloseId, QString());
    m_close.SetToolTipText(LangQString(kCloseTip));
    place(m_ok, kOkId, Q(TextOr(kOkText, L"확인")));
    place(m_cancel, kCancelId, Q(TextOr(kCancelText, L"취소")));
    // SS_NOTIFY: the label takes the pointer, so a cut path shows whole as its tooltip.
    m_pathLabel.Create(QStringLiteral("Folder"), WS_CHILD | SS_OWNERDRAW | SS_NOTIFY, RECT{22, 40, 480, 60}, this,
                       kPathLabelId);
    m_pathLabel.SetTextAlign(0);
    m_pathLabel.show();
    m_list.setGeometry(22, 65, 460, popup.cy - 85);
    CCommonPopup::PreInitDialog();
}

BOOL CGetServerFolderDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    setWindowTitle(Q(m_captionText));
    m_icons.BuildIcons(LoadBitmapResource(kContentKindsBitmap));
    m_list.setRootIsDecorated(false);
    m_list.setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList headers;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        headers << LangQString(kColumns[i].header);
        m_list.setColumnWidth(static_cast<int>(i), kColumns[i].width);
    }
    m_list.setHeaderLabels(headers);
    // A name wider than the list can show keeps its start and its end (a student's id).
    m_list.setTextElideMode(Qt::ElideMiddle);
    m_list.show();
    if (CreateClient()) {
        m_openTimer.start(kOpenDelayMs);
    } else {
        const std::wstring caption = LangText(kNoKitCaption);
        CCustMessageBox box(this, L"Can't connect to the COM library!", caption.c_str(),
                            MB_ICONINFORMATION | MB_TOPMOST);
        box.DoModal();
        platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
    return TRUE;
}

void CGetServerFolderDlg::OpenSessionOnce()
{
    if (!IsConnected())
        OpenSession(m_account.address, m_account.port);
}

BOOL CGetServerFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCloseId:
    case kCancelId:
        OnCancel();
        return TRUE;
    case kOkId:
        Accept();
        return TRUE;
    default:
        return CCommonPopup::OnCommand(wParam, lParam);
    }
}

void CGetServerFolderDlg::OnCancel() { EndDialog(IDCANCEL); }

// A close asked for by a message (a refused session, no file-sharing kit) ends the
// browser as Cancel does: the popup base leaves WM_CLOSE alone.
LRESULT CGetServerFolderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        OnCancel();
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

void CGetServerFolderDlg::OnDestroy()
{
    m_openTimer.stop();
    // No kit event may reach the dialog once it goes.
    ReleaseClient();
    CCommonPopup::OnDestroy();
}

void CGetServerFolderDlg::Accept()
{
    // Until the open folder's listing is complete its highest number is not known, and
    // an upload name built from it could exist on the server.
    if (!m_listingFolder.empty() || IsBusy())
        return;
    // A listing that failed, or a connection that was lost, leaves nothing known of the
    // folder: it is said, listed again, and OK is pressed again once the list shows.
    if (!m_listed) {
        TellNotListed(IsConnected() ? LangText(kNotListedText) : LangText(kConnectionLostText));
        if (!IsConnected())
            OpenSessionOnce();
        else
            RefreshServerList();
        return;
    }
    if (platform::EqualNoCase(m_strCurrentFolder, m_strNoteFolder)) {
        // The owner's folder holds the students' folders (for a member with several, the
        // member's own): one selected is the folder the person means. It is opened, and
        // taken once its listing has given its highest number.
        if (QTreeWidgetItem* folder = SelectedFolder()) {
            OpenRow(m_list.indexOfTopLevelItem(folder));
            m_acceptWhenListed = !m_listingFolder.empty();
            return;
        }
        const std::wstring text = LangText(kRootRefusedText);
        CCustMessageBox box(this, text.c_str(), L"", MB_ICONINFORMATION);
        box.DoModal();
        return;
    }
    // The last level of the folder, without its trailing '\', named as its row was: a
    // student's folder "<name>(<id>)_<owner>" gives "<name>(<id>)", whatever '_' the name
    // holds.
    std::wstring last = m_strCurrentFolder;
    if (!last.empty() && last.back() == L'\\')
        last.pop_back();
    last = last.substr(last.rfind(L'\\') == std::wstring::npos ? 0 : last.rfind(L'\\') + 1);
    std::wstring display;
    std::wstring suffix;
    m_strChosenFolder = m_strCurrentFolder;
    m_strChosenName = SplitEntryName(last, display, suffix) ? display : last;
    EndDialog(IDOK);
}

QTreeWidgetItem* CGetServerFolderDlg::SelectedFolder() const
{
    const QList<QTreeWidgetItem*> selected = m_list.selectedItems();
    return !selected.isEmpty() && KindOf(selected.front()) == kKindFolder ? selected.front() : nullptr;
}

void CGetServerFolderDlg::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    CFileTransferAgent::OnTransferEvent(dispId, args);
    switch (dispId) {
    case kits::fcevent::OnSessionRejected:
        // The caller names the server, the reason and what became of the work in one box.
        platform::LogWriteln(FALSE, L"CGetServerFolderDlg => session rejected (%lld) : %s:%d",
                             static_cast<long long>(kits::ArgNumber(args, 0)), m_account.address.c_str(),
                             m_account.port);
        m_ending = Ending::SessionRejected;
        m_rejectedCode = kits::ArgNumber(args, 0);
        platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        break;
    case kits::fcevent::OnSessionOpen:
        RefreshServerList();
        break;
    case kits::fcevent::OnSessionClosed:
        // The server went away: what was listed may be gone or changed by the time it is back.
        platform::LogWriteln(FALSE, L"CGetServerFolderDlg => connection lost : %s:%d", m_account.address.c_str(),
                             m_account.port);
        m_listed = false;
        m_acceptWhenListed = false;
        m_listingFolder.clear();
        m_bBusy = 0;
        m_nHighestNumber = 0;
        m_list.clear();
        TellNotListed(LangText(kConnectionLostText));
        break;
    case kits::fcevent::OnHaveListItem:
        // A row of a folder the user has left is dropped: it would show in the wrong
        // folder and its number would count for the wrong one.
        if (m_listingFolder == m_strCurrentFolder)
            AddListItem(args);
        break;
    case kits::fcevent::OnListFolderDone: {
        const bool current = m_listingFolder == m_strCurrentFolder;
        const bool listed = kits::ArgNumber(args, 0) == 0;
        m_listingFolder.clear();
        if (!current) {
            // The user opened another folder while this listing arrived: list that one now.
            RefreshServerList();
            break;
        }
        m_listed = listed;
        if (!listed) {
            platform::LogWriteln(FALSE, L"CGetServerFolderDlg => listing failed (%lld) : %s",
                                 static_cast<long long>(kits::ArgNumber(args, 0)), m_strCurrentFolder.c_str());
            m_nHighestNumber = 0;
            m_list.clear();
            // A member's browser that finds no folder of the member's ends with its own words.
            if (!ChoosingMemberFolder())
                TellNotListed(std::to_wstring(kits::ArgNumber(args, 0)));
        }
        if (listed && m_strCurrentFolder != m_strRootFolder) {
            AddParentRow();
            SortRows();
        }
        // A folder chosen with OK is taken once its listing is complete; a failed one
        // leaves the person in it.
        if (std::exchange(m_acceptWhenListed, false) && listed)
            Accept();
        else if (ChoosingMemberFolder())
            TakeMemberFolder(listed);
        break;
    }
    default:
        break;
    }
}

void CGetServerFolderDlg::TellNotListed(const std::wstring& reason)
{
    const std::wstring text = platform::FormatW(LangText(kListingFailedText).c_str(), m_strCurrentFolder.c_str(),
                                                reason.c_str());
    CCustMessageBox box(this, text.c_str(), L"", MB_ICONINFORMATION);
    box.DoModal();
}

void CGetServerFolderDlg::RefreshServerList()
{
    m_listed = false;
    m_nHighestNumber = 0;
    m_list.clear();
    UpdatePathLabel();
    // One listing at a time: while one arrives, its end starts the listing of the folder
    // now open.
    if (!IsConnected() || IsBusy() || !Dispatch())
        return;
    if (!Dispatch()->ListFolder(m_strCurrentFolder))
        return;
    m_bBusy = 1;
    m_listingFolder = m_strCurrentFolder;
}

// The label names the folder shown from the root's own name down, so that the root
// itself is named too, with the ids of its owner, user and chosen member taken off the
// folders' names. A path wider than the label keeps its start and its end and shows
// whole as the label's tooltip.
void CGetServerFolderDlg::UpdatePathLabel()
{
    std::wstring root = m_strRootFolder;
    while (!root.empty() && root.back() == L'\\')
        root.pop_back();
    std::wstring shown = root.substr(root.rfind(L'\\') == std::wstring::npos ? 0 : root.rfind(L'\\') + 1);
    std::wstring below = m_strCurrentFolder;
    if (below.rfind(m_strRootFolder, 0) == 0)
        below.erase(0, m_strRootFolder.size());
    while (!below.empty() && below.back() == L'\\')
        below.pop_back();
    if (!below.empty())
        shown += L"\\" + below;
    RemoveAll(shown, L"_" + m_account.userId);
    RemoveAll(shown, L"_" + m_account.ownerId);
    if (IsOwnerUser() && !m_strMemberId.empty())
        RemoveAll(shown, L"_" + m_strMemberId);
    const QString whole = Q(TextOr(kFolderLabelText, L"Folder") + L" : " + shown);
    const QString fitted = MiddleElided(m_pathLabel.font(), whole, m_pathLabel.width());
    m_pathLabel.SetWindowText(fitted);
    m_pathLabel.setToolTip(fitted == whole ? QString() : whole);
}

// The name column grows to its widest name, up to the list's visible width.
void CGetServerFolderDlg::FitNameColumn()
{
    const int wanted = static_cast<const QAbstractItemView&>(m_list).sizeHintForColumn(kColName);
    const int room = std::max(m_list.viewport()->width(), kColumns[kColName].width);
    m_list.setColumnWidth(kColName, std::clamp(wanted, kColumns[kColName].width, room));
}

void CGetServerFolderDlg::AddListItem(const kits::FileClientArgs& args)
{
    const std::wstring name = kits::ArgText(args, 0);
    const bool folder = kits::ArgNumber(args, 1) != 0;
    std::wstring display;
    std::wstring suffix;
    if (ChoosingMemberFolder() && (!folder || !IsMemberFolder(name)))
        return;
    const bool split = SplitEntryName(name, display, suffix);
    if (!folder)
        m_nHighestNumber = std::max(m_nHighestNumber, HighestNumberIn(name));
    if (!split || !platform::IsSafeName(display) || (folder && !platform::IsSafeName(suffix)))
        return;
    if (!folder && suffix.empty())
        return;
    auto* item = new QTreeWidgetItem;
    item->setText(kColName, Q(display));
    item->setToolTip(kColName, Q(display));
    item->setData(kColName, kKindRole, folder ? kKindFolder : kKindFile);
    if (folder) {
        item->setText(kColSize, QStringLiteral("  "));
        item->setIcon(kColName, m_icons.Icon(m_icons.FolderIcon()));
    } else {
        // All 64 bits of the size.
        item->setText(kColSize, Q(FormatThousands(std::to_wstring(ArgNumber64(args, 2)))));
        const std::size_t dot = display.rfind(L'.');
        const std::wstring extension = dot == std::wstring::npos ? L"dll" : display.substr(dot + 1);
        item->setIcon(kColName, m_icons.Icon(m_icons.FileIcon(extension)));
    }
    item->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kColTime, Q(LocalFileTimeText(static_cast<std::int64_t>(ArgNumber64(args, 4)))));
    item->setText(kColSuffix, Q(suffix));
    m_list.addTopLevelItem(item);
    SortRows();
}

void CGetServerFolderDlg::AddParentRow()
{
    auto* item = new QTreeWidgetItem;
    item->setText(kColName, QStringLiteral(".."));
    item->setData(kColName, kKindRole, kKindParent);
    m_list.addTopLevelItem(item);
}

// ".." first, then folders, then files; within a kind by the name's code values.
void CGetServerFolderDlg::SortRows()
{
    std::vector<QTreeWidgetItem*> rows;
    while (m_list.topLevelItemCount() > 0)
        rows.push_back(m_list.takeTopLevelItem(0));
    const auto rank = [](const QTreeWidgetItem* item) {
        const int kind = KindOf(item);
        return kind == kKindParent ? 0 : kind == kKindFolder ? 1 : 2;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a->text(kColName).toStdU32String() < b->text(kColName).toStdU32String();
    });
    for (QTreeWidgetItem* row : rows)
        m_list.addTopLevelItem(row);
    FitNameColumn();
}

void CGetServerFolderDlg::OpenRow(int row)
{
    m_acceptWhenListed = false;
    const QTreeWidgetItem* item = m_list.topLevelItem(row);
    if (!item)
        return;
    const int kind = KindOf(item);
    if (kind == kKindFolder) {
        const std::wstring display = item->text(kColName).toStdWString();
        const std::wstring suffix = item->text(kColSuffix).toStdWString();
        if (IsOwnerUser() && m_strCurrentFolder == m_strRootFolder) {
            m_strMemberId = suffix;
            m_strMemberName = display;
        }
        m_strPrevFolder = m_strCurrentFolder;
        m_strCurrentFolder += display + L"_" + suffix + L"\\";
    } else if (kind == kKindParent) {
        if (m_strCurrentFolder != m_strRootFolder)
            m_strCurrentFolder = GetParentFolder(m_strCurrentFolder);
        else
            m_strPrevFolder = m_strCurrentFolder;
    } else {
        return;
    }
    platform::LogWriteln(FALSE, L"Root Folder => %s", m_strCurrentFolder.c_str());
    RefreshServerList();
}
