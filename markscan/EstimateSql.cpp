#include "markscan/EstimateSql.h"

#include <algorithm>

#include "common/SqlText.h"
#include "platform/Format.h"

namespace markscan {
namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || (ch >= L'\t' && ch <= L'\r'); }
bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

}  // namespace

std::optional<std::wstring> NumericGrade(std::wstring_view grade)
{
    while (!grade.empty() && IsBlank(grade.front()))
        grade.remove_prefix(1);
    while (!grade.empty() && IsBlank(grade.back()))
        grade.remove_suffix(1);
    std::wstring_view rest = grade;
    if (!rest.empty() && (rest[0] == L'-' || rest[0] == L'+'))
        rest.remove_prefix(1);
    int digits = 0;
    int points = 0;
    for (const wchar_t ch : rest) {
        if (IsDigit(ch))
            ++digits;
        else if (ch == L'.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1 || grade.size() > 32)
        return std::nullopt;
    return std::wstring(grade);
}

Statement CEstimateSql::EstimateInfo(int estimateId) const
{
    if (Brand())
        return CheckedStatement(platform::FormatW(L"select sequence, title, subjectid, academyid, paper, tutoremail, tutoremail, "
                                         L"createdat, time from qv_estimate where sequence=%d",
                                         estimateId));
    return CheckedStatement(platform::FormatW(L"select id,name,subjectid,academyid,contimage,tutorid,tutorname,createat,"
                                     L"limittime from estimate where id=%d",
                                     estimateId));
}

Statement CEstimateSql::EstimateDetails(int estimateId) const
{
    if (Brand())
        return CheckedStatement(platform::FormatW(
            L"select sequence,estimate,sort,type,answer,score from qv_estimate_detail where estimate=%d", estimateId));
    return CheckedStatement(platform::FormatW(
        L"select id,estimateid,sort,kind,answer,score from estimate_detail where estimateid=%d", estimateId));
}

Statement CEstimateSql::EstimateDetailCount(int estimateId) const
{
    if (Brand())
        return CheckedStatement(platform::FormatW(L"select count(*) from qv_estimate_detail where estimate=%d", estimateId));
    return CheckedStatement(platform::FormatW(L"select count(*) from estimate_detail where estimateid=%d", estimateId));
}

Statement CEstimateSql::EstimateDetailsAfter(int estimateId, int afterId) const
{
    if (Brand())
        return CheckedStatement(platform::FormatW(L"select sequence,estimate,sort,type,answer,score from qv_estimate_detail "
                                                  L"where estimate=%d and sequence>%d order by sequence",
                                                  estimateId, afterId));
    return CheckedStatement(platform::FormatW(
        L"select id,estimateid,sort,kind,answer,score from estimate_detail where estimateid=%d and id>%d order by id",
        estimateId, afterId));
}

Statement CEstimateSql::SiteMemberResults(int estimateId, std::wstring_view memberId)
{
    return CheckedStatement(platform::FormatW(L"select id,estimateid,estimatedetailid,answertext,result,answer,task,userid,"
                                     L"username,academyid,createat from estimate_member_result where estimateid=%d "
                                     L"and userid='%s'",
                                     estimateId, SqlQuoted(memberId).c_str()));
}

std::wstring CEstimateSql::BrandResultCondition(const std::vector<stESTIMATE_DETAILtag>& questions)
{
    std::wstring condition;
    for (const stESTIMATE_DETAILtag& question : questions) {
        if (!condition.empty())
            condition += L" OR ";
        condition += platform::FormatW(L"estimatedetail=%d", question.id);
    }
    return condition;
}

Statement CEstimateSql::BrandMemberResults(const std::vector<stESTIMATE_DETAILtag>& questions,
                                           std::wstring_view memberId)
{
    const std::wstring condition = BrandResultCondition(questions);
    if (condition.empty())
        return std::nullopt;  // "where () and ..." is no statement
    return CheckedStatement(platform::FormatW(
        L"select estimatedetail,email,answer,score,createdat from qv_estimate_result where (%s) and email='%s'",
        condition.c_str(), SqlQuoted(memberId).c_str()));
}

Statement CEstimateSql::MemberImages(int estimateId, int task, std::wstring_view memberId) const
{
    return CheckedStatement(platform::FormatW(Brand() ? L"select estimateimage from qv_estimate_image where estimateid=%d and "
                                               L"task=%d and userid='%s'"
                                             : L"select estimateimage from estimate_image where estimateid=%d and "
                                               L"task=%d and userid='%s'",
                                     estimateId, task, SqlQuoted(memberId).c_str()));
}

Statement CEstimateSql::InsertMemberResult(int estimateId, int questionKey, std::wstring_view answer, int academyId,
                                           float score, std::wstring_view taskText, std::wstring_view memberName,
                                           std::wstring_view result, std::wstring_view memberId) const
{
    if (!Brand())
        return CheckedStatement(platform::FormatW(
            L"insert into estimate_member_result (estimateid,estimatedetailid,answertext,result,answer,task,userid,"
            L"username,academyid,createat) values(%d,%d,'%s','%s','%s','%s','%s','%s',%d,now())",
            estimateId, questionKey, SqlQuoted(answer).c_str(), SqlQuoted(result).c_str(), L"", SqlQuoted(taskText).c_str(),
            SqlQuoted(memberId).c_str(), SqlQuoted(memberName).c_str(), academyId));
    if (score < 0)
        return CheckedStatement(platform::FormatW(
            L"insert into qv_estimate_result (estimatedetail,email,answer,createdat) values(%d,'%s','%s',now())",
            questionKey, SqlQuoted(memberId).c_str(), SqlQuoted(answer).c_str()));
    return CheckedStatement(platform::FormatW(L"insert into qv_estimate_result (estimatedetail,email,answer,score, createdat) "
                                     L"values(%d,'%s','%s','%f',now())",
                                     questionKey, SqlQuoted(memberId).c_str(), SqlQuoted(answer).c_str(),
                                     static_cast<double>(score)));
}

Statement CEstimateSql::DeleteMemberResult(int key, int task, std::wstring_view memberId) const
{
    if (Brand())
        return CheckedStatement(platform::FormatW(L"delete from qv_estimate_result where estimatedetail=%d and email='%s'",
                                                  key, SqlQuoted(memberId).c_str()));
    return CheckedStatement(platform::FormatW(
        L"delete from estimate_member_result where estimateid=%d and userid='%s' and task=%d", key,
        SqlQuoted(memberId).c_str(), task));
}

Statement CEstimateSql::UpdateMemberGrade(std::wstring_view grade, int estimateId, int questionKey, int task,
                                          std::wstring_view memberId) const
{
    if (!Brand())
        return CheckedStatement(platform::FormatW(L"update estimate_member_result set answer='%s' where estimateid=%d and "
                                         L"estimatedetailid=%d and task=%d and userid='%s'",
                                         SqlQuoted(grade).c_str(), estimateId, questionKey, task,
                                         SqlQuoted(memberId).c_str()));
    const std::optional<std::wstring> number = NumericGrade(grade);
    if (!number)
        return std::nullopt;
    return CheckedStatement(platform::FormatW(L"update qv_estimate_result set score=%s where estimatedetail=%d", number->c_str(),
                                     questionKey) +
                   platform::FormatW(L" and email='%s'", SqlQuoted(memberId).c_str()));
}

Statement CEstimateSql::InsertMemberImage(int estimateId, std::wstring_view serverPath, int task,
                                          std::wstring_view memberId) const
{
    return CheckedStatement(platform::FormatW(Brand() ? L"insert into qv_estimate_image (estimateid,estimateimage,task,userid) "
                                               L"values(%d,'%s',%d,'%s')"
                                             : L"insert into estimate_image (estimateid,estimateimage,task,userid) "
                                               L"values(%d,'%s',%d,'%s')",
                                     estimateId, SqlQuoted(serverPath).c_str(), task, SqlQuoted(memberId).c_str()));
}

Statement CEstimateSql::DeleteMemberImage(int estimateId, int task, std::wstring_view memberId) const
{
    return CheckedStatement(platform::FormatW(Brand() ? L"delete from qv_estimate_image where estimateid=%d and task=%d and "
                                               L"userid='%s'"
                                             : L"delete from estimate_image where estimateid=%d and task=%d and "
                                               L"userid='%s'",
                                     estimateId, task, SqlQuoted(memberId).c_str()));
}

Statement CEstimateSql::BeginAttempt() { return CheckedStatement(L"start transaction"); }
Statement CEstimateSql::CommitAttempt() { return CheckedStatement(L"commit"); }
Statement CEstimateSql::CancelAttempt() { return CheckedStatement(L"rollback"); }

std::wstring CEstimateSql::AttemptLockName(int estimateId, int task, std::wstring_view memberId) const
{
    return platform::FormatW(L"concat('exam:%s:%d:%d:',md5('%s'))", Brand() ? L"b" : L"s", estimateId, task,
                             SqlQuoted(memberId).c_str());
}

// The server's time in UTC: its local time (now()) moves with its zone and at each
// daylight-saving step, and only differences of two readings count.
Statement CEstimateSql::ServerTime() { return CheckedStatement(L"select utc_timestamp()"); }

Statement CEstimateSql::TakeAttemptLock(int estimateId, int task, std::wstring_view memberId, int waitSeconds) const
{
    return CheckedStatement(platform::FormatW(L"select ifnull(get_lock(%s,%d),0)",
                                              AttemptLockName(estimateId, task, memberId).c_str(),
                                              std::max(0, waitSeconds)));
}

Statement CEstimateSql::ReleaseAttemptLock(int estimateId, int task, std::wstring_view memberId) const
{
    return CheckedStatement(platform::FormatW(L"select ifnull(release_lock(%s),0)",
                                              AttemptLockName(estimateId, task, memberId).c_str()));
}

}  // namespace markscan
