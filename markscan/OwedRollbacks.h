#pragma once
// Attempts whose rows may be in the database without having been confirmed whole: a
// submission marks its attempt before its first statement and clears the mark once
// the attempt is stored whole, or once its rows are removed again. The marks live on
// disk (AttemptFiles "Rollbacks"), so that a restart or another process of the same
// user never counts the rows of a marked attempt before it is settled. A mark holds
// the rows the attempt sends, for whoever reads the file; the settling goes by the rows
// the server holds alone (SettleAttempt), since the file is the student's to change.
#include <string>
#include <utility>
#include <vector>

struct CMarkscanState;

namespace markscan {

// One member's attempt at one task of a test on one site.
struct AttemptKey {
    std::wstring site;
    int estimateId = 0;
    int task = 0;
    std::wstring memberId;
};

AttemptKey AttemptOf(const CMarkscanState& state, int task);

// The rows an attempt sends: its answers (question number, answer) and the server
// paths of its pages.
struct SentRows {
    std::vector<std::pair<int, std::wstring>> answers;
    std::vector<std::wstring> pages;
};
// The rows the state's attempt sends (the working answers and the uploaded pages).
SentRows SentRowsOf(const CMarkscanState& state);

// False when the mark could not be written (or removed).
bool MarkRollbackOwed(const AttemptKey& attempt, const SentRows& rows);
bool ClearRollbackOwed(const AttemptKey& attempt);
// True while a mark is there, also one that cannot be read.
bool IsRollbackOwed(const AttemptKey& attempt);

}  // namespace markscan
