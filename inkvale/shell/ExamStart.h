#pragma once
// The exam road of the main dialog: loads the test named by the exam switches through
// the answer-sheet library, puts the exam paper or the submitted pages on the board,
// shows the answer sheet, and submits when the sheet asks. Every failure shows its
// text and ends the program; so does a successful submission. UI thread only.
#include <string>

#include "platform/WinTypes.h"

class ShellContext;
class IBoardHostPages;
struct CClientConfig;

class CExamStart {
public:
    CExamStart(ShellContext& context, IBoardHostPages& pages);

    void StartEstimateSession();
    // The sheet's submission request: saves the exam pages on the board and submits
    // them with the answers. TRUE when the pages were saved. The program ends only
    // after a successful submission; any failure leaves it running.
    BOOL OnSubmitEstimate();
    // What the student draws on the exam paper is an answer, kept with the answer sheet:
    // after the board's drawing changed (its undo report), the ink of the current page
    // is kept; ink put back from an earlier start that still waits for its page (one
    // still arriving) goes on it first.
    void KeepPaperInk();
    // The board's drawing changed (its undo report, also when a page arrived): once the
    // board has finished drawing the change, KeepPaperInk runs, while what is drawn is
    // kept or kept ink still waits for its page (a start whose time is over keeps
    // nothing new, but shows what was drawn before).
    static void BoardDrawingChanged(ShellContext& context);

private:
    void StartStudentTask(int task);
    void ShowSubmittedTask(int task);
    // Fetches and opens the submitted pages of `task` with the answer sheet; shows
    // `failureText` and ends the program when the fetch failed.
    void ShowTaskPages(int task, UINT failureText);
    // The submitted pages of `task`, fetched by the transfer popup: their number, 0
    // when none were submitted, or -1 when the fetch failed.
    int FetchSubmittedPages(int task);
    void OpenFetchedPages(int count);
    void SetPageTitle();
    // After the sheet of the student's unsubmitted task shows: the paper's ink kept at
    // an earlier start of the attempt goes back on its pages, and from now on what is
    // drawn is kept.
    void PutBackPaperInk();
    // Puts the waiting ink on the pages that are there; true when none waits any more.
    bool PutWaitingInk();
    // Shows `text` (information box) and ends the program.
    void FailAndClose(const std::wstring& text);

    ShellContext& m_context;
    const CClientConfig& m_config;
    IBoardHostPages& m_pages;
};
