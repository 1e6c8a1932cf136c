#include "inkvale/shell/InkvaleDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <utility>

#include "inkvale/record/KeptHandIns.h"
#include "inkvale/record/Tapewright.h"
#include "inkvale/record/VolumeCtrlDlg.h"
#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/ExamStart.h"
#include "inkvale/shell/HotkeyMonitor.h"
#include "inkvale/shell/ModuleSetup.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/WebShareToolBarWnd.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "inkvale/ui/WaitDlg.h"
#include "kits/paneshow/Paneshow.h"
#include "markscan/Markscan.h"
#include "media/lensreel/Lensreel.h"
#include "net/portreeve/Portreeve.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"
#include "uikit/CustMessageBox.h"
#include "uikit/FileRoutines.h"
#include "uikit/ForceForegroundWindow.h"
#include "uikit/Language.h"
#include "uikit/WindowShape.h"

namespace {

// The caption band that drags the window and shows its title.
constexpr int kCaptionSide = 250;
constexpr int kCaptionTop = 5;
constexpr int kCaptionBottom = 32;
constexpr int kRegionCorner = 6;

// The site server's database name: it wins over the product id.
constexpr const wchar_t* kSiteDatabase = L"VELQUOR";

// Language texts.
constexpr UINT kExamTaskText = 1580;
constexpr UINT kQuestionTaskText = 1581;
constexpr UINT kSiteLectureTaskText = 1582;
constexpr UINT kStartingText = 1579;
constexpr UINT kMaximizeTip = 291;
constexpr UINT kRestoreTip = 292;


constexpr UINT kFirstTitleCommand = ID_TITLE_MENU;
constexpr UINT kLastTitleCommand = ID_TITLE_SUPPORT_CORPUS;

void LogDestroyStep(int step) { platform::LogWriteln(FALSE, L"CInkvaleDlg::OnDestroy => %d", step); }

// The board's undo report: kept for the document toolbar, which follows it.
void OnDocUndoStatus(int canUndo, int canRedo, int hasDrawing)
{
    ShellContext* context = ShellContext::Current();
    if (!context)
        return;
    context->undo = BoardUndoState{canUndo, canRedo, hasDrawing};
    if (context->docToolBar)
        context->docToolBar->UpdateUndoRedoButtons();
    CExamStart::BoardDrawingChanged(*context);
}

// The web view's history and address, each time the board shows it.
void OnWebControlStatus(int canGoBack, int canGoForward, const wchar_t* address)
{
    ShellContext* context = ShellContext::Current();
    if (context && context->mainDlg && context->webToolBar)
        context->webToolBar->UpdateWebStatus(canGoBack, canGoForward, address);
}

void OnDocOpenFileStatus(int, const wchar_t* fileName, int)
{
    platform::LogWriteln(FALSE, L"CInkvaleDlg::OnDocOpenFileStatus => pszFileName : %s", fileName ? fileName : L"");
}

}  // namespace

std::wstring MainDialogTitle(const CClientConfig& config)
{
    UINT task = 0;
    if (IsExamTask(config))
        task = kExamTaskText;
    else if (IsQuestionTask(config) || IsSiteQuestionTask(config))
        task = kQuestionTaskText;
    else if (IsSiteLectureTask(config))
        task = kSiteLectureTaskText;
    if (task == 0)
        return config.m_szCaption.str();
    return platform::FormatW(L"%s(%s)", config.m_szCaption.c_str(), LangText(task).c_str());
}

CInkvaleDlg::CInkvaleDlg(ShellContext& context)
    : CBaseDlg(IDD_INKVALE_DIALOG, nullptr), CZephaMainControl(context), CZephaContentControl(context), m_context(context)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_context.mainDlg = this;
}

CInkvaleDlg::~CInkvaleDlg()
{
    if (m_context.mainDlg == this)
        m_context.mainDlg = nullptr;
}

void CInkvaleDlg::PreInitDialog()
{
    LayOutWindow();
    CreateChildWindows();
    SLATEHALL_SetLanguageID(UILanguageId());
    CreateToolBars();
    RegisterBoardCallbacks();
    ApplyViewMode();
    CBaseDlg::PreInitDialog();
}

void CInkvaleDlg::LayOutWindow()
{
    const SkinLayoutItem& row = GetSkinLayout(kMainDialogRow);
    SetNineGridRects(kInkMainBackgroundCells);
    m_rcCaption = RECT{kCaptionSide, kCaptionTop, row.cx - kCaptionSide, kCaptionBottom};
    resize(row.cx, row.cy);
    SetBackgroundBitmap(row.bitmap, row.colour);
    SetBackgroundMode(kModeNineGrid);
    EnableResize(TRUE);
    m_minWidth = row.cx;
    m_minHeight = row.cy;
    SetTitleFont(GetSkinFont(kInkFontTitle).font);
    SetTitleTextColor(row.captionColour, row.captionColour2);
}

void CInkvaleDlg::CreateChildWindows()
{
    CreateTitleBarControls(this);
    CreateClockTexts(this);
    CreateContentWindows(this);
}

void CInkvaleDlg::CreateToolBars()
{
    m_docToolBar = std::make_unique<CDocShareToolBarWnd>(m_context, this);
    m_webToolBar = std::make_unique<CWebShareToolBarWnd>(m_context, this);
}

void CInkvaleDlg::RegisterBoardCallbacks()
{
    SLATEHALL_CallbackWebControlStatus(reinterpret_cast<void*>(&OnWebControlStatus));
    SLATEHALL_CallbackDocUndoStatus(reinterpret_cast<void*>(&OnDocUndoStatus));
    SLATEHALL_CallbackDocOpenFile(reinterpret_cast<void*>(&OnDocOpenFileStatus));
}

BOOL CInkvaleDlg::OnInitDialog()
{
    CBaseDlg::OnInitDialog();
    // Copies and pictures a killed run left on their way: this run takes none of them up.
    RemovePersonalTempFolder();
    setWindowIcon(GetSkinIcon());
    setWindowTitle(QString::fromStdWString(MainDialogTitle(m_context.Config())));
    ConfigureServerGate();
    if (!RunLoginSequence()) {
        m_context.PostCloseToMainWindow();
        return TRUE;
    }
    StartAfterLogin();
    return TRUE;
}

void CInkvaleDlg::ConfigureServerGate()
{
    const CClientConfig& config = m_context.Config();
    Portreeve_SetServerInfo(config.m_szServerAddr.c_str(), config.m_nServerPort, config.m_szProductId.c_str());
    Portreeve_SetSiteServerInfo(config.m_szServerAddr.c_str(), SiteServerPort(), kSiteDatabase);
}

void CInkvaleDlg::StartAfterLogin()
{
    CWaitDlg wait(static_cast<int>(kStartingText), this);
    PumpMessages();
    InitModules(m_context, GetSafeHwnd());
    Paneshow_Init(GetSafeHwnd());
    UpdateWindowRegion();
    EnableViewTabs();
    StartServerClock(GetSafeHwnd());
    InstallKeyboardHook();
    ForceForegroundWindow(this);
    CoverPrimaryScreen();
    wait.Close();
    platform::SetTimer(GetSafeHwnd(), kStartTaskTimer, kStartTaskDelayMs);
}

// The board view is where the run starts: its tab is the current one.
void CInkvaleDlg::EnableViewTabs()
{
    for (auto [id, enabled] : {std::pair{ID_TITLE_TAB_BOARD, false}, std::pair{ID_TITLE_TAB_WRITING, true},
                               std::pair{ID_TITLE_TAB_WEB, true}}) {
        if (CGdipButtonStyle* tab = GetTitleButton(id))
            tab->setEnabled(enabled);
    }
}

void CInkvaleDlg::CoverPrimaryScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    show();
}

void CInkvaleDlg::UpdateWindowRegion()
{
    SetRoundedWindowShape(*this, width(), height(), kRegionCorner);
    m_rcCaption = RECT{kCaptionSide, kCaptionTop, width() - kCaptionSide, kCaptionBottom};
    PlaceTitleBarControls(this);
    PlaceClockTexts(this);
    ResizeContentWindows(this);
    if (m_docToolBar)
        m_docToolBar->PlaceInParent();
    if (m_webToolBar)
        m_webToolBar->PlaceInParent();
}

// Follows the maximised state: the maximise button shows what a press will do.
void CInkvaleDlg::SyncMaximisedState()
{
    const bool maximised = isMaximized();
    if (maximised == m_maximised)
        return;
    m_maximised = maximised;
    if (CGdipButtonStyle* button = GetTitleButton(ID_TITLE_MAXIMIZE); button && button->IsWindowCreated()) {
        const SkinImage& image = GetSkinImage(maximised ? kInkSkinClientRestore : kInkSkinClientMax);
        button->SetImage(image.bitmap, image.frames);
        button->UpdateToolTipText(LangQString(maximised ? kRestoreTip : kMaximizeTip));
        button->update();
    }
    update();
    SLATEHALL_ChangedPosition();
}

void CInkvaleDlg::OnTitleButton(UINT id)
{
    switch (id) {
    case ID_TITLE_MENU:
        ShowMainMenu();
        break;
    case ID_TITLE_TAB_BOARD:
    case ID_TITLE_TAB_WRITING:
    case ID_TITLE_TAB_WEB:
        OnViewTab(id);
        break;
    case ID_TITLE_MINIMIZE:
        showMinimized();
        break;
    case ID_TITLE_MAXIMIZE:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    case ID_TITLE_CLOSE:
        platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        break;
    case ID_TITLE_MIC_VOLUME:
    case ID_TITLE_SPEAKER_VOLUME:
        CVolumeCtrlDlg::OnVolumeButton(id == ID_TITLE_MIC_VOLUME ? 1 : 2, GetTitleButton(static_cast<int>(id)), m_context,
                                       this);
        break;
    case ID_TITLE_RECORD:
        StartRecording();
        break;
    case ID_TITLE_PAUSE:
        PauseRecording();
        break;
    case ID_TITLE_STOP:
        StopRecording();
        break;
    default:
        break;
    }
}

BOOL CInkvaleDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= kFirstTitleCommand && id <= kLastTitleCommand) {
        OnTitleButton(id);
        return TRUE;
    }
    if (OnRecordMenuCommand(id))
        return TRUE;
    if (OnMenuCommand(id))
        return TRUE;
    return CBaseDlg::OnCommand(wParam, lParam);
}

void CInkvaleDlg::OnTimer(UINT_PTR timerId)
{
    // A recording that failed part-way is stopped at once, and the stop tells the user.
    if (timerId == kRecordTimeTimer && m_context.Recorder().Failed()) {
        StopRecording();
        return;
    }
    if (timerId == kRecordTimeTimer)
        KeepLostSoundSoFar();
    if (timerId == kRecordTimeTimer || timerId == kServerClockTimer)
        OnTitleBarTimer(timerId);
    else if (timerId == kStartTaskTimer)
        OnStartTaskTimer();
}

void CInkvaleDlg::OnClose()
{
    SLATEHALL_ShowGGBBoard(FALSE);
    const std::wstring text = CloseQuestion();
    const std::wstring caption = m_context.Config().m_szCaption.str();
    CCustMessageBox box(this, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION);
    if (box.DoModal() != IDOK)
        return;
    // The stop button's own path first, so that a recording in a question or site task
    // is filed and handed in, then the window closes.
    SLATEHALL_DocControlCommand(DOCTOOL_SAVE_NOTE_PAGES, nullptr);
    StopRecording();
    // The file is finished beside the window; the window closes once it is.
    if (m_context.Recorder().Stopping()) {
        m_closeAfterStop = true;
        return;
    }
    m_context.PostCloseToMainWindow();
}

// A logout or a service stop waits for no one: a question here would hold the end of
// the session until it timed out. So every box ends unanswered at once, and none asks
// again; the recording's hand-in waits for the next start. What waits for its hand-in
// is listed before anything slow (the notes, the recording's end): the same signal
// again ends the program at once, and the list must hold it by then.
void CInkvaleDlg::CloseOnSignal()
{
    m_endingOnSignal = true;
    platform::EndModalsUnanswered();
    KeepAnswerSheetOnSignal();
    for (const std::optional<KeptHandIn>* handIn : {&m_handInWaiting, &m_recordingHandIn}) {
        if (*handIn && !KeepHandIn(**handIn))
            platform::LogWriteln(FALSE, L"CInkvaleDlg::CloseOnSignal => not kept for hand-in : %s",
                                 (*handIn)->file.c_str());
    }
    SLATEHALL_DocControlCommand(DOCTOOL_SAVE_NOTE_PAGES, nullptr);
    // A stop already finishing the file beside the window: the window closes after it.
    if (m_context.Recorder().Stopping()) {
        m_closeAfterStop = true;
        return;
    }
    if (m_context.Recorder().IsRecording()) {
        std::optional<KeptHandIn> listed = std::exchange(m_recordingHandIn, std::nullopt);
        // A recording that failed is handed in nowhere, as after its stop.
        if (!FinishRecording()) {
            platform::LogWriteln(FALSE, L"CInkvaleDlg::CloseOnSignal => the recording was not finished");
            if (listed)
                ForgetHandIn(listed->file);
        } else if (listed) {
            KeepStoppedHandIn(*listed);
        }
    }
    m_context.PostCloseToMainWindow();
}

LRESULT CInkvaleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        SyncMaximisedState();
        UpdateWindowRegion();
        update();
        break;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case UM_CONTENT_RELAYOUT:
        return OnContentRelayout();
    case UM_OMR_SUBMIT:
        return OnSubmitEstimate();
    case UM_OMR_TIME_OVER:
        // What is drawn on the exam paper is an answer up to the time's end: the page's
        // ink is kept now (a stroke whose keep is still to come included; the sheet takes
        // none after this), then nothing more is drawn.
        CExamStart(m_context, m_context.BoardPages()).KeepPaperInk();
        m_context.keepPaperInk = false;
        SLATEHALL_SetAuthorityMode(AUTHORITY_NONE);
        return 0;
    case UM_SCREENSHARE_END:
        // Desktop sharing has ended on its side: stop ours and bring the window back.
        if (wParam == 0) {
            if (Paneshow_IsStarted())
                Paneshow_Stop();
            showNormal();
        }
        return 1;
    case UM_SCREENSHARE_CAMERA:
        // The sharing window's camera button is the menu's camera viewer entry.
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, ID_MENU_CAMERA_VIEWER, 0);
        return 1;
    default:
        break;
    }
    const LRESULT result = CBaseDlg::WindowProc(message, wParam, lParam);
    // A press that starts no edge resize drags the window by its top band.
    if (message == WM_LBUTTONDOWN && GetDragHitCode() == -1 &&
        IsDragBandPress(GET_Y_LPARAM(lParam), m_context.RecordingActive()))
        platform::PostMessage(GetSafeHwnd(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
    return result;
}

// The window system's close request asks the same question as the close button.
void CInkvaleDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    platform::PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CInkvaleDlg::moveEvent(QMoveEvent* event)
{
    CBaseDlg::moveEvent(event);
    QUILLPAD_MoveControls();
    SLATEHALL_ChangedPosition();
}

void CInkvaleDlg::changeEvent(QEvent* event)
{
    CBaseDlg::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        SyncMaximisedState();
}

void CInkvaleDlg::OnDestroy()
{
    CBaseDlg::OnDestroy();
    LogDestroyStep(1);
    RemoveKeyboardHook();
    LogDestroyStep(2);
    Paneshow_Stop();
    Paneshow_Release();
    ShutDownBoards();
    LogDestroyStep(3);
    Lensreel_Release();
    LogDestroyStep(4);
    RemovePersonalTempFolder();
    LogDestroyStep(5);
}

void CInkvaleDlg::RemoveKeyboardHook()
{
    m_context.hotkeys.reset();
    m_context.keyboardHook = KeyboardHookState{};
}

void CInkvaleDlg::ShutDownBoards()
{
    SLATEHALL_Finalize();
    QUILLPAD_Finalize();
    m_webToolBar.reset();
    m_docToolBar.reset();
    DestroyTitleBarControls();
    DestroyContentWindows();
}
