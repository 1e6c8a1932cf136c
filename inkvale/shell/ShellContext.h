#pragma once
// What the windows of the main program share for one run: the settings record, the
// main dialog, the view mode, the toolbars and popups that are open, the keyboard
// hook's state, the board's last undo state and the recorder. The application object
// holds the one context; the board's callbacks, which carry no context of their own,
// reach it through ShellContext::Current(). UI thread only.
#include <map>
#include <memory>
#include <vector>

#include "inkvale/shell/QVQuestionInfo.h"
#include "inkvale/shell/QVSiteQuestionInfo.h"
#include "inkvale/shell/QuestionCategoryMngr.h"
#include "inkvale/shell/RecorderControl.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

struct CClientConfig;
class CInkvaleDlg;
class CDlgVideoViewer;
class CVolumeCtrlDlg;
class CPresentDlg;
class CDocShareToolBarWnd;
class CWebShareToolBarWnd;
class CNoteBoardBackDlg;
class CMainContentWnd;
class CZephaContentWnd;
class CSideContentWnd;
class CWritingContentWnd;
class CSideWirtingContentWnd;
class HotkeyMonitor;
class IBoardHostPages;

// The view mode word: the view in the low four bits, presentation mode in bit 0x10.
constexpr int kViewBoard = 0;
constexpr int kViewWeb = 1;
constexpr int kViewWriting = 2;
constexpr int kViewMask = 0x0F;
constexpr int kViewPresentation = 0x10;

// The three values of the board's last undo report.
struct BoardUndoState {
    int canUndo = 0;
    int canRedo = 0;
    int hasDrawing = 0;  // the page holds an object the move tool can take
};

// The recording hotkeys' keyboard hook.
struct KeyboardHookState {
    bool installed = false;
    DWORD ctrlDownTime = 0;  // when Ctrl went down, 0 when it is up
    bool armed = false;
};

class ShellContext {
public:
    // Becomes the current context until it is destroyed. The recorder is the lecture
    // recorder (inkvale/record/Tapewright.h) unless a test sets another.
    explicit ShellContext(CClientConfig& config);
    ~ShellContext();
    ShellContext(const ShellContext&) = delete;
    ShellContext& operator=(const ShellContext&) = delete;

    // The context of the running program; null when none exists.
    static ShellContext* Current();

    CClientConfig& Config() { return m_config; }
    const CClientConfig& Config() const { return m_config; }

    IRecorderControl& Recorder() { return *m_recorder; }
    const IRecorderControl& Recorder() const { return *m_recorder; }
    void SetRecorder(std::unique_ptr<IRecorderControl> recorder);
    // A recording runs or is paused: what the window's drag band and the menus ask.
    bool RecordingActive() const { return m_recorder->IsRecording() || m_recorder->IsPaused(); }

    // What the board host offers the exam and question roads (BoardHostPages.h): the
    // board library's exports until the host sets its own.
    IBoardHostPages& BoardPages();
    void SetBoardPages(std::unique_ptr<IBoardHostPages> pages);

    // Ends the program the one way it ends: WM_CLOSE posted to the hidden owner
    // window, which destroys the main dialog and ends the message loop. Asked while a
    // box runs, the close is posted once the outermost box has returned.
    void PostCloseToMainWindow() const;
    // The end has been asked for (PostCloseToMainWindow): nothing new starts.
    bool CloseAsked() const { return m_closeAsked; }

    // The hidden owner window while it exists.
    HWND mainWindow;
    // The main dialog while it exists (set by the dialog itself).
    CInkvaleDlg* mainDlg = nullptr;
    int viewMode = kViewBoard;
    // Windows that other windows open and reach through the context; each is owned by
    // the window that creates it, and null while it does not exist.
    CDlgVideoViewer* videoViewer = nullptr;
    CVolumeCtrlDlg* volumeDlg = nullptr;
    CPresentDlg* presentDlg = nullptr;
    // The main dialog's toolbars above the board: the document toolbar in the board
    // view, the web toolbar in the web view.
    CDocShareToolBarWnd* docToolBar = nullptr;
    CWebShareToolBarWnd* webToolBar = nullptr;
    // The web view is shared with the room (the web toolbar's switch), 0 at start.
    int webSharing = 0;
    CNoteBoardBackDlg* boardBackDlg = nullptr;
    // The content windows, each set by its own creation and cleared by its destruction.
    CZephaContentWnd* boardView = nullptr;
    CMainContentWnd* boardHost = nullptr;
    CSideContentWnd* contentPanel = nullptr;
    CWritingContentWnd* writingView = nullptr;
    CSideWirtingContentWnd* writingPanel = nullptr;
    KeyboardHookState keyboardHook;
    // The recording hotkeys' key watch, from the end of the start-up to OnDestroy.
    std::unique_ptr<HotkeyMonitor> hotkeys;
    BoardUndoState undo;
    // The exam paper's ink is kept with the answer sheet (CExamStart::KeepPaperInk)
    // from the start of the student's unsubmitted task on; `paperInkDue` while a keep is
    // queued after the board's undo report; the ink put back that waits for its page.
    bool keepPaperInk = false;
    bool paperInkDue = false;
    std::map<int, std::vector<unsigned char>> paperInkWaiting;
    // The question of this run and the site's question categories (loaded once).
    CQVQuestionInfo question;
    CQVSiteQuestionInfo siteQuestion;
    CQuestionCategoryMngr categories;

private:
    CClientConfig& m_config;
    std::unique_ptr<IRecorderControl> m_recorder;
    mutable bool m_closeAsked = false;
    std::unique_ptr<IBoardHostPages> m_boardPages;
};
