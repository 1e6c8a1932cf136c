#pragma once
// Attempts whose rows may be in the database without having been confirmed whole: a
// submission marks its attempt before its first statement and clears the mark once
// the attempt is stored whole, or once its rows are removed again. The marks live on
// disk (one file per attempt below <local application data>/MARKSCAN/Rollbacks,
// written beside and renamed into place), so that a restart or another process of the
// same user never counts the rows of a marked attempt and removes them first.
#include <string>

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

// False when the mark could not be written (or removed).
bool MarkRollbackOwed(const AttemptKey& attempt);
bool ClearRollbackOwed(const AttemptKey& attempt);
bool IsRollbackOwed(const AttemptKey& attempt);

}  // namespace markscan
