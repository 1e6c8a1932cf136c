#pragma once
// The answer-sheet library: loads one estimate (a test) for one member from the
// classroom database, fetches the exam paper and submitted pages by FTP, and keeps
// the page images that a submission uploads. All calls run on the caller's thread
// and must not overlap; database commands (up to 20 s each) and transfers block it.
//
// Expected order: Markscan_SetServerInfo and Markscan_SetSite once, then
// Markscan_GetEstimate, then the other calls as the host needs them.
#include "platform/Rect.h"
#include "platform/WinTypes.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

class QWidget;

// Posted to the notify window when the member confirms the submission or the time
// runs out: wParam 0, lParam the view (0 student, 1 teacher). The host saves the
// exam pages (Markscan_DeleteContentFilePath, Markscan_AddContentFilePath) and then
// submits.
constexpr UINT UM_OMR_SUBMIT = WM_USER + 2056;
// Posted to the notify window when the student's time is over (at the end of the
// countdown, or at a start of an attempt whose time ran out), before anything is asked:
// the answers no longer change, and the host stops what is drawn on the exam paper
// from changing too. wParam and lParam 0.
constexpr UINT UM_OMR_TIME_OVER = WM_USER + 2057;

// The classroom packet server that relays the SQL texts; a null address is empty.
SUITE_EXPORT void Markscan_SetServerInfo(const wchar_t* address, int port);
// The site: its code (sent with every statement; "VELQUOR", in any case, selects the
// brand tables and FTP account, anything else the site ones), the FTP server, and
// the web root that precedes the exam paper's server path.
SUITE_EXPORT void Markscan_SetSite(const wchar_t* siteCode, const wchar_t* ftpHost, int ftpPort,
                                   const wchar_t* webRoot);
// The window that the answer window notifies when the member submits, and the view
// (0 student, 1 teacher).
SUITE_EXPORT void Markscan_SetEstimateMode(HWND notifyWindow, int mode);
// Stores the member and the estimate (mode: 0 student view, 1 teacher view) and loads
// the estimate, its questions and the member's stored answers of every task. TRUE
// when all three loads succeed. Member ids over 63 and names over 127 characters are
// refused.
SUITE_EXPORT int Markscan_GetEstimate(const wchar_t* memberId, const wchar_t* memberName, int academyId,
                                      int estimateId, int task, int mode);
// Selects the stored answers of one task for the sheet, with essay grades carried
// over from the task before; returns 1. An existing answer window refreshes its
// title (and, in the teacher view, its button caption).
SUITE_EXPORT int Markscan_GetEstimateMemberResultTask(int task);
// Why the last Markscan_GetEstimate failed: 0 it did not, 1 the classroom server did
// not answer (not reached, or no reply), 2 the test is not there or cannot be used.
SUITE_EXPORT int Markscan_GetLoadFailure();
// Keeps the answers on the answer window's sheet on this computer (they are kept at
// every change already; this writes them once more, for a program that ends). 1 when
// answers are kept, 0 when there is nothing to keep (no window, the teacher view, a
// submitted task, no answer given), -1 when they could not be written. `path`, when
// not null, gets the kept file (MAX_PATH characters). Shows no box.
SUITE_EXPORT int Markscan_KeepAnswers(wchar_t* path);
// What the member draws on a page of the exam paper (the page's ink, PNG bytes; none
// when nothing is drawn on it) is an answer: kept with the sheet as Markscan_KeepAnswers
// keeps it, with the same results (and a box the first time it cannot be written); 0
// also once the time is over, when the answers no longer change.
SUITE_EXPORT int Markscan_KeepPaperInk(int row, const unsigned char* png, int size);
// The paper's ink put back from an earlier start of the attempt (after
// Markscan_OMRCreateQuestion): the number of pages with ink, and each one's row and
// bytes, owned by the library until the ink next changes. 0 for an index out of range.
SUITE_EXPORT int Markscan_GetPaperInkCount();
SUITE_EXPORT int Markscan_GetPaperInk(int index, int* row, const unsigned char** png, int* size);
// Where the answer sheet of the loaded attempt is kept on this computer (MAX_PATH
// characters at most); 0 without a place for it.
SUITE_EXPORT int Markscan_GetKeptSheetPath(wchar_t* path);
// TRUE when the loaded answers hold a row of that task (no database access).
SUITE_EXPORT int Markscan_IsSubmitted(int task);
SUITE_EXPORT void Markscan_SetSubmittedCurTask(int flag);
// The loaded estimate's title, owned by the library (both names give the same text).
SUITE_EXPORT const wchar_t* Markscan_GetEstimateName();
SUITE_EXPORT const wchar_t* Markscan_GetEstimateTitle();
// Downloads the exam paper; TRUE when it came, and `buffer` (MAX_PATH characters)
// then holds its local path. The buffer is left alone on failure.
SUITE_EXPORT int Markscan_GetContentFilePath(wchar_t* buffer);
// Downloads the member's submitted pages of a task; their number, or -1 when the
// database query fails.
SUITE_EXPORT int Markscan_GetSubmittedContentFileList(int task);
// Local path of a downloaded submitted page, owned by the library; null when the
// index is out of range.
SUITE_EXPORT const wchar_t* Markscan_GetSubmittedContentFilePath(int index);
// The page images a submission uploads: appends a path (at most 259 characters)
// unless the same text is listed; empties the list.
SUITE_EXPORT void Markscan_AddContentFilePath(const wchar_t* path);
SUITE_EXPORT void Markscan_DeleteContentFilePath();

// The answer window, a child of a host window, on the host's UI thread. Create makes
// it inside `parent` (a second call only moves it; a null parent makes nothing) and
// places it at `rect` (parent client coordinates); Move places it and repaints it;
// CreateQuestion builds its question rows and starts the countdown of an unsubmitted
// task 1 in the student view; Delete destroys it. Without a window the last three
// do nothing.
SUITE_EXPORT void Markscan_OMRCreateWindow(QWidget* parent, RECT rect);
SUITE_EXPORT void Markscan_OMRMoveWindow(RECT rect);
SUITE_EXPORT void Markscan_OMRCreateQuestion();
SUITE_EXPORT void Markscan_OMRDeleteWindow();
// Ends the attempt shown by the answer window. Student view: uploads the pages of
// the submission list into the member's folder on the FTP server and stores the
// answers with one row per page, or nothing (a failure keeps the answers on the sheet
// for another try). Teacher view: uploads the list's pages and stores the essay
// grades. The outcome is shown in a box. TRUE on success; FALSE without a window.
SUITE_EXPORT int Markscan_OMRSubmit();
