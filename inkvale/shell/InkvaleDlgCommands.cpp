// The main dialog's views and commands: the view tabs and the view mode, presentation
// mode, the main menu and the menu commands 32768 to 32822, and the re-layout of the
// content windows.
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <array>

#include "inkvale/record/DlgVideoViewer.h"
#include "inkvale/shell/BoardBackPanel.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/HotkeyMonitor.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/PresentDlg.h"
#include "inkvale/shell/SetHWPCtrl.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMenus.h"
#include "inkvale/shell/WebShareToolBarWnd.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "inkvale/ui/MessageBoxes.h"
#include "gearnook/Gearnook.h"
#include "kits/paneshow/Paneshow.h"
#include "media/eyeglen/Eyeglen.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"

namespace {

// Desktop sharing has no service to reach on this system: the person is told so, not
// sent to an administrator who could not change it.
constexpr UINT kSharingUnavailableText = 610;
constexpr const wchar_t* kSharingUnavailableDefault = L"이 시스템에서는 PC 화면 공유를 사용할 수 없습니다.";
constexpr int kZoomUnknown = 996;

std::wstring TextOr(UINT id, const wchar_t* fallback)
{
    std::wstring text = LangText(id);
    if (text.empty() && fallback)
        text = fallback;
    return text;
}

// The device wizard with the current settings; the microphone, its volume, the speaker
// and the camera come back into the settings. The speaker volume and the camera size
// the wizard also returns are not kept: the program sets them elsewhere.
void RunDeviceSettings(CClientConfig& config)
{
    VarskDev_CheckModal(config.m_nCamIndex, Eyeglen_GetDeciveName(config.m_nCamIndex), config.m_nCamWidth,
                        config.m_nCamHeight, config.m_nMicrophone, config.m_nSpeaker, config.m_nMicVolume,
                        config.m_nSpeakerVolume, 0, config.m_nVideoFlip);
    long camIdx = config.m_nCamIndex;
    wchar_t camName[256] = {};
    long width = config.m_nCamWidth;
    long height = config.m_nCamHeight;
    long fps = 0;
    long micId = config.m_nMicrophone;
    long spkId = config.m_nSpeaker;
    long micVol = config.m_nMicVolume;
    long spkVol = config.m_nSpeakerVolume;
    int checkOption = 0;
    VarskDev_GetSetting(camIdx, camName, width, height, fps, micId, spkId, micVol, spkVol, checkOption,
                        config.m_nVideoFlip);
    config.m_nMicrophone = static_cast<int>(micId);
    config.m_nMicVolume = static_cast<int>(micVol);
    config.m_nSpeaker = static_cast<int>(spkId);
    config.m_nCamIndex = static_cast<int>(camIdx);
    SaveConfig(config);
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

// The document toolbar belongs to the board view and the web toolbar to the web view.
void CInkvaleDlg::ApplyViewMode()
{
    const int mode = m_context.viewMode;
    if (m_docToolBar)
        m_docToolBar->setVisible((mode & kViewMask) == kViewBoard);
    if (m_webToolBar)
        m_webToolBar->setVisible((mode & kViewMask) == kViewWeb);
    SwitchBoardView(mode);
    UpdateViewControls(mode);
}

// In presentation mode (the mode's presentation bit) neither toolbar is enabled: the
// presentation toolbar is, once the view is applied.
void CInkvaleDlg::UpdateViewControls(int viewMode)
{
    if (CGdipButtonStyle* tab = GetTitleButton(ID_TITLE_TAB_BOARD))
        tab->setEnabled(viewMode != kViewBoard);
    if (CGdipButtonStyle* tab = GetTitleButton(ID_TITLE_TAB_WEB))
        tab->setEnabled(viewMode != kViewWeb);
    if (m_docToolBar) {
        m_docToolBar->setEnabled(viewMode == kViewBoard);
        m_docToolBar->EnableTools(m_context.RecordingActive());
    }
    if (m_webToolBar) {
        m_webToolBar->setEnabled(viewMode == kViewWeb);
        m_webToolBar->EnableTools();
    }
    CZephaContentWnd* board = BoardView();
    if (board && board->MainContent() && m_context.presentDlg)
        m_context.presentDlg->EnableControls();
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
    if (m_docToolBar)
        m_docToolBar->SyncToolState();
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
    const std::wstring text = TextOr(kSharingUnavailableText, kSharingUnavailableDefault);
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
        // Without a file manager the desktop opens nothing: the person is told where the
        // recordings are instead.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(config.m_szRecordPath.str())))) {
            const std::wstring text = L"The recording folder could not be opened (no file manager is set up on "
                                      L"this system). The recordings are in:\n" +
                                      config.m_szRecordPath.str();
            ShowInfoMessageBox(text.c_str(), config.m_szCaption.c_str(), this);
        }
        break;
    case ID_MENU_HWP_CONTROL_OFF:
        config.m_nHwpUse = config.m_nHwpUse == 0 ? 1 : 0;
        SaveConfig(config);
        break;
    case ID_MENU_DEVICE_SETTINGS:
        RunDeviceSettings(config);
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
            board->FocusBoard();
        break;
    case ID_APPLY_VIEW_MODE:
        ApplyViewMode();
        break;
    case ID_DESKTOP_SHARING:
        ToggleDesktopSharing();
        break;
    case ID_WRITING_HWP_OPTIONS:
        RunHwpOptions(m_context, this);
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
    in.cameraViewerShown = m_context.videoViewer && m_context.videoViewer->IsShowing();
    in.examTask = IsExamTask(config);
    in.contentListPos = config.m_wContentListPos;
    in.hwpUse = config.m_nHwpUse;
    QMenu menu(this);
    FillMainMenu(menu, in);
    CGdipButtonStyle* button = GetTitleButton(ID_TITLE_MENU);
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height() - 1)) : QCursor::pos();
    if (QAction* chosen = platform::RunMenu(menu, at))
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, chosen->data().toUInt(), 0);
}

// Ctrl+F1, F2 and F3 press the recording buttons: start, pause and stop. The watch
// reaches the dialog by its handle, which goes stale with the dialog.
void CInkvaleDlg::InstallKeyboardHook()
{
    m_context.keyboardHook = KeyboardHookState{};
    const HWND dialog = GetSafeHwnd();
    m_context.hotkeys = std::make_unique<HotkeyMonitor>([dialog](HotkeyAction action) {
        UINT button = 0;
        switch (action) {
        case HotkeyAction::StartRecording: button = ID_TITLE_RECORD; break;
        case HotkeyAction::PauseRecording: button = ID_TITLE_PAUSE; break;
        case HotkeyAction::StopRecording: button = ID_TITLE_STOP; break;
        case HotkeyAction::None: return;
        }
        platform::SendMessage(dialog, WM_COMMAND, button, 0);
    });
    m_context.keyboardHook.installed = true;
}
