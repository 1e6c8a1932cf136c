#include "planiform/PlaniformMngr.h"

#include <QFile>

#include "planiform/BoardDocs.h"
#include "planiform/GGBLoadCheckDlg.h"
#include "planiform/GGBViewerDlg.h"
#include "planiform/GetTitleDlg.h"
#include "planiform/PlaniformModule.h"
#include "planiform/PlaniformTexts.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace {

constexpr const wchar_t* kAlreadyOpen = L"이미 열려있는 파일입니다.";
constexpr const wchar_t* kOpenFailed = L"파일 열기 실패";

std::wstring TemplatePath(bool threeD)
{
    return platform::SpecialFolderW(platform::Folder::Program) +
           (threeD ? L"/files/nullpage3d.ggb" : L"/files/nullpage.ggb");
}

}  // namespace

CPlaniformMngr& PlaniformManager()
{
    static CPlaniformMngr manager;
    return manager;
}

CPlaniformMngr::Hold::Hold(CPlaniformMngr& manager)
    : m_manager(manager), m_guard(manager.m_lock), m_outer(manager.m_busy == 0)
{
    m_manager.m_busy = 1;
}

CPlaniformMngr::Hold::~Hold()
{
    if (m_outer)
        m_manager.m_busy = 0;
}

// ---- the manager window -------------------------------------------------------------

BOOL CPlaniformMngr::CreateWindow(QWidget* host, const RECT& rect)
{
    if (!host || HasWindow())
        return FALSE;
    auto* window = new QWidget(host);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setGeometry(0, 0, 0, 0);
    window->hide();
    platform::SetDlgCtrlID(window, kWindowId);
    // The window also goes when its host goes: the viewer goes with it.
    QObject::connect(window, &QObject::destroyed, [this] { OnWindowDestroyed(); });
    m_window = window;
    m_host = host;
    m_hostRect = rect;
    return TRUE;
}

void CPlaniformMngr::DestroyWindow() { delete m_window.data(); }

void CPlaniformMngr::OnWindowDestroyed()
{
    Hold hold(*this);
    // A viewer still waiting for its page is given up first: the wait ends as cancelled
    // and finds no viewer afterwards.
    if (m_wait)
        m_wait->EndDialog(IDCANCEL);
    if (CGGBViewerDlg* viewer = m_viewer.data()) {
        m_viewer = nullptr;
        viewer->DestroyWindow();
        delete viewer;
    }
    m_host = nullptr;
}

CGGBViewerDlg* CPlaniformMngr::Viewer() const { return m_viewer.data(); }

bool CPlaniformMngr::ViewerVisible() const { return m_viewer && m_viewer->isVisible(); }

int CPlaniformMngr::MessageBox(const std::wstring& text, const std::wstring& caption, UINT style) const
{
    return platform::MessageBox(m_host.data(), text, caption, style);
}

// ---- the viewer ---------------------------------------------------------------------

int CPlaniformMngr::CreateViewer()
{
    if (Planiform().selectorShown)
        return 0;
    if (m_viewer)
        return 1;
    if (!m_host)
        return 0;
    auto* viewer = new CGGBViewerDlg(m_host);
    m_viewer = viewer;
    // Made hidden: the viewer appears once its page is ready.
    viewer->setAttribute(Qt::WA_DontShowOnScreen);
    viewer->Create();
    viewer->hide();
    viewer->setAttribute(Qt::WA_DontShowOnScreen, false);

    int waited = IDCANCEL;
    {
        CGGBLoadCheckDlg wait([this]() -> CGGBHtmlViewerDlg* { return m_viewer ? m_viewer->PageHost() : nullptr; },
                              m_host);
        m_wait = &wait;
        waited = wait.DoModal();
        m_wait = nullptr;
    }
    if (waited != IDOK || !m_viewer) {
        // Cancelled, or the manager window went during the wait and took the viewer.
        if (CGGBViewerDlg* left = m_viewer.data()) {
            m_viewer = nullptr;
            left->DestroyWindow();
            delete left;
        }
        return 0;
    }
    if (Planiform().discussionMode && Planiform().userType == GGB_USERTYPE_OWNER)
        m_viewer->SetDiscussionMode();
    Refit();
    m_viewer->show();
    return 1;
}

void CPlaniformMngr::Refit()
{
    if (!m_viewer || !m_host)
        return;
    m_viewer->setGeometry(QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size()));
}

void CPlaniformMngr::ChangedPosition()
{
    if (HasWindow())
        Refit();
}

void CPlaniformMngr::HideViewer()
{
    if (m_viewer)
        m_viewer->hide();
}

void CPlaniformMngr::ShowGGBBoard(int show)
{
    if (!HasWindow())
        return;
    // A second show request while the viewer is on screen hides it.
    if (ViewerVisible()) {
        m_viewer->hide();
        return;
    }
    if (show == 0 || !CreateViewer())
        return;
    Refit();
    m_viewer->showNormal();
    m_viewer->raise();
    m_viewer->activateWindow();
}

// ---- documents ----------------------------------------------------------------------

void CPlaniformMngr::SyncGGBFilesEx()
{
    Hold hold(*this);
    if (Planiform().activeView != GGB_VIEW_BOARD)
        return;
    stGGB_USER* user = Planiform().users.GetActiveUser();
    if (!user || user->documents.empty())
        return;
    stGGB_DOC* doc = nullptr;
    for (stGGB_DOC& candidate : user->documents)
        if (candidate.selected)
            doc = &candidate;
    if (!doc)
        doc = SelectBoardDoc(user->documents, user->documents.front().title);
    if (doc && ViewerVisible())
        m_viewer->SyncGGBFilesEx(user->userId, user->boardName, doc->title);
}

int CPlaniformMngr::OpenGGBFile(const std::wstring& path)
{
    Hold hold(*this);
    stGGB_USER* user = Planiform().users.GetActiveUser();
    if (!ViewerVisible() || !user)
        return 0;
    const std::wstring name(platform::FileNameOf(path));
    if (HasBoardDoc(name, user->documents)) {
        MessageBox(kAlreadyOpen, L"", MB_ICONINFORMATION);
        return 0;
    }
    // The file takes the page: a drawing there that is no document yet is kept as one
    // first, or the person says to open the file without it.
    if (!m_viewer->KeepUnstoredDrawing(*user, Planiform().activeBoardId, name) &&
        MessageBox(PlaniformString(PlaniformText::DrawingNotKept).toStdWString(), L"", MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
        return 0;
    std::wstring title;
    std::wstring why;
    if (!AddBoardDocFromFile(title, user->documents, Planiform().activeBoardId, path, &why)) {
        // A refused document is named by the bound it passed, in the words the page uses.
        MessageBox(why.empty() ? std::wstring(kOpenFailed) : std::wstring(kOpenFailed) + L"\n" + why, L"",
                   MB_ICONINFORMATION);
        return 0;
    }
    SelectBoardDoc(user->documents, title);
    return m_viewer->SyncGGBFilesEx(user->userId, user->boardName, title) ? 1 : 0;
}

void CPlaniformMngr::OpenEmptyGGBFile(bool threeD)
{
    std::wstring title;
    {
        CGetTitleDlg prompt(m_host);
        if (prompt.DoModal() != IDOK)
            return;
        title = prompt.Title();
    }
    const std::wstring folder = GetBoardFilesFolder();
    if (folder.empty())
        return;
    const QString copy = QString::fromStdWString(platform::FormatW(L"%s/%s.ggb", folder.c_str(), title.c_str()));
    QFile::remove(copy);
    // The person's document in their own board folder: theirs alone (0600).
    if (!platform::CopyFilePrivate(platform::ToUtf8(TemplatePath(threeD)), copy.toStdString(), true))
        return;
    OpenGGBFile(copy.toStdWString());
}

// ---- users and views ----------------------------------------------------------------

void CPlaniformMngr::SetUpCommonBoard()
{
    Hold hold(*this);
    PlaniformState& state = Planiform();
    if (state.ownerId.empty() || state.subRoom == 0)
        return;
    if (!state.users.FindUserBoard(state.ownerId, kCommonGgbBoardId))
        state.users.AddUser(state.ownerId, kCommonGgbBoardId, kCommonGgbBoardId);
    state.users.SetActiveUser(state.ownerId);
}

int CPlaniformMngr::ActiveUser(const std::wstring& boardId)
{
    Hold hold(*this);
    PlaniformState& state = Planiform();
    if (platform::EqualNoCase(boardId, kDiscussionBoardId)) {
        state.discussionMode = TRUE;
        if (state.userType == GGB_USERTYPE_OWNER) {
            if (m_viewer)
                m_viewer->SetDiscussionMode();
        } else {
            HideViewer();
        }
        return 1;
    }
    if (state.discussionMode) {
        state.discussionMode = FALSE;
        if (state.selectorShown || state.activeView != GGB_VIEW_BOARD)
            HideViewer();
    }
    const std::wstring userId = platform::EqualNoCase(boardId, kCommonGgbBoardId) ? state.ownerId : boardId;
    if (!state.users.FindUser(userId))
        return 0;
    state.activeBoardId = boardId;
    state.users.SetActiveUser(userId);
    SyncGGBFilesEx();
    return 1;
}

int CPlaniformMngr::AddUser(const std::wstring& userId, const wchar_t* displayName)
{
    Hold hold(*this);
    PlaniformState& state = Planiform();
    // The owner's record is the common board; a member's client keeps its own board only.
    if (userId.empty() || platform::EqualNoCase(userId, state.ownerId) ||
        (state.userType == GGB_USERTYPE_MEMBER && !platform::EqualNoCase(userId, state.ownUserId)))
        return 0;
    return state.users.AddUser(userId, userId, displayName) && state.users.FindUser(userId) ? 1 : 0;
}

int CPlaniformMngr::RemoveUser(const std::wstring& userId)
{
    Hold hold(*this);
    Planiform().users.RemoveAtUser(userId);
    if (m_viewer && platform::EqualNoCase(m_viewer->ShownUserId(), userId))
        HideViewer();
    return 1;
}

int CPlaniformMngr::ChangeView(int view)
{
    Hold hold(*this);
    Planiform().activeView = view;
    if (view != GGB_VIEW_BOARD || Planiform().selectorShown)
        HideViewer();
    return 1;
}

void CPlaniformMngr::ShowUserBoardSelector(int shown)
{
    Hold hold(*this);
    Planiform().selectorShown = shown ? TRUE : FALSE;
    if (shown || Planiform().activeView != GGB_VIEW_BOARD)
        HideViewer();
}

int CPlaniformMngr::SetAuthorityMode(int mode)
{
    Planiform().authorityMode = mode;
    if (m_viewer)
        m_viewer->UpdateButtons();
    return 1;
}
