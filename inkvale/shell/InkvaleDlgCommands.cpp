// The main dialog's views and commands: the view tabs and the view mode, presentation
// mode, the main menu and the menu commands 32768 to 32822, and the re-layout of the
// content windows.
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <array>

#include "inkvale/shell/BoardBackPanel.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "inkvale/ui/MessageBoxes.h"
#include "kits/paneshow/Paneshow.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kSharingFailedText = 610;
constexpr const wchar_t* kSharingFailedDefault =
    L"PC 화면 시작 실패. 계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr int kZoomUnknown = 996;

struct MenuEntryText {
    UINT id;
    UINT textId;
    const wchar_t* defaultText;  // null: none
};

// The main menu's texts, in the menu's order (id 0: a separator).
constexpr std::array<MenuEntryText, 15> kMainMenuTexts{{
    {ID_MENU_DEVICE_SETTINGS, 283, nullptr},
    {0, 0, nullptr},
    {ID_MENU_CONTENT_LIST_RIGHT, 1560, L"문서공유 리스트 우측 정렬"},
    {0, 0, nullptr},
    {ID_MENU_RECORD_SETTINGS, 1561, L"녹화 설정..."},
    {ID_MENU_OPEN_RECORD_FOLDER, 1562, L"녹화폴더 열기..."},
    {ID_MENU_UPLOAD_NOTE, 1563, L"녹화파일 업로드..."},
    {0, 0, nullptr},
    {ID_MENU_UPLOAD_ASSIGNMENT, 1564, L"과제 녹화파일 업로드..."},
    {0, 0, nullptr},
    {ID_MENU_CAMERA_VIEWER, 1565, L"카메라 영상 보기"},
    {0, 0, nullptr},
    {ID_MENU_HWP_CONTROL_OFF, 1566, L"한글 컨트롤 사용 안함"},
    {0, 0, nullptr},
    {ID_TITLE_CLOSE, 285, nullptr},
}};

std::wstring TextOr(UINT id, const wchar_t* fallback)
{
    std::wstring text = LangText(id);
    if (text.empty() && fallback)
        text = fallback;
    return text;
}

bool InPresentation(int viewMode) { return (viewMode & kViewPresentation) != 0; }

}  // namespace

std::optional<BoardCommand> BoardCommandFor(UINT id)
{
    switch (id) {
    case ID_MENU_SHARED_FILE_VIEWER: return BoardCommand{DOCTOOL_SHARED_FILE_VIEWER, std::nullopt};
    case ID_BOARD_NEW_PAGE: return BoardCommand{DOCTOOL_NEW_PAGE, std::nullopt};
    case ID_BOARD_OPEN_EMPTY_GGB: return BoardCommand{DOCTOOL_OPEN_EMPTY_GGB, std::nullopt};
    case ID_BOARD_OPEN_DOCUMENT: return BoardCommand{DOCTOOL_OPEN_DOCUMENT, std::nullopt};
    case ID_BOARD_SERVER_CONTENTS: return BoardCommand{DOCTOOL_OPEN_SERVER_CONTENTS, 0};
    case ID_BOARD_SERVER_NOTES: return BoardCommand{DOCTOOL_OPEN_SERVER_CONTENTS, 1};
    case ID_BOARD_SERVER_WRITINGS: return BoardCommand{DOCTOOL_OPEN_SERVER_CONTENTS, 2};
    case ID_BOARD_OPEN_IMAGE_EDIT: return BoardCommand{DOCTOOL_OPEN_IMAGE_EDIT, std::nullopt};
    case ID_BOARD_LOCAL_CONTENTS: return BoardCommand{DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL, 0};
    case ID_BOARD_LOCAL_NOTES: return BoardCommand{DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL, 1};
    case ID_BOARD_LOCAL_WRITINGS: return BoardCommand{DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL, 2};
    default: return std::nullopt;
    }
}

std::vector<MenuItemState> MainMenuStates(const MenuStateInput& in)
{
    std::vector<MenuItemState> states;
    for (const MenuEntryText& entry : kMainMenuTexts) {
        MenuItemState state{entry.id, false, false};
        switch (entry.id) {
        case ID_MENU_DEVICE_SETTINGS:
        case ID_MENU_RECORD_SETTINGS: state.greyed = in.recordingActive; break;
        case ID_MENU_CONTENT_LIST_RIGHT:
            state.checked = in.contentListPos == 1;
            state.greyed = in.recordingActive;
            break;
        case ID_MENU_UPLOAD_NOTE:
        case ID_MENU_UPLOAD_ASSIGNMENT: state.greyed = in.examTask; break;
        case ID_MENU_CAMERA_VIEWER: state.checked = in.cameraViewerShown; break;
        case ID_MENU_HWP_CONTROL_OFF: state.checked = in.hwpUse == 0; break;
        default: break;
        }
        states.push_back(state);
    }
    return states;
}

void CInkvaleDlg::ShowViewTabs(int viewMode)
{
    const int view = viewMode & kViewMask;
    for (auto [id, shownView] : {std::pair{ID_TITLE_TAB_BOARD, kViewBoard}, std::pair{ID_TITLE_TAB_WRITING, kViewWriting},
                                 std::pair{ID_TITLE_TAB_WEB, kViewWeb}}) {
        if (CGdipButtonStyle* tab = GetTitleButton(id))
            tab->setEnabled(view != shownView);
    }
}

void CInkvaleDlg::OnViewTab(UINT id)
{
    const int view = id == ID_TITLE_TAB_WRITING ? kViewWriting : id == ID_TITLE_TAB_WEB ? kViewWeb : kViewBoard;
    m_context.viewMode = view;
    ShowViewTabs(view);
    platform::SendMessage(GetSafeHwnd(), WM_COMMAND, ID_APPLY_VIEW_MODE, 0);
}

void CInkvaleDlg::ApplyViewMode()
{
    const int mode = m_context.viewMode;
    SwitchBoardView(mode);
    if (CGdipButtonStyle* tab = GetTitleButton(ID_TITLE_TAB_BOARD))
        tab->setEnabled(mode != kViewBoard);
    if (CGdipButtonStyle* tab = GetTitleButton(ID_TITLE_TAB_WEB))
        tab->setEnabled(mode != kViewWeb);
}

// The board library's view for the mode; the writing view lies beside the board, so
// the board view hides while it shows.
void CInkvaleDlg::SwitchBoardView(int viewMode)
{
    const int view = viewMode & kViewMask;
    const bool presenting = InPresentation(viewMode);
    eViewActive boardView = view == kViewWeb ? VIEW_WEB : view == kViewWriting ? VIEW_WRITING : VIEW_BOARD;
    if (presenting) {
        SLATEHALL_ShowGGBBoard(FALSE);
        boardView = VIEW_BOARD;
    } else if (boardView != VIEW_BOARD) {
        SLATEHALL_ShowGGBBoard(FALSE);
    }
    CZephaContentWnd* board = BoardView();
    CWritingContentWnd* writing = WritingView();
    if (!presenting && boardView == VIEW_WRITING) {
        if (writing) {
            writing->BoardHost()->InitEssayBoard();
            writing->SidePanel()->CreateWritingPane();
            writing->SidePanel()->LayoutPanes();
            writing->LayoutWritingView();
            writing->show();
        }
        QUILLPAD_ShowControls();
        if (board)
            board->hide();
    } else {
        if (board)
            board->show();
        QUILLPAD_HideControls();
        if (writing)
            writing->hide();
        if (SLATEHALL_GetActiveView() != boardView)
            SLATEHALL_ChangeView(boardView);
    }
    if (m_context.boardBackDlg)
        m_context.boardBackDlg->RepositionIconDlg();
    if (presenting)
        EnterPresentation();
    else
        LeavePresentation();
}

void CInkvaleDlg::EnterPresentation()
{
    CZephaContentWnd* board = BoardView();
    CMainContentWnd* host = board ? board->MainContent() : nullptr;
    if (host && host->IsPresenting())
        return;
    hide();
    if (host)
        host->StartPresentation();
}

void CInkvaleDlg::LeavePresentation()
{
    CZephaContentWnd* board = BoardView();
    CMainContentWnd* host = board ? board->MainContent() : nullptr;
    if (!host || !host->IsPresenting())
        return;
    activateWindow();
    host->EndPresentation(board);
    board->LayoutBoardView();
    show();
}

LRESULT CInkvaleDlg::OnContentRelayout()
{
    int before = kZoomUnknown;
    SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &before);
    if (CZephaContentWnd* board = BoardView()) {
        board->ToggleContentPanel();
        board->LayoutBoardView();
    }
    int after = kZoomUnknown;
    SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &after);
    if (after != before)
        SLATEHALL_DocControlCommand(DOCTOOL_ZOOM, &before);
    return 1;
}

void CInkvaleDlg::ToggleDesktopSharing()
{
    if (Paneshow_IsStarted()) {
        Paneshow_Stop();
        return;
    }
    if (Paneshow_Start(GetSafeHwnd())) {
        showMinimized();
        return;
    }
    Paneshow_Stop();
    const std::wstring text = TextOr(kSharingFailedText, kSharingFailedDefault);
    ShowInfoMessageBox(text.c_str(), m_context.Config().m_szCaption.c_str(), this);
}

BOOL CInkvaleDlg::OnMenuCommand(UINT id)
{
    if (id < ID_MENU_FIRST || id > ID_MENU_LAST)
        return FALSE;
    if (const std::optional<BoardCommand> command = BoardCommandFor(id)) {
        int kind = command->folderKind.value_or(0);
        SLATEHALL_DocControlCommand(command->code, command->folderKind ? &kind : nullptr);
        return TRUE;
    }
    CClientConfig& config = m_context.Config();
    switch (id) {
    case ID_MENU_CONTENT_LIST_RIGHT:
        config.m_wContentListPos = config.m_wContentListPos == 0 ? 1 : 0;
        SaveConfig(config);
        if (CZephaContentWnd* board = BoardView())
            board->LayoutBoardView();
        if (CWritingContentWnd* writing = WritingView())
            writing->LayoutWritingView();
        if (m_context.contentPanel)
            m_context.contentPanel->SetPanelSide();
        update();
        break;
    case ID_MENU_OPEN_RECORD_FOLDER:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(config.m_szRecordPath.str())));
        break;
    case ID_MENU_HWP_CONTROL_OFF:
        config.m_nHwpUse = config.m_nHwpUse == 0 ? 1 : 0;
        SaveConfig(config);
        break;
    case ID_MENU_EXIT:
        platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        break;
    case ID_START_PRESENTATION:
        m_context.viewMode |= kViewPresentation;
        ApplyViewMode();
        break;
    case ID_END_PRESENTATION:
        m_context.viewMode &= ~kViewPresentation;
        ApplyViewMode();
        break;
    case ID_REAPPLY_VIEW:
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, ID_APPLY_VIEW_MODE, 0);
        break;
    case ID_FOCUS_BOARD:
        if (CZephaContentWnd* board = BoardView())
            board->setFocus();
        break;
    case ID_APPLY_VIEW_MODE:
        ApplyViewMode();
        break;
    case ID_DESKTOP_SHARING:
        ToggleDesktopSharing();
        break;
    default:
        break;
    }
    return TRUE;
}

void CInkvaleDlg::ShowMainMenu()
{
    MenuStateInput in;
    const CClientConfig& config = m_context.Config();
    in.recordingActive = m_context.RecordingActive();
    in.examTask = IsExamTask(config);
    in.contentListPos = config.m_wContentListPos;
    in.hwpUse = config.m_nHwpUse;
    QMenu menu(this);
    const std::vector<MenuItemState> states = MainMenuStates(in);
    for (std::size_t i = 0; i < states.size(); ++i) {
        const MenuItemState& state = states[i];
        if (state.id == 0) {
            menu.addSeparator();
            continue;
        }
        const MenuEntryText& entry = kMainMenuTexts[i];
        QAction* action = menu.addAction(QString::fromStdWString(TextOr(entry.textId, entry.defaultText)));
        action->setData(state.id);
        action->setEnabled(!state.greyed);
        action->setCheckable(state.checked);
        action->setChecked(state.checked);
    }
    CGdipButtonStyle* button = GetTitleButton(ID_TITLE_MENU);
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height() - 1)) : QCursor::pos();
    if (QAction* chosen = menu.exec(at))
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, chosen->data().toUInt(), 0);
}
