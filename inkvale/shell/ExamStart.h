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
    // Shows `text` (information box) and ends the program.
    void FailAndClose(const std::wstring& text);

    ShellContext& m_context;
    const CClientConfig& m_config;
    IBoardHostPages& m_pages;
};
