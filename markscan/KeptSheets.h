#pragma once
// The answer sheet of an attempt kept on this computer as the member answers it, until
// a submission of it is confirmed stored: a crash, a kill, a logout or a closed window
// loses no answer, and the next start of the same attempt (same site, test, task and
// member) puts the answers back on the sheet. One file per attempt (AttemptFiles
// "Sheets"), written whole at every change.
#include <string>
#include <utility>
#include <vector>

#include "markscan/OwedRollbacks.h"

namespace markscan {

// The answers on a sheet: question number and answer text, in row order.
using SheetAnswers = std::vector<std::pair<int, std::wstring>>;

// False when the sheet could not be written (the file then is as it was).
bool KeepSheet(const AttemptKey& attempt, const SheetAnswers& answers);
// Removes the kept sheet; true when it is gone (also when there was none).
bool DropKeptSheet(const AttemptKey& attempt);
enum class KeptSheet { None, Found, Unreadable };
KeptSheet ReadKeptSheet(const AttemptKey& attempt, SheetAnswers& answers);
// Where the sheet of the attempt is kept; empty without a local data folder.
std::string KeptSheetPath(const AttemptKey& attempt);
// Whether any answer on the sheet holds more than blanks.
bool HasAnswer(const SheetAnswers& answers);

}  // namespace markscan
