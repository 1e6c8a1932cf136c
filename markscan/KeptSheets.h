#pragma once
// The answer sheet of an attempt kept on this computer as the member answers it, until
// a submission of it is confirmed stored: a crash, a kill, a logout or a closed window
// loses no answer, and the next start of the same attempt (same site, test, task and
// member) puts the answers back on the sheet. One file per attempt (AttemptFiles
// "Sheets"), written whole at every change. A timed attempt keeps its time there too,
// so that no end of the program and no clock gives it more time than it had left.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "markscan/AttemptClock.h"
#include "markscan/OwedRollbacks.h"

namespace markscan {

// The answers on a sheet: question number and answer text, in row order.
using SheetAnswers = std::vector<std::pair<int, std::wstring>>;

// An answer holds at most this many characters: the sheet never writes more, and a kept
// answer longer than that is no sheet of ours.
constexpr std::size_t kMaxAnswerChars = 1023;

// The time of a timed attempt: when it began on the wall clock (seconds since the epoch,
// told but never counted), how long it has run by the program's own count and by the
// clocks no one at the computer sets between its starts (seconds), `over` once the time
// ran out, and what those clocks read when `ran` was taken (AttemptClock): the time to
// the next start counts from there.
struct SheetTime {
    std::int64_t began = 0;
    std::int64_t ran = 0;
    bool over = false;
    ClockReading at;
    bool operator==(const SheetTime&) const = default;
};

// What was drawn on the pages of the exam paper, by page row: each page's ink as the
// board gives it (PNG bytes).
using PaperInk = std::map<int, std::string>;

struct KeptSheetRecord {
    SheetAnswers answers;
    SheetTime time;  // all zero for an attempt without a time limit
    PaperInk ink;
    // As read back: whether a time was kept (for a timed attempt, always), and whether
    // every field was as this program wrote it. Each answer, the time and each page's
    // ink are kept with a seal (SheetSeal); read back, what does not match its seal (edited
    // by hand, cut short, put in from elsewhere, or sealed by a key that is gone) is left
    // out, and the sheet is not whole.
    bool timed = false;
    bool whole = true;
};

// False when the sheet could not be written (the file then is as it was); `keyProblem`
// (when given) then says, in words for the log, why this account's key cannot be used,
// or is empty when the key was not the reason.
bool KeepSheet(const AttemptKey& attempt, const KeptSheetRecord& sheet, std::string* keyProblem = nullptr);
// Removes the kept sheet; true when it is gone (also when there was none).
bool DropKeptSheet(const AttemptKey& attempt);
enum class KeptSheet { None, Found, Unreadable, Unchecked };
// Unreadable for a file that is no list of fields (a FIFO, a device or a folder at its
// name included), and for a sheet with an answer longer than kMaxAnswerChars.
// Unchecked for a sheet whose fields cannot be checked because this account's key
// cannot be used (`keyProblem`, when given, says why): nothing of it is taken, and it
// was not changed by anyone as far as anything can tell.
KeptSheet ReadKeptSheet(const AttemptKey& attempt, KeptSheetRecord& sheet, std::string* keyProblem = nullptr);
// Where the sheet of the attempt is kept; empty without a local data folder.
std::string KeptSheetPath(const AttemptKey& attempt);
// Whether any answer on the sheet holds more than blanks.
bool HasAnswer(const SheetAnswers& answers);
// Whether anything is drawn on a page.
bool HasInk(const PaperInk& ink);

}  // namespace markscan
