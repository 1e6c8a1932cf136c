#pragma once
// The main dialog of Inkvale: a frameless, skinned, resizable window owned by the
// hidden owner window (InkvaleWnd.h). It draws its own title bar (CZephaMainControl),
// drags by its top band, and after it exists configures the server gate, logs the
// user in and starts the run. Closing asks first; the program then ends through the
// owner window, and OnDestroy shuts the libraries down.
//
// The dialog's work is split into named steps, each in the order the run needs it:
// window layout and children before the dialog initialises (PreInitDialog), then the
// title, the server gate, the login and the start after it (OnInitDialog). The login
// lives in InkvaleDlgLogin.cpp.
#include <memory>
#include <optional>
#include <string>

#include "inkvale/record/KeptHandIns.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/ZephaContentControl.h"
#include "inkvale/shell/ZephaMainControl.h"
#include "uikit/BaseDlg.h"

struct CClientConfig;
class CDocShareToolBarWnd;
class CWebShareToolBarWnd;
class ShellContext;

// The main dialog's template and its layout row (size, minimum size and skin).
constexpr UINT IDD_INKVALE_DIALOG = 102;
constexpr int kMainDialogRow = 4099;

// One-shot timer that starts the task of the switches (exam or question) 200 ms after
// the run has started.
constexpr UINT_PTR kStartTaskTimer = 4;
constexpr UINT kStartTaskDelayMs = 200;

// The band at the top of the window that drags it: a press whose y is at most this.
constexpr int kDragBandBottom = 32;

// A left press at client y drags the window: inside the band, and only while no
// recording runs or is paused (a recording keeps the window where it records).
constexpr bool IsDragBandPress(int y, bool recordingActive) { return !recordingActive && y <= kDragBandBottom; }

// The window title: the "/CAP:" caption, with the task's name "%s(%s)" for the exam
// task (text 1580), a question task (1581) or a site lecture task (1582).
std::wstring MainDialogTitle(const CClientConfig& config);

class CInkvaleDlg : public CBaseDlg, public CZephaMainControl, public CZephaContentControl {
public:
    explicit CInkvaleDlg(ShellContext& context);
    ~CInkvaleDlg() override;

    ShellContext& Context() { return m_context; }
    // The toolbars above the board: the document toolbar in the board view, the web
    // toolbar in the web view (null before the dialog is laid out and after it goes).
    CDocShareToolBarWnd* DocToolBar() const { return m_docToolBar.get(); }
    CWebShareToolBarWnd* WebToolBar() const { return m_webToolBar.get(); }

    // The title-bar buttons: 4296 minimises, 4297 maximises or restores, 4298 asks to close.
    void OnTitleButton(UINT id);
    // The close question: on OK the pages are saved, the recording stops and the
    // program ends; on Cancel nothing changes. With answers on an exam's sheet that are
    // not submitted, the question says so and whether they stay kept on this computer.
    void OnClose();
    // The exam's part of the close (InkvaleDlgExam.cpp): the close question's text,
    // the sheet's answers kept first (Markscan_KeepAnswers); and on a signal the sheet
    // kept, with a log line that says whether it was.
    std::wstring CloseQuestion();
    void KeepAnswerSheetOnSignal();

    // Recording and its uploads (InkvaleDlgRecord.cpp): the title bar's record, pause
    // and stop buttons and Ctrl+F1 to F3, and the menu's uploads.
    void StartRecording();
    void PauseRecording();
    void StopRecording();
    // Closing when asked to end (SIGTERM, SIGINT, SIGHUP), maybe with nobody there to
    // answer: every open box ends unanswered and none asks again, the notes are saved,
    // a recording is finished and filed, and a recording that runs or waits for its
    // hand-in is kept for its hand-in at the next start; the main window closes once the
    // boxes' loops have returned.
    void CloseOnSignal();
    void UpdateRecordButtons();
    // After a recording the task's own upload; from the menu, Sendwell.
    void LaunchNoteUploader(BOOL afterRecording);
    void UploadAssignmentVideo();
    // Menu commands 32772 (recording options), 32774 (Sendwell), 32775 (assignment
    // upload) and 32776 (camera preview); FALSE for other ids.
    BOOL OnRecordMenuCommand(UINT id);
    void ToggleCameraViewer();
    // The view tabs for a view mode: the current view's tab disabled, the others enabled.
    void ShowViewTabs(int viewMode);
    // Shows the view of the context's view mode (command 32805), with presentation mode
    // by its bit.
    void ApplyViewMode();
    // The menu commands 32768 to 32822 (InkvaleDlgCommands.cpp); TRUE when the id is one.
    BOOL OnMenuCommand(UINT id);
    // UM_CONTENT_RELAYOUT: folds or opens the contents panel, keeping the board's zoom.
    LRESULT OnContentRelayout();
    // The main menu below the menu button.
    void ShowMainMenu();

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Before the dialog initialises.
    void LayOutWindow();
    void CreateChildWindows();
    void CreateToolBars();
    void RegisterBoardCallbacks();
    // While it initialises.
    void ConfigureServerGate();
    BOOL RunLoginSequence();
    void ApplyUserToBoards();
    void StartAfterLogin();
    void EnableViewTabs();
    void CoverPrimaryScreen();
    // At run time.
    void UpdateWindowRegion();
    void SyncMaximisedState();
    void OnTimer(UINT_PTR timerId);
    // The exam and question roads (InkvaleDlgExam.cpp).
    void OnStartTaskTimer();
    BOOL OnSubmitEstimate();
    // When it goes.
    void RemoveKeyboardHook();
    void InstallKeyboardHook();
    void ShutDownBoards();
    // Views.
    void OnViewTab(UINT id);
    void SwitchBoardView(int viewMode);
    void UpdateViewControls(int viewMode);
    void EnterPresentation();
    void LeavePresentation();
    void ToggleDesktopSharing();
    void LockWindowForRecording(bool locked);
    // Stops an active recording and unlocks the window; true when its file was finished
    // and filed.
    bool FinishRecording();
    // What follows a stop that ran beside the window: the window unlocked, the person
    // told of a failure or of what the recording lacks, the hand-in, a close that waited.
    void AfterRecordingStopped(bool filed);
    // Offers each recording kept for this user and task once (InkvaleDlgRecord.cpp).
    void OfferKeptHandIns();
    void EndHandInWait();
    // Keeps the running recording's stretches without sound found so far in its
    // hand-in entry when they changed (InkvaleDlgRecord.cpp).
    void KeepLostSoundSoFar();
    // Marks a kept entry as stopped, with the stretches its stop found.
    void KeepStoppedHandIn(KeptHandIn& handIn);

    ShellContext& m_context;
    std::unique_ptr<CDocShareToolBarWnd> m_docToolBar;
    std::unique_ptr<CWebShareToolBarWnd> m_webToolBar;
    bool m_maximised = false;
    // The unit title asked before a site lecture recording.
    std::wstring m_strRecordTitle;
    // The finished recording whose hand-in is being asked about after its stop or at a
    // start: until the uploader has its copy (or the task's own upload has returned), a
    // signal keeps it for the next start.
    std::optional<KeptHandIn> m_handInWaiting;
    // The running recording's hand-in, listed from its start until its stop takes it over.
    std::optional<KeptHandIn> m_recordingHandIn;
    // Asked to end by a signal: what waits for its hand-in stays listed.
    bool m_endingOnSignal = false;
    // Asked to close while a recording was being stopped: the window closes once its
    // file is finished.
    bool m_closeAfterStop = false;
};
