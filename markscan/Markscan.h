#pragma once
// The answer-sheet library: loads one estimate (a test) for one member from the
// classroom database, fetches the exam paper and submitted pages by FTP, and keeps
// the page images that a submission uploads. All calls run on the caller's thread
// and must not overlap; database commands (up to 20 s each) and transfers block it.
//
// Expected order: Markscan_SetServerInfo and Markscan_SetSite once, then
// Markscan_GetEstimate, then the other calls as the host needs them.
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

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
// over from the task before; returns 1.
SUITE_EXPORT int Markscan_GetEstimateMemberResultTask(int task);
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
