// The parts of the estimate manager that talk to the classroom database.
#include "markscan/EstimateMngr.h"
#include "markscan/ServerHandler.h"
#include "markscan/Submission.h"
#include "platform/ModuleLog.h"

namespace {

// Longest member id and name the library takes.
constexpr std::size_t kMaxMemberIdChars = 63;
constexpr std::size_t kMaxMemberNameChars = 127;

}  // namespace

BOOL CEstimateMngr::LoadEstimate(std::wstring_view memberId, std::wstring_view memberName, int academyId,
                                 int estimateId, int task, int mode)
{
    m_state.m_loadFailure = 2;
    if (memberId.size() > kMaxMemberIdChars || memberName.size() > kMaxMemberNameChars)
        return FALSE;
    m_state.m_memberId = memberId;
    m_state.m_memberName = memberName;
    m_state.m_academyId = academyId;
    m_state.m_estimateId = estimateId;
    m_state.m_task = task;
    m_state.m_estimateMode = mode;
    m_state.m_info = {};
    m_state.m_questions.clear();
    m_state.m_allResults.clear();
    m_state.m_taskResults.clear();  // the rows an earlier sheet showed are no rows of this load
    m_state.m_submittedCurTask = 0;  // nor is its task submitted: the host says so for this one
    m_state.m_serverClock.reset();

    const CServerHandler server(m_state);
    const auto info = server.GetEstimateInfo(estimateId);
    if (!info) {
        m_state.m_loadFailure = 1;
        return FALSE;
    }
    if (!SetEstimateInfo(*info))
        return FALSE;
    const auto details = server.GetAllEstimateDetailInfo(estimateId);
    if (!details) {
        m_state.m_loadFailure = 1;
        return FALSE;
    }
    SetEstimateDetailInfo(*details);
    if (m_state.Schema() == EstimateSchema::Brand && m_state.m_questions.empty())
        return FALSE;
    // The student's own timed task counts its time between starts by the server's
    // clock; a server that cannot tell leaves the time since this computer's start.
    if (mode == 0 && task == 1 && m_state.m_info.limitTime > 0) {
        m_state.m_serverClock = server.ReadServerClock();
        if (!m_state.m_serverClock)
            platform::LogWriteln(FALSE, L"CEstimateMngr::LoadEstimate => the classroom server's clock could not be read");
    }
    // An attempt of this task whose outcome is not known is settled before the rows
    // are read: kept when it is stored whole, its part removed when it is not; while
    // the server cannot tell, its rows are not counted (IsSubmitted).
    SettleOwedRollback(m_state);
    const auto results = m_state.Schema() == EstimateSchema::Brand
                             ? server.GetEstimateMemberResultAllOstra(m_state.m_questions, memberId)
                             : server.GetEstimateMemberResultInfo(estimateId, memberId);
    if (!results) {
        m_state.m_loadFailure = 1;
        return FALSE;
    }
    SetEstimateMemberResultInfo(*results);
    m_state.m_loadFailure = 0;
    return TRUE;
}

std::optional<std::wstring> CEstimateMngr::ReadStoredResults() const
{
    const CServerHandler server(m_state);
    return m_state.Schema() == EstimateSchema::Brand
               ? server.GetEstimateMemberResultAllOstra(m_state.m_questions, m_state.m_memberId)
               : server.GetEstimateMemberResultInfo(m_state.m_estimateId, m_state.m_memberId);
}

void CEstimateMngr::SetStoredResults(std::wstring_view reply, int task)
{
    m_state.m_allResults.clear();
    SetEstimateMemberResultInfo(reply);
    SelectTaskResults(task);
}

int CEstimateMngr::LoadSubmittedFiles(int task)
{
    m_state.m_submittedFiles.clear();
    const auto reply = CServerHandler(m_state).GetEstimateMemberImageList(m_state.m_estimateId, task,
                                                                          m_state.m_memberId);
    if (!reply)
        return -1;
    GetSubmittedContentFileList(*reply);
    return static_cast<int>(m_state.m_submittedFiles.size());
}

BOOL CEstimateMngr::InsertEstimateMemberResult(int estimateId, int questionKey, std::wstring_view answer,
                                               int academyId, float score, std::wstring_view taskText,
                                               std::wstring_view memberName, std::wstring_view result,
                                               std::wstring_view memberId)
{
    const CServerHandler server(m_state);
    return server.Execute(server.Sql().InsertMemberResult(estimateId, questionKey, answer, academyId, score, taskText,
                                                          memberName, result, memberId));
}

BOOL CEstimateMngr::DeleteEstimateMemberResult(int key, int task, std::wstring_view memberId)
{
    const CServerHandler server(m_state);
    return server.Execute(server.Sql().DeleteMemberResult(key, task, memberId));
}

BOOL CEstimateMngr::UpdateEstimateMemberGradeValue(std::wstring_view grade, std::wstring_view memberId,
                                                   int estimateId, int questionKey, int task)
{
    const CServerHandler server(m_state);
    return server.Execute(server.Sql().UpdateMemberGrade(grade, estimateId, questionKey, task, memberId));
}

BOOL CEstimateMngr::InsertEstimateMemberImage(std::wstring_view memberId, int task, std::wstring_view serverPath,
                                              int estimateId)
{
    const CServerHandler server(m_state);
    return server.Execute(server.Sql().InsertMemberImage(estimateId, serverPath, task, memberId));
}

BOOL CEstimateMngr::DeleteEstimateMemberImage(int estimateId, int task, std::wstring_view memberId)
{
    const CServerHandler server(m_state);
    return server.Execute(server.Sql().DeleteMemberImage(estimateId, task, memberId));
}
