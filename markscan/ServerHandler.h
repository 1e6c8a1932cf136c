#pragma once
// The answer-sheet library's queries and statements on the site database, sent over
// the classroom session through the shared site SQL routine. Each query opens its
// own session to the relay server and closes it again; statements run on the session
// that the caller holds. A query answers the reply text, or none when the statement
// was refused, the connection failed or the server did not answer with success.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markscan/EstimateSql.h"
#include "markscan/MarkscanState.h"
#include "platform/WinTypes.h"

class CServerHandler {
public:
    // Where the queries run: each on a session of its own, or on the session the caller
    // holds open (a submission's, whose transaction and attempt lock they must see).
    enum class Session { OwnEach, Held };
    explicit CServerHandler(const CMarkscanState& state, Session session = Session::OwnEach)
        : m_state(state), m_sql(state.Schema()), m_session(session)
    {
    }

    const markscan::CEstimateSql& Sql() const { return m_sql; }

    std::optional<std::wstring> GetEstimateInfo(int estimateId) const;
    std::optional<std::wstring> GetEstimateDetailInfo(int estimateId) const;
    // Every question row of the estimate, however many replies it takes: one reply
    // holds only as many rows as fit into it. The rows of GetEstimateDetailInfo when
    // they are all the estimate has (a count query tells); otherwise all of them read
    // again in id order, part after part. None when a query fails or the rows that
    // arrive are not as many as the count: part of a paper never passes for the whole.
    std::optional<std::wstring> GetAllEstimateDetailInfo(int estimateId) const;
    // Site tables.
    std::optional<std::wstring> GetEstimateMemberResultInfo(int estimateId, std::wstring_view memberId) const;
    // Brand tables: the member's answers to the given questions; none without questions.
    std::optional<std::wstring> GetEstimateMemberResultAllOstra(const std::vector<stESTIMATE_DETAILtag>& questions,
                                                                std::wstring_view memberId) const;
    std::optional<std::wstring> GetEstimateMemberImageList(int estimateId, int task,
                                                           std::wstring_view memberId) const;

    // The site database's clock now, with the steady time of its reading; none when the
    // query failed or its answer is no time.
    std::optional<markscan::ServerClock> ReadServerClock() const;

    // Runs a statement on the open session; FALSE for a refused statement, and for
    // one whose reply did not come before the state's transfer deadline.
    BOOL Execute(const markscan::Statement& statement) const;

    // The state's attempt lock (CEstimateSql::TakeAttemptLock) on the held session,
    // waiting at most `waitSeconds`: true once held, false when the wait ran out, none
    // when the query failed.
    std::optional<bool> TakeAttemptLock(int task, int waitSeconds) const;
    void ReleaseAttemptLock(int task) const;

private:
    std::optional<std::wstring> Query(const markscan::Statement& statement, int columns) const;

    const CMarkscanState& m_state;
    markscan::CEstimateSql m_sql;
    Session m_session;
};
