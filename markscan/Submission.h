#pragma once
// The database side of a submission: the member's answers and page rows of one
// attempt, stored as a whole or not at all, and the teacher's essay grades. Each
// runs on its own classroom session and blocks the caller for its statements.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "markscan/MarkscanState.h"
#include "platform/WinTypes.h"

namespace markscan {

// How long the removal of a failed attempt's rows may wait for the classroom server,
// on top of the submission's deadline (which may be what ended the attempt).
inline constexpr std::chrono::milliseconds kRemovalWait{5000};

// The folder of a server path: the text before its last '/', empty without one.
std::wstring GetServerFolder(std::wstring_view serverPath);

// The server folder of a member's answer pages, "<paper folder>/<member>/estimateid_<id>".
// None when the member id is no single safe folder name (a separator, "." or "..",
// a control character, or empty): it must never lead elsewhere on the server.
std::optional<std::wstring> SubmissionFolder(std::wstring_view paperPath, std::wstring_view memberId,
                                             int estimateId);

// Uploads the submission list's pages into the member's server folder (see
// SubmissionFolder), each under its local file name, filling in each entry's server
// path. A page counts as uploaded only when the server then names its size as the
// size of the local file (a server may confirm a store it did not keep); the first
// page that fails ends it. One FTP connection, closed at the end, which gives up at
// the state's transfer deadline. True when every page was uploaded (an empty list
// once connected).
bool UploadPages(CMarkscanState& state);

// The score and result letter of a member answer: an essay -1 and "N" (the teacher
// grades it), an answer equal to the correct one (same case) the question's score
// and "Y", anything else 0 and "N".
struct AnswerScore {
    float score;
    const wchar_t* result;
};
AnswerScore ScoreAnswer(const stESTIMATE_DETAILtag& question);

}  // namespace markscan

// One answer row per question, then one image row per uploaded page (its server
// path), in one transaction of the session. The first failing statement ends it and
// the attempt's rows are removed again at once, within kRemovalWait of their own, also
// when the submission's deadline ended it. Until the attempt is confirmed whole it is
// marked on disk (OwedRollbacks.h): a mark left by an attempt whose removal could not
// be sent makes readers ignore its rows, and the next load or attempt removes them
// first. TRUE only when every row was stored and committed.
BOOL InsertAnswers(CMarkscanState& state);

// Removes the rows of the loaded task's attempt that is still marked, and clears the
// mark; TRUE when none is owed any more.
BOOL SettleOwedRollback(CMarkscanState& state);

// The grade of every essay row of the working answers; TRUE when all were stored,
// also when there was none.
BOOL UpdateGrades(CMarkscanState& state);
