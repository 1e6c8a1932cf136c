#include "markscan/OwedRollbacks.h"

#include "markscan/AttemptFiles.h"
#include "markscan/MarkscanState.h"

namespace markscan {
namespace {

const AttemptFiles& Marks()
{
    static const AttemptFiles marks("Rollbacks");
    return marks;
}

}  // namespace

AttemptKey AttemptOf(const CMarkscanState& state, int task)
{
    return {state.m_siteCode, state.m_estimateId, task, state.m_memberId};
}

SentRows SentRowsOf(const CMarkscanState& state)
{
    SentRows rows;
    for (const stESTIMATE_DETAILtag& question : state.m_questions)
        rows.answers.emplace_back(question.sort, question.memberAnswer);
    for (const stESTIMATE_CONTENTtag& page : state.m_contents.Contents())
        rows.pages.push_back(page.serverPath);
    return rows;
}

// The fields: the number of answers, each answer's question number and text, then
// the page paths.
bool MarkRollbackOwed(const AttemptKey& attempt, const SentRows& rows)
{
    std::vector<std::wstring> fields{std::to_wstring(rows.answers.size())};
    for (const auto& [number, answer] : rows.answers) {
        fields.push_back(std::to_wstring(number));
        fields.push_back(answer);
    }
    fields.insert(fields.end(), rows.pages.begin(), rows.pages.end());
    return Marks().Write(attempt, fields);
}

bool ClearRollbackOwed(const AttemptKey& attempt) { return Marks().Remove(attempt); }

bool IsRollbackOwed(const AttemptKey& attempt)
{
    std::vector<std::wstring> fields;
    return Marks().Fields(attempt, fields) != AttemptFiles::Read::Absent;
}

}  // namespace markscan
