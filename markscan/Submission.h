#pragma once
// The database side of a submission: the member's answers and page rows of one
// attempt, stored as a whole or not at all, and the teacher's essay grades. Each
// runs on its own classroom session and blocks the caller for its statements.
#include <chrono>
#include <functional>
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

// One image row per uploaded page (its server path), then one answer row per
// question, in one transaction of the session. Until the attempt is settled it is
// marked on disk with the rows it sends (OwedRollbacks.h): readers do not count the
// rows of a marked attempt, and an attempt whose outcome is not known (a statement
// failed, a reply was lost) is settled by SettleAttempt, at once within kRemovalWait
// of its own (also when the submission's deadline ended it), or by the next load or
// attempt. TRUE only when the attempt's rows are stored whole: committed, or found
// stored (markscan::StoreAttempt).
BOOL InsertAnswers(CMarkscanState& state);

// Settles the loaded task's marked attempt, if any (markscan::SettleAttempt), and
// drops the kept sheet of an attempt found stored; TRUE when none is owed any more.
BOOL SettleOwedRollback(CMarkscanState& state);

namespace markscan {

struct AttemptKey;
struct SentRows;

enum class StoreOutcome {
    Stored,           // this attempt's rows are stored whole
    NotStored,        // not stored (or not known yet: the attempt stays marked)
    StoredElsewhere,  // the task was submitted already (another computer, another start): nothing sent
    PagesNotUploaded,  // the pages did not go up: nothing was sent to the classroom server
    HeldElsewhere,     // another session (another computer of the member) held the attempt lock past the wait
};
// The body of InsertAnswers. On the classroom session it holds, under the attempt
// lock the database holds for this member's task (CEstimateSql::TakeAttemptLock) and
// inside the transaction, it looks at what is stored for the task: a whole set is a
// submission (this attempt's own when its rows are the rows this attempt sends), and
// nothing is sent; part of an attempt is removed first; then the rows go in. With
// `uploadPages`, the pages go up under the same lock, once a first look found no whole
// set stored (a stored submission keeps its pages).
StoreOutcome StoreAttempt(CMarkscanState& state, const std::function<bool()>& uploadPages);

enum class AttemptSettled {
    Stored,     // a whole attempt is stored: a row for every question, whoever sent it
    NotStored,  // none of its rows is stored (any part that was is removed)
    Unknown,    // the server could not tell, or the part stored could not be removed; still marked
};
// Settles a marked attempt by the rows the server holds for the member's task: a row
// for every question is a submission and stays (whatever the mark on this computer
// says: it is the student's own file), and the mark is cleared; no row at all clears
// the mark; a part of an attempt is removed under the attempt lock, then the mark
// cleared. Never deletes an attempt stored whole. `storedRows`, when given, gets the
// rows found.
AttemptSettled SettleAttempt(CMarkscanState& state, const AttemptKey& attempt, SentRows* storedRows = nullptr);

}  // namespace markscan

// The grade of every essay row of the working answers; TRUE when all were stored,
// also when there was none.
BOOL UpdateGrades(CMarkscanState& state);
