#include "planiform/GGBViewerDlg.h"

#include <QCursor>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTimer>

#include "planiform/BoardDocs.h"
#include "planiform/GGBHtmlViewerDlg.h"
#include "planiform/GgbShareStore.h"
#include "planiform/GgbEmptyDocument.h"
#include "planiform/PlaniformMngr.h"
#include "planiform/PlaniformModule.h"
#include "planiform/PlaniformSkin.h"
#include "planiform/PlaniformTexts.h"
#include "planiform/ServerContentDlg.h"
#include "planiform/ServerNames.h"
#include "pagetint/Pagetint.h"
#include "platform/Format.h"
#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"

namespace {

// The page-ready check (window timers start at 1).
constexpr UINT_PTR kReadyTimer = 1;
// The template's 316 x 183 dialog units.
constexpr QSize kTemplateSize{632, 366};
// The caption band repainted when the title changes.
constexpr int kCaptionBand = 40;
constexpr const wchar_t* kDiscussionSeparator = L" - ";
constexpr const wchar_t* kPageGone =
    L"기하 화면이 멈추어 다시 불러왔습니다. 마지막으로 저장된 문서를 다시 엽니다.";
constexpr const wchar_t* kPageGoneAgain =
    L"기하 화면이 다시 멈추었습니다. 이 문서는 열 수 없어 빈 문서를 보여 줍니다.";
// A page that ends again this soon after a reload ended on the document it reloaded.
constexpr DWORD kCrashAgainMs = 15000;


struct MenuItem {
    UINT id;
    PlaniformText text;
};

constexpr MenuItem kCaptureItems[] = {
    {CGGBViewerDlg::kCmdCapturePaste, PlaniformText::MenuCapturePaste},
    {CGGBViewerDlg::kCmdCaptureNew, PlaniformText::MenuCaptureNew},
};
// A separator stands between the new documents and the open commands.
constexpr MenuItem kDocumentItems[] = {
    {CGGBViewerDlg::kCmdNewDocument2D, PlaniformText::MenuNewDocument2D},
    {CGGBViewerDlg::kCmdNewDocument3D, PlaniformText::MenuNewDocument3D},
    {CGGBViewerDlg::kCmdOpenLocalFile, PlaniformText::MenuOpenLocalFile},
    {CGGBViewerDlg::kCmdOpenServerFile, PlaniformText::MenuOpenServerFile},
};

}  // namespace

CGGBViewerDlg::CGGBViewerDlg(QWidget* host)
    : CCommonPopup(kTemplateId, host), m_host(host), m_shares(std::make_unique<CGgbShareStore>())
{
    m_frameSkin = kGgbPopupSkin;
    // The viewer lies over its host: its title band does not move it.
    m_bDragByCaption = 0;
    resize(kTemplateSize);
}

CGGBViewerDlg::~CGGBViewerDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
}

const std::wstring& CGGBViewerDlg::ShownUserId() const
{
    return Planiform().discussionMode ? m_discussionUserId : m_userId;
}

const std::wstring& CGGBViewerDlg::ShownTitle() const
{
    return Planiform().discussionMode ? m_discussionTitle : m_title;
}

// ---- window -------------------------------------------------------------------------

void CGGBViewerDlg::PreInitDialog()
{
    CreateControls(this);
    connect(Selector(), &QComboBox::activated, this, [this](int index) { OnSelectorChange(index); });
    m_pageHost = new CGGBHtmlViewerDlg(this);
    platform::SetDlgCtrlID(m_pageHost, CGGBHtmlViewerDlg::kTemplateId);
    // A press of the page's share element stores the page in the shown document while
    // real-time share is on.
    m_pageHost->SetShareHandler([this](const std::wstring& value) {
        m_pageChanged = true;
        if (Planiform().realTimeShare)
            StoreShareValue(value);
    });
    m_pageHost->SetPageGoneHandler([this] { OnPageGone(); });
    PlacePageHost();
    EnableResize(TRUE);
    CCommonPopup::PreInitDialog();
}

BOOL CGGBViewerDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    setWindowTitle(QString::fromStdWString(kGgbTitle));
    m_pageHost->ShowPage(Planiform().pageAddress);
    platform::SetTimer(GetSafeHwnd(), kReadyTimer, kReadyTickMs);
    UpdateButtons();
    return TRUE;
}

void CGGBViewerDlg::OnDestroy()
{
    platform::KillTimer(GetSafeHwnd(), kReadyTimer);
    // What the page shared last is stored before the viewer goes.
    m_shares->Finish();
    delete m_pageHost;
    m_pageHost = nullptr;
    DestroyControls();
    CCommonPopup::OnDestroy();
}

void CGGBViewerDlg::PlacePageHost()
{
    if (!m_pageHost)
        return;
    const QSize size = this->size() - kPageHostShrink;
    m_pageHost->setGeometry(QRect(kPageHostOrigin, size.expandedTo(QSize(0, 0))));
    m_pageHost->show();
}

LRESULT CGGBViewerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        MoveControls(this);
        PlacePageHost();
        update();
    } else if (message == WM_TIMER && wParam == kReadyTimer) {
        if (m_pageHost && m_pageHost->IsGGBPageReady()) {
            platform::KillTimer(GetSafeHwnd(), kReadyTimer);
            if (m_reloadPending)
                ShowStoredDocumentAgain();
        }
        return 0;
    }
    return CCommonPopup::WindowProc(message, wParam, lParam);
}

BOOL CGGBViewerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kMinimizeId: showMinimized(); return TRUE;
    case kMaximizeId:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        return TRUE;
    case kCloseId: hide(); return TRUE;
    case kDocumentMenuId: ShowMenu(kDocumentMenu); return TRUE;
    case kFetchId:
        if (m_pageHost)
            m_pageHost->GetCurrentDataEx();
        return TRUE;
    case kCaptureMenuId: ShowMenu(kCaptureMenu); return TRUE;
    case kInputId:
        if (m_pageHost)
            m_pageHost->ApplyInputBoxValue();
        return TRUE;
    case kCmdCapturePaste: CaptureToHost(0); return TRUE;
    case kCmdCaptureNew: CaptureToHost(1); return TRUE;
    case kCmdNewDocument2D: NewDocument(false); return TRUE;
    case kCmdNewDocument3D: NewDocument(true); return TRUE;
    case kCmdOpenLocalFile: OpenLocalFile(); return TRUE;
    case kCmdOpenServerFile: OpenServerFile(); return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

// ---- menus --------------------------------------------------------------------------

std::unique_ptr<QMenu> CGGBViewerDlg::MakeMenu(int popup)
{
    auto menu = std::make_unique<QMenu>(this);
    const std::span<const MenuItem> items =
        popup == kCaptureMenu ? std::span<const MenuItem>(kCaptureItems) : std::span<const MenuItem>(kDocumentItems);
    for (const MenuItem& item : items) {
        if (item.id == kCmdOpenLocalFile)
            menu->addSeparator();
        QAction* action = menu->addAction(PlaniformString(item.text));
        action->setData(item.id);
    }
    if (popup == kCaptureMenu && !MayCapture())
        for (QAction* action : menu->actions())
            action->setEnabled(false);
    return menu;
}

void CGGBViewerDlg::ShowMenu(int popup)
{
    const std::unique_ptr<QMenu> menu = MakeMenu(popup);
    const QAction* chosen = platform::RunMenu(*menu, QCursor::pos());
    const UINT id = chosen ? chosen->data().toUInt() : 0;
    if (id != 0)
        platform::PostMessage(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// ---- documents ----------------------------------------------------------------------

void CGGBViewerDlg::OnPageGone()
{
    // Out of the engine's report: the reload and the box come once it has returned.
    QTimer::singleShot(0, this, [this] {
        if (!m_pageHost)
            return;
        const DWORD now = platform::GetTickCount();
        m_showEmptyAfterReload = m_reloaded && static_cast<DWORD>(now - m_lastReload) < kCrashAgainMs;
        m_reloaded = true;
        m_lastReload = now;
        m_reloadPending = true;
        m_pageChanged = false;
        m_pageHost->ReloadPage();
        platform::SetTimer(GetSafeHwnd(), kReadyTimer, kReadyTickMs);
        platform::MessageBox(this, m_showEmptyAfterReload ? kPageGoneAgain : kPageGone, L"", MB_ICONINFORMATION);
    });
}

void CGGBViewerDlg::ShowStoredDocumentAgain()
{
    m_reloadPending = false;
    if (m_showEmptyAfterReload) {
        // The document is not shown: nothing the page does now may be stored in it.
        m_shownIsStored = false;
        LoadPage(kGgbEmptyDocument);
        return;
    }
    if (Planiform().discussionMode) {
        if (!m_discussionTitle.empty() && Selector() && Selector()->currentIndex() >= 0)
            OpenDiscussionGGBFile(Selector()->currentText().toStdWString(), m_discussionUserId);
        else
            LoadPage(kGgbEmptyDocument);
    } else if (!m_title.empty()) {
        ShowNormalDocument(m_userId, m_boardName, m_title);
    }
}

void CGGBViewerDlg::LoadPage(const std::wstring& text)
{
    m_pageChanged = false;
    m_pageHost->SetGGBPageValue(text);
}

BOOL CGGBViewerDlg::KeepUnstoredDrawing(stGGB_USER& user, const std::wstring& boardId, const std::wstring& coming)
{
    // A shown document takes the page's state itself (SaveCurrentDocument); in
    // discussion mode the page is not replaced by an open.
    if (Planiform().discussionMode || !m_pageHost || !m_pageChanged || (!m_title.empty() && m_shownIsStored))
        return TRUE;
    const std::wstring state = m_pageHost->GetCurrentDataEx();
    const std::wstring folder = GetBoardFilesFolder();
    if (!IsGgbDocumentText(state) || folder.empty())
        return FALSE;
    // A title no document of the user has, nor the file coming, nor a file of the
    // folder: the document is made from a file of that name, which is not one of the
    // person's.
    const std::wstring name = PlaniformString(PlaniformText::KeptDrawingTitle).toStdWString();
    std::wstring title;
    for (int n = 1; title.empty(); ++n) {
        const std::wstring candidate = n == 1 ? name + L".ggb" : platform::FormatW(L"%s %d.ggb", name.c_str(), n);
        if (!HasBoardDoc(candidate, user.documents) && !platform::EqualNoCase(candidate, coming) &&
            !QFile::exists(QString::fromStdWString(folder + L"/" + candidate)))
            title = candidate;
    }
    const QString path = QString::fromStdWString(folder + L"/" + title);
    const QByteArray bytes = QByteArray::fromBase64(QString::fromStdWString(state).toLatin1());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return FALSE;
    std::wstring added;
    const BOOL kept = AddBoardDocFromFile(added, user.documents, boardId, path.toStdWString());
    QFile::remove(path);
    if (!kept)
        return FALSE;
    // The page shows that document now.
    m_userId = user.userId;
    m_boardName = user.boardName;
    m_title = added;
    m_shownIsStored = true;
    m_pageChanged = false;
    SelectBoardDoc(user.documents, added);
    FillBoardCombo();
    UpdateTitle();
    UpdateButtons();
    return TRUE;
}

stGGB_USER* CGGBViewerDlg::ShowNormalDocument(const std::wstring& userId, const std::wstring& boardName,
                                              const std::wstring& title)
{
    if (!m_pageHost || !m_pageHost->IsGGBPageReady())
        return nullptr;
    stGGB_USER* user = Planiform().users.FindUserBoard(userId, boardName);
    stGGB_DOC* doc = user ? FindBoardDoc(title, user->documents) : nullptr;
    std::wstring text;
    if (!doc || !ReadBoardDocContent(*doc, text))
        return nullptr;
    m_userId = userId;
    m_boardName = boardName;
    m_title = title;
    m_shownIsStored = true;
    UpdateTitle();
    LoadPage(text);
    return user;
}

BOOL CGGBViewerDlg::SyncGGBFilesEx(const std::wstring& userId, const std::wstring& boardName,
                                   const std::wstring& title)
{
    if (Planiform().discussionMode)
        return TRUE;
    if (!ShowNormalDocument(userId, boardName, title))
        return FALSE;
    FillBoardCombo();
    UpdateButtons();
    show();
    return TRUE;
}

BOOL CGGBViewerDlg::OpenGGBFileEx(const std::wstring& userId, const std::wstring& boardName, const std::wstring& title)
{
    stGGB_USER* user = ShowNormalDocument(userId, boardName, title);
    if (!user)
        return FALSE;
    SelectBoardDoc(user->documents, title);
    UpdateButtons();
    return TRUE;
}

BOOL CGGBViewerDlg::OpenDiscussionGGBFile(const std::wstring& text, const std::wstring& userId)
{
    stGGB_USER* user = nullptr;
    for (int i = 0; i < Planiform().users.GetCount() && !user; ++i)
        if (stGGB_USER* candidate = Planiform().users.GetAt(i); platform::EqualNoCase(candidate->userId, userId))
            user = candidate;
    const std::size_t at = text.find(kDiscussionSeparator);
    if (!user || !m_pageHost || at == std::wstring::npos || at == 0)
        return FALSE;
    const std::wstring title = text.substr(at + std::wcslen(kDiscussionSeparator));
    stGGB_DOC* doc = FindBoardDoc(title, user->documents);
    std::wstring content;
    if (!doc || !ReadBoardDocContent(*doc, content))
        return FALSE;
    m_discussionUserId = user->userId;
    m_discussionBoardName = user->boardName;
    m_discussionTitle = title;
    m_shownIsStored = true;
    UpdateTitle();
    LoadPage(content);
    UpdateButtons();
    return TRUE;
}

void CGGBViewerDlg::SetDiscussionMode()
{
    // The page shows the empty document, which is no member's.
    m_discussionUserId.clear();
    m_discussionBoardName.clear();
    m_discussionTitle.clear();
    if (m_pageHost)
        LoadPage(kGgbEmptyDocument);
    FillBoardCombo();
    UpdateTitle();
    UpdateButtons();
}

void CGGBViewerDlg::SaveCurrentDocument()
{
    // In discussion mode the selector names other users' documents: nothing is written.
    if (m_selection < 0 || !m_pageHost || !Selector() || Planiform().discussionMode || !m_shownIsStored)
        return;
    const std::wstring title = Selector()->itemText(m_selection).toStdWString();
    const std::wstring state = m_pageHost->GetCurrentDataEx();
    if (!IsGgbDocumentText(state))
        return;
    stGGB_USER* user = Planiform().users.FindUserBoard(m_userId, m_boardName);
    if (stGGB_DOC* doc = user ? FindBoardDoc(title, user->documents) : nullptr) {
        // The shares still being checked hold older states of this document.
        m_shares->Forget();
        WriteBoardDocContent(*doc, state);
    }
}

void CGGBViewerDlg::StoreShareValue(const std::wstring& text)
{
    // Only the document on the page takes the page's state: in discussion mode that is
    // the member's document shown (none while the empty document is shown), never the
    // user's own.
    const bool discussion = Planiform().discussionMode;
    const std::wstring& title = discussion ? m_discussionTitle : m_title;
    if (!m_shownIsStored || title.empty())
        return;
    // The share hands on whatever "ggbvalue" holds: only a document the program would
    // open replaces the stored one. It is checked and stored off the interface thread,
    // in the order the shares came, each into the document shown when it came.
    stGGB_USER* user = discussion ? Planiform().users.FindUserBoard(m_discussionUserId, m_discussionBoardName)
                                  : Planiform().users.FindUserBoard(m_userId, m_boardName);
    if (stGGB_DOC* doc = user ? FindBoardDoc(title, user->documents) : nullptr)
        m_shares->Store(text, *doc);
}

void CGGBViewerDlg::FillBoardCombo()
{
    QComboBox* selector = Selector();
    if (!selector)
        return;
    const QSignalBlocker quiet(selector);
    selector->clear();
    PlaniformState& state = Planiform();
    if (state.discussionMode) {
        // Every member's documents, named "<display name> - <title>"; the items carry
        // the user id, so a user removed meanwhile is simply not found.
        if (state.userType == GGB_USERTYPE_OWNER)
            for (int i = 0; i < state.users.GetCount(); ++i) {
                const stGGB_USER* user = state.users.GetAt(i);
                if (platform::EqualNoCase(user->userId, state.ownerId))
                    continue;
                for (const stGGB_DOC& doc : user->documents)
                    selector->addItem(QString::fromStdWString(
                                          platform::FormatW(L"%s - %s", user->displayName.c_str(), doc.title.c_str())),
                                      QString::fromStdWString(user->userId));
            }
        selector->setCurrentIndex(-1);
    } else if (stGGB_USER* user = state.users.FindUserBoard(m_userId, m_boardName)) {
        int chosen = 0;
        for (const stGGB_DOC& doc : user->documents) {
            if (platform::EqualNoCase(doc.title, m_title))
                chosen = selector->count();
            selector->addItem(QString::fromStdWString(doc.title));
        }
        selector->setCurrentIndex(selector->count() ? chosen : -1);
    }
    m_selection = selector->currentIndex();
}

void CGGBViewerDlg::UpdateTitle()
{
    std::wstring caption;
    PlaniformState& state = Planiform();
    if (state.discussionMode) {
        const QComboBox* selector = Selector();
        if (selector && selector->currentIndex() >= 0 && selector->currentData().isValid())
            caption = m_discussionTitle;
    } else if (state.users.FindUserBoard(m_userId, m_boardName)) {
        caption = m_title;
    }
    setWindowTitle(QString::fromStdWString(caption));
    update(0, 0, width(), kCaptionBand);
}

void CGGBViewerDlg::UpdateButtons()
{
    if (!Selector())
        return;
    Selector()->setEnabled(true);
    Button(kFetchId).setEnabled(Selector()->currentIndex() >= 0);
}

void CGGBViewerDlg::OnSelectorChange(int index)
{
    if (index < 0 || index == m_selection)
        return;
    SaveCurrentDocument();
    const std::wstring text = Selector()->itemText(index).toStdWString();
    if (Planiform().discussionMode)
        OpenDiscussionGGBFile(text, Selector()->itemData(index).toString().toStdWString());
    else
        OpenGGBFileEx(m_userId, m_boardName, text);
    m_selection = index;
}

void CGGBViewerDlg::NewDocument(bool threeD)
{
    SaveCurrentDocument();
    PlaniformManager().OpenEmptyGGBFile(threeD);
}

void CGGBViewerDlg::OpenLocalFile()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.filter = kGgbFileFilter;
    request.defaultExt = L"ggb";
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    if (!platform::PromptFileName(this, request) || !IsGgbFile(request.fileName))
        return;
    SaveCurrentDocument();
    PlaniformManager().OpenGGBFile(request.fileName);
}

void CGGBViewerDlg::OpenServerFile()
{
    std::wstring first;
    {
        CServerContentDlg browser(this);
        if (browser.DoModal() != IDOK || browser.m_downloadedFiles.empty())
            return;
        first = browser.m_downloadedFiles.front();
    }
    SaveCurrentDocument();
    PlaniformManager().OpenGGBFile(first);
}

// ---- capture ------------------------------------------------------------------------

void CGGBViewerDlg::PostToHost(UINT message, LPARAM lParam)
{
    if (m_host)
        platform::PostMessage(platform::HandleOf(m_host), message, 0, lParam);
}

void CGGBViewerDlg::CaptureToHost(int mode)
{
    const std::wstring folder = GetBoardFilesFolder();
    if (!m_pageHost || folder.empty())
        return;
    const std::wstring picture = platform::FormatW(L"%s/GGB_%d.bmp", folder.c_str(), platform::GetTickCount());
    if (!m_pageHost->CaptureViewToBitmap(picture) || !platform::MakeFilePrivate(platform::ToUtf8(picture)))
        return;
    wchar_t edited[MAX_PATH] = {};
    if (!Pagetint_Convert(picture.c_str(), edited))
        return;  // the user cancelled the editor: the viewer stays
    Planiform().captureFilePath = edited;
    hide();
    PostToHost(UM_GGB_VISIBILITY, 0);
    PostToHost(UM_GGB_CAPTURE_READY, mode);
}
