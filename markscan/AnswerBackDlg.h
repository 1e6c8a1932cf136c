#pragma once
// The answer sheet: a child window inside a host window with a caption strip, a
// label with the estimate title (and the score once there is one), the scrolling
// list of question rows and the submit button. In the student view of task 1 it
// counts the time limit down on the submit button; the button (or the end of the
// time) asks for confirmation and tells the host with UM_OMR_SUBMIT, which saves the
// exam pages and submits.
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <string>

#include "markscan/AnswerBackScroolView.h"
#include "markscan/KeptSheets.h"
#include "markscan/Markscan.h"
#include "markscan/MarkscanState.h"
#include "uikit/CommonPopup.h"
#include "uikit/DFVCtrl.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

constexpr UINT IDD_ANSWER_BACK = 22000;
constexpr UINT IDC_SUBMIT = 4103;
constexpr UINT IDC_VIEW_HOST = 30002;
constexpr UINT IDR_ANSWER_VIEW = 137;
constexpr UINT_PTR kCountdownTimer = 0;

class CAnswerBackDlg : public CCommonPopup {
public:
    CAnswerBackDlg(CMarkscanState& state, QWidget* parent);
    ~CAnswerBackDlg() override;

    // Builds the rows, sets the control states and the title, puts the answers kept
    // from an earlier start of an unsubmitted task back on the sheet (and says so)
    // and, in the student view of an unsubmitted task 1, counts the time down from what
    // the attempt has left: the time it ran before (kept with the sheet) counts, and a
    // sheet whose time ran out comes back closed, offered for submission only. The
    // time-over flag is cleared for every other view.
    void CreateQuestions();
    // Asks whether to submit; unless the answer is No, posts UM_OMR_SUBMIT (wParam 0,
    // lParam the view) to the notify window. False when the answer was No.
    bool ConfirmSubmit();
    // Keeps the sheet's answers on this computer (markscan::KeepSheet) while the
    // student's task is not submitted: at every change of an answer, and when the
    // program ends, with the ink drawn on the paper. 1 when answers are kept, 0 when
    // there is nothing to keep (another view, a submitted task, no answer given or
    // drawn), -1 when they could not be written; the
    // first failure of a sheet is said in a box. `path` gets the kept file.
    int KeepAnswers(std::string* path = nullptr, bool sayFailure = true);
    // What the member drew on a page of the exam paper is an answer too: kept with the
    // sheet (KeepAnswers) as it is drawn, empty bytes when nothing is drawn on the page.
    // Nothing changes once the time is over. KeepAnswers' results.
    int KeepPaperInk(int row, std::string png);
    // The paper's ink: put back from an earlier start of the attempt, as last kept.
    const markscan::PaperInk& PaperInk() const { return m_paperInk; }
    // The score shown after a submission is read from the server again
    // (CEstimateMngr::SetStoredResults); when that read failed the title says so.
    void SetScoreUnread(bool unread) { m_scoreUnread = unread; }
    // In the teacher view the submit button reads text 1609.
    void SetTeacherCaption();
    void UpdateControlStates();
    void UpdateTitle();
    // One second of the countdown (timer 0).
    void OnCountdownTick();
    // How long the attempt has run, in seconds: the time kept from its earlier starts
    // and the time counted since (platform::SteadyNow, which no clock setting moves).
    std::int64_t AttemptElapsed() const;
    std::int64_t LimitSeconds() const;
    // Uploads the submission list's pages on the calling thread (markscan::UploadPages:
    // each confirmed stored whole, on a connection of its own); TRUE when every page
    // was uploaded (an empty list once connected).
    BOOL UploadContentFiles();
    // While a submission runs the submit button is off and the countdown asks
    // nothing (its end waits for the submission's outcome); the window keeps painting.
    void SetSubmitting(bool submitting);
    bool IsSubmitting() const { return m_submitting; }
    // After a stored student submission: the countdown stops, the button reads 1608,
    // the task counts as submitted and the rows and the button close.
    void OnSubmitted();

    CAnswerBackScroolView* GetView() const { return m_view; }
    CMarkscanState& State() { return m_state; }
    CGdipButtonStyle& SubmitButton() { return m_submit; }
    CStaticColorEx& TitleLabel() { return m_title; }
    bool IsCountingDown() const { return m_countdown.isActive(); }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void Layout(int cx, int cy);
    void FitSubmitFace(int width, int height);
    // The button's height for its caption at the sheet's `width`.
    int SubmitBandFor(int width) const;
    // The submit button's caption, the button fitted to it.
    void SetSubmitCaption(const QString& caption);
    void StopCountdown();

    CMarkscanState& m_state;
    CStaticColorEx m_title;
    CGdipButtonStyle m_submit;
    SkinBitmap m_submitFace = nullptr;   // the skin's strip of the button's faces
    int m_submitFrames = 0;
    QSize m_submitFaceSize;              // the size the faces were last fitted to
    int m_submitBand = 0;                // the button's height, set by Layout
    CDFVCtrl* m_viewHost = nullptr;       // a child of the sheet; owns the view's template
    CAnswerBackScroolView* m_view = nullptr;
    // The attempt's time: when it began (wall clock, seconds), how long it ran before
    // this count began, and the moment this count began.
    markscan::SheetTime m_time;
    std::int64_t m_countFrom = 0;        // seconds on platform::SteadyNow
    bool m_timed = false;                 // the attempt's time is counted and kept
    markscan::PaperInk m_paperInk;
    std::int64_t m_keptRan = 0;           // the time last kept with the sheet
    QTimer m_countdown;
    bool m_dragEnabled = false;          // the sheet does not follow the mouse
    bool m_submitting = false;           // a submission runs (SubmitAnswers)
    bool m_keptSheetOffered = false;     // the kept answers were looked for once
    bool m_keptUnreadable = false;       // the kept file is unreadable and left for a person
    bool m_overAsked = false;            // the end of the time was said and the submission asked
    bool m_keepFailureSaid = false;      // the box that the sheet could not be kept was shown
    bool m_scoreUnread = false;          // the stored score could not be read after a submission
};

// The submission of the sheet's view (the body of Markscan_OMRSubmit). Student view:
// pages uploaded (box 1616 on failure), answers collected and stored (1617), then the
// sheet closes and shows 1615. Teacher view: answers collected, pages uploaded (1617),
// grades stored (1618), 1615. A failure changes nothing on the sheet: the member's
// answers stay and the same submission can be made again. TRUE on success.
// The whole submission has a deadline (SessionTimings::submissionDeadlineMs): the
// uploads and the statements give up when it passes and the step fails with its box.
// They run off the interface thread while the windows keep painting
// (markscan::RunKeepingWindowsLive); a second submission meanwhile, or one while the
// exam paper is fetched, is refused (FALSE, no box), and a window destroyed meanwhile
// ends it with FALSE.
BOOL SubmitAnswers(CAnswerBackDlg& window);
