#pragma once
// The database side of a submission: the member's answers and page rows of one
// attempt, stored as a whole or not at all, and the teacher's essay grades. Each
// runs on its own classroom session and blocks the caller for its statements.
#include <optional>
#include <string>
#include <string_view>

#include "markscan/MarkscanState.h"
#include "platform/WinTypes.h"

namespace markscan {

// The folder of a server path: the text before its last '/', empty without one.
std::wstring GetServerFolder(std::wstring_view serverPath);

// The server folder of a member's answer pages, "<paper folder>/<member>/estimateid_<id>".
// None when the member id is no single safe folder name (a separator, "." or "..",
// a control character, or empty): it must never lead elsewhere on the server.
std::optional<std::wstring> SubmissionFolder(std::wstring_view paperPath, std::wstring_view memberId,
                                             int estimateId);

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
// path). The first failing statement ends it and the attempt's rows are removed
// again; when that removal cannot be sent, the next call removes them first. TRUE
// only when every row was stored.
BOOL InsertAnswers(CMarkscanState& state);

// The grade of every essay row of the working answers; TRUE when all were stored,
// also when there was none.
BOOL UpdateGrades(CMarkscanState& state);
