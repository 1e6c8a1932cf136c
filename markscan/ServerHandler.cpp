#include "markscan/ServerHandler.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "common/PktParser.h"
#include "markscan/EstimateReply.h"
#include "net/sitesql/SiteSql.h"
#include "platform/Clock.h"

using markscan::CEstimateSql;

std::optional<std::wstring> CServerHandler::Query(const markscan::Statement& statement, int columns) const
{
    if (!statement)
        return std::nullopt;
    // Within a transfer with a deadline the query waits for what is left of it.
    const markscan::Deadline* deadline = m_state.m_deadline;
    if (deadline && deadline->Passed())
        return std::nullopt;
    const bool own = m_session == Session::OwnEach;
    const unsigned port = static_cast<unsigned>(m_state.m_relayPort);
    if (own && !Hallgate_ConnectToServer(m_state.m_relayHost.c_str(), port))
        return std::nullopt;
    std::vector<wchar_t> reply(PKT_TEXT_LEN, L'\0');
    const BOOL ok =
        deadline ? QuerySiteSql(m_state.m_siteCode.c_str(), statement->c_str(), columns, reply.data(),
                                static_cast<int>(std::min<long long>(deadline->Left().count(), INT_MAX)))
                 : QuerySiteSql(m_state.m_siteCode.c_str(), statement->c_str(), columns, reply.data());
    if (own)
        Hallgate_DisconnectFromServer();
    if (!ok)
        return std::nullopt;
    return std::wstring(reply.data());
}

std::optional<markscan::ServerClock> CServerHandler::ReadServerClock() const
{
    const std::optional<std::wstring> reply = Query(markscan::CEstimateSql::ServerTime(), 1);
    if (!reply)
        return std::nullopt;
    const auto steady = platform::SteadyNow();
    // The first field of the first record.
    const std::wstring_view text(*reply);
    const std::optional<std::int64_t> seconds =
        markscan::ServerSecondsOf(text.substr(0, text.find_first_of(std::wstring{PKT_FIELD_SEP, PKT_RECORD_SEP})));
    if (!seconds)
        return std::nullopt;
    return markscan::ServerClock{*seconds, steady};
}

std::optional<std::wstring> CServerHandler::GetEstimateInfo(int estimateId) const
{
    return Query(m_sql.EstimateInfo(estimateId), markscan::kEstimateInfoColumns);
}

std::optional<std::wstring> CServerHandler::GetEstimateDetailInfo(int estimateId) const
{
    return Query(m_sql.EstimateDetails(estimateId), markscan::kEstimateDetailColumns);
}

namespace {

// The whole records of a reply: a text cut inside a record loses that record.
std::wstring_view WholeRecords(std::wstring_view reply)
{
    const std::size_t end = reply.rfind(PKT_RECORD_SEP);
    return end == std::wstring_view::npos ? std::wstring_view() : reply.substr(0, end + 1);
}

}  // namespace

std::optional<std::wstring> CServerHandler::GetAllEstimateDetailInfo(int estimateId) const
{
    auto first = GetEstimateDetailInfo(estimateId);
    const auto countReply = first ? Query(m_sql.EstimateDetailCount(estimateId), markscan::kCountColumns) : std::nullopt;
    if (!countReply)
        return std::nullopt;
    const auto countRecords = markscan::SplitReply(*countReply);
    if (countRecords.size() != 1 || countRecords[0].empty())
        return std::nullopt;
    const std::size_t expected = static_cast<std::size_t>(std::max(0, markscan::ReadInt(countRecords[0][0])));
    if (WholeRecords(*first).size() == first->size() && markscan::SplitReply(*first).size() == expected)
        return first;
    std::wstring all;
    std::size_t rows = 0;
    int afterId = INT_MIN;
    while (rows < expected) {
        const auto part = Query(m_sql.EstimateDetailsAfter(estimateId, afterId), markscan::kEstimateDetailColumns);
        if (!part)
            return std::nullopt;
        const std::wstring_view whole = WholeRecords(*part);
        const auto records = markscan::SplitReply(whole);
        if (records.empty() || records.back().empty())
            break;
        const int lastId = markscan::ReadInt(records.back()[0]);
        if (lastId <= afterId)
            break;  // no progress: the rows do not come in id order
        all.append(whole);
        rows += records.size();
        afterId = lastId;
    }
    if (rows != expected)
        return std::nullopt;
    return all;
}

std::optional<std::wstring> CServerHandler::GetEstimateMemberResultInfo(int estimateId,
                                                                        std::wstring_view memberId) const
{
    return Query(CEstimateSql::SiteMemberResults(estimateId, memberId), markscan::kSiteResultColumns);
}

std::optional<std::wstring> CServerHandler::GetEstimateMemberResultAllOstra(
    const std::vector<stESTIMATE_DETAILtag>& questions, std::wstring_view memberId) const
{
    return Query(CEstimateSql::BrandMemberResults(questions, memberId), markscan::kBrandResultColumns);
}

std::optional<std::wstring> CServerHandler::GetEstimateMemberImageList(int estimateId, int task,
                                                                       std::wstring_view memberId) const
{
    return Query(m_sql.MemberImages(estimateId, task, memberId), markscan::kImageListColumns);
}

BOOL CServerHandler::Execute(const markscan::Statement& statement) const
{
    if (!statement)
        return FALSE;
    if (!m_state.m_deadline)
        return ExecuteSiteSql(m_state.m_siteCode.c_str(), statement->c_str()) ? TRUE : FALSE;
    // Within a transfer with a deadline the statement waits for what is left of it.
    const auto left = static_cast<int>(std::min<long long>(m_state.m_deadline->Left().count(), INT_MAX));
    return ExecuteSiteSql(m_state.m_siteCode.c_str(), statement->c_str(), left) ? TRUE : FALSE;
}

std::optional<bool> CServerHandler::TakeAttemptLock(int task, int waitSeconds) const
{
    const auto reply = Query(m_sql.TakeAttemptLock(m_state.m_estimateId, task, m_state.m_memberId, waitSeconds),
                             markscan::kCountColumns);
    if (!reply)
        return std::nullopt;
    const auto records = markscan::SplitReply(*reply);
    if (records.size() != 1 || records[0].empty())
        return std::nullopt;
    return markscan::ReadInt(records[0][0]) == 1;
}

void CServerHandler::ReleaseAttemptLock(int task) const
{
    // The lock also ends with the session: a release whose answer is lost holds nothing.
    Query(m_sql.ReleaseAttemptLock(m_state.m_estimateId, task, m_state.m_memberId), markscan::kCountColumns);
}
