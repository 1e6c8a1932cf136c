#pragma once
// The SQL texts of the answer-sheet library for both table sets. Every text value
// goes into its quoted literal escaped (SqlEscape); numbers are formatted as numbers.
// A statement is refused (none) rather than sent when it would be longer than
// kMaxStatementChars, when the brand result query has no question to name, or when
// a brand grade, which the statement carries unquoted, is not a number.
#include <optional>
#include <string>
#include <string_view>

#include "common/SqlText.h"
#include <vector>

#include "markscan/EstimateRecords.h"

namespace markscan {

using Statement = SqlStatement;

// Columns selected by the queries.
constexpr int kEstimateInfoColumns = 9;
constexpr int kEstimateDetailColumns = 6;
constexpr int kSiteResultColumns = 11;
constexpr int kBrandResultColumns = 5;
constexpr int kImageListColumns = 1;
constexpr int kCountColumns = 1;

// A grade as a number text: blanks around it dropped, an optional sign, digits with
// at most one decimal point; none when it is anything else.
std::optional<std::wstring> NumericGrade(std::wstring_view grade);

class CEstimateSql {
public:
    explicit CEstimateSql(EstimateSchema schema) : m_schema(schema) {}
    EstimateSchema Schema() const { return m_schema; }

    Statement EstimateInfo(int estimateId) const;
    // The site database's time now (one column, "YYYY-MM-DD HH:MM:SS").
    static Statement ServerTime();
    Statement EstimateDetails(int estimateId) const;
    // How many question rows the estimate has (one column), so that a question list
    // cut short by the size of one reply is told from a whole one.
    Statement EstimateDetailCount(int estimateId) const;
    // The question rows whose id (the first column) is above `afterId`, in id order:
    // a long question list is read part after part, each reply as many rows as fit.
    Statement EstimateDetailsAfter(int estimateId, int afterId) const;
    // Site table: every stored answer of the member for the estimate.
    static Statement SiteMemberResults(int estimateId, std::wstring_view memberId);
    // Brand table: the member's answers to the listed questions.
    static Statement BrandMemberResults(const std::vector<stESTIMATE_DETAILtag>& questions,
                                        std::wstring_view memberId);
    // "estimatedetail=<id>" for each question, joined with " OR ".
    static std::wstring BrandResultCondition(const std::vector<stESTIMATE_DETAILtag>& questions);
    Statement MemberImages(int estimateId, int task, std::wstring_view memberId) const;

    // One answer row. Site: the question number as key, the result letter, the task
    // as text, member name and academy id. Brand: the question id as key and the
    // score, which a negative value leaves out (essays).
    Statement InsertMemberResult(int estimateId, int questionKey, std::wstring_view answer, int academyId,
                                 float score, std::wstring_view taskText, std::wstring_view memberName,
                                 std::wstring_view result, std::wstring_view memberId) const;
    // Site: the member's answer rows of one task of the estimate (key = estimate id),
    // so that undoing a later attempt never removes an earlier one. Brand: the
    // member's row of one question (key = question id; the brand rows have no task).
    Statement DeleteMemberResult(int key, int task, std::wstring_view memberId) const;
    // Site: key = question number, the grade quoted. Brand: key = question id, the
    // grade unquoted, so only a number is accepted.
    Statement UpdateMemberGrade(std::wstring_view grade, int estimateId, int questionKey, int task,
                                std::wstring_view memberId) const;
    Statement InsertMemberImage(int estimateId, std::wstring_view serverPath, int task,
                                std::wstring_view memberId) const;
    Statement DeleteMemberImage(int estimateId, int task, std::wstring_view memberId) const;

    // The transaction an attempt's rows are stored in, on the session that sends them.
    static Statement BeginAttempt();
    static Statement CommitAttempt();
    static Statement CancelAttempt();
    // The lock on one member's attempt at one task, held by the database for the
    // session that takes it (released by ReleaseAttemptLock or when the session ends):
    // whether the task is stored already is decided and acted on under it, so that two
    // computers of one student never both store an attempt. Taking it answers one
    // column, 1 once held and 0 when the wait ran out. The lock's name carries a digest
    // of the member id, so that it keeps within the database's 64 characters.
    Statement TakeAttemptLock(int estimateId, int task, std::wstring_view memberId, int waitSeconds) const;
    Statement ReleaseAttemptLock(int estimateId, int task, std::wstring_view memberId) const;

private:
    bool Brand() const { return m_schema == EstimateSchema::Brand; }
    std::wstring AttemptLockName(int estimateId, int task, std::wstring_view memberId) const;
    EstimateSchema m_schema;
};

}  // namespace markscan
