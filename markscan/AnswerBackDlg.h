#pragma once
// The answer sheet: a child window inside a host window with a caption strip, a
// label with the estimate title (and the score once there is one), the scrolling
// list of question rows and the submit button. In the student view of task 1 it
// counts the time limit down on the submit button; the button (or the end of the
// time) asks for confirmation and tells the host with UM_OMR_SUBMIT, which saves the
// exam pages and submits.
#include <QTimer>

#include <cstdint>

#include "markscan/AnswerBackScroolView.h"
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

    // Builds the rows, sets the control states and the title, clears the time-over
    // flag and, in the student view of an unsubmitted task 1, starts the countdown.
    void CreateQuestions();
    // Asks whether to submit; unless the answer is No, posts UM_OMR_SUBMIT (wParam 0,
    // lParam the view) to the notify window.
    void ConfirmSubmit();
    // In the teacher view the submit button reads text 1609.
    void SetTeacherCaption();
    void UpdateControlStates();
    void UpdateTitle();
    // One second of the countdown (timer 0).
    void OnCountdownTick();

    CAnswerBackScroolView* GetView() const { return m_view; }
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
    void StopCountdown();

    CMarkscanState& m_state;
    CStaticColorEx m_title;
    CGdipButtonStyle m_submit;
    CDFVCtrl* m_viewHost = nullptr;       // a child of the sheet; owns the view's template
    CAnswerBackScroolView* m_view = nullptr;
    std::int64_t m_countdownStart = 0;   // seconds
    QTimer m_countdown;
    bool m_dragEnabled = false;          // the sheet does not follow the mouse
};
