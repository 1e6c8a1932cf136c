#include "markscan/Submission.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ftp/ferrowire/Ferrowire.h"
#include "markscan/BoardFiles.h"
#include "markscan/EstimateMngr.h"
#include "markscan/OwedRollbacks.h"
#include "markscan/ServerHandler.h"
#include "markscan/TransferDeadline.h"
#include "net/hallgate/Hallgate.h"
#include "platform/Format.h"
#include "platform/PathText.h"

namespace markscan {

std::wstring GetServerFolder(std::wstring_view serverPath)
{
    const std::size_t slash = serverPath.rfind(L'/');
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(serverPath.substr(0, slash));
}

std::optional<std::wstring> SubmissionFolder(std::wstring_view paperPath, std::wstring_view memberId,
                                             int estimateId)
{
    if (!platform::IsSafeName(memberId))
        return std::nullopt;
    return platform::FormatW(L"%s/%s/estimateid_%d", GetServerFolder(paperPath).c_str(),
                             std::wstring(memberId).c_str(), estimateId);
}

bool UploadPages(CMarkscanState& state)
{
    const std::optional<std::wstring> folder =
        SubmissionFolder(state.m_info.paperPath, state.m_memberId, state.m_estimateId);
    if (!folder)
        return false;
    void* ftp = CEstimateMngr(state).ConnectFtp();
    if (!ftp)
        return false;
    bool ok = true;
    for (stESTIMATE_CONTENTtag& page : state.m_contents.Contents()) {
        // A path from the board may be written with '\'; the file keeps its name.
        const std::wstring name(platform::FileNameOf(std::wstring_view(page.localPath)));
        if (!platform::IsSafeName(name)) {
            ok = false;
            break;
        }
        const std::wstring serverPath = platform::FormatW(L"%s/%s", folder->c_str(), name.c_str());
        const std::wstring localPath = platform::ToLocalSeparators(page.localPath);
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(FsPath(localPath), ec);
        // A server may confirm a store it did not keep (whole): the page counts as
        // uploaded only once the server names the size that was sent. A server that
        // names no size at all cannot confirm it either.
        // The folder is this student's own for this test: a page sent again replaces
        // the page of the earlier hand-in.
        if (ec || !Ferrowire_Replace(ftp, localPath.c_str(), serverPath.c_str()) ||
            Ferrowire_GetFileSize(ftp, serverPath.c_str()) != static_cast<long long>(bytes)) {
            ok = false;
            break;
        }
        page.serverPath = serverPath;
    }
    Ferrowire_Disconnect(ftp);
    return ok;
}

AnswerScore ScoreAnswer(const stESTIMATE_DETAILtag& question)
{
    if (question.kind == ESTIMATE_KIND_ESSAY)
        return {-1.0f, L"N"};
    if (question.memberAnswer == question.answer)
        return {question.score, L"Y"};
    return {0.0f, L"N"};
}

}  // namespace markscan

namespace {

// The classroom session of one submission step, closed however the step ends.
class RelaySession {
public:
    explicit RelaySession(const CMarkscanState& state)
    {
        // A transfer whose deadline passed opens no session any more.
        if (state.m_deadline && state.m_deadline->Passed())
            return;
        const unsigned port = static_cast<unsigned>(state.m_relayPort);
        m_open = Hallgate_ConnectToServer(state.m_relayHost.c_str(), port) != 0;
    }
    ~RelaySession()
    {
        if (m_open)
            Hallgate_DisconnectFromServer();
    }
    RelaySession(const RelaySession&) = delete;
    RelaySession& operator=(const RelaySession&) = delete;
    bool Open() const { return m_open; }

private:
    bool m_open = false;
};

// Removes what an attempt of the current task stored; true when every statement ran.
bool RollBack(CMarkscanState& state)
{
    CEstimateMngr mngr(state);
    bool ok = true;
    if (state.Schema() == EstimateSchema::Brand) {
        for (const stESTIMATE_DETAILtag& question : state.m_questions)
            ok = mngr.DeleteEstimateMemberResult(question.id, state.m_task, state.m_memberId) && ok;
    } else {
        ok = mngr.DeleteEstimateMemberResult(state.m_estimateId, state.m_task, state.m_memberId) && ok;
    }
    ok = mngr.DeleteEstimateMemberImage(state.m_estimateId, state.m_task, state.m_memberId) && ok;
    return ok;
}

bool InsertRows(CMarkscanState& state)
{
    CEstimateMngr mngr(state);
    const bool brand = state.Schema() == EstimateSchema::Brand;
    const std::wstring taskText = platform::FormatW(L"%d", state.m_task);
    for (const stESTIMATE_DETAILtag& question : state.m_questions) {
        const markscan::AnswerScore scored = markscan::ScoreAnswer(question);
        if (!mngr.InsertEstimateMemberResult(state.m_estimateId, brand ? question.id : question.sort,
                                             question.memberAnswer, state.m_academyId, scored.score, taskText,
                                             state.m_memberName, scored.result, state.m_memberId))
            return false;
    }
    for (const stESTIMATE_CONTENTtag& page : state.m_contents.Contents()) {
        if (!mngr.InsertEstimateMemberImage(state.m_memberId, state.m_task, page.serverPath, state.m_estimateId))
            return false;
    }
    return true;
}

}  // namespace

BOOL InsertAnswers(CMarkscanState& state)
{
    const RelaySession session(state);
    if (!session.Open())
        return FALSE;
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    // An earlier attempt whose outcome is not known has its rows removed first, inside
    // this attempt's transaction, so that no question is stored twice. The mark goes
    // to disk before the first statement and stays until the attempt is confirmed.
    const bool earlierOwed = markscan::IsRollbackOwed(attempt);
    markscan::MarkRollbackOwed(attempt);
    const CServerHandler server(state);
    const bool stored = server.Execute(markscan::CEstimateSql::BeginAttempt()) &&
                        (!earlierOwed || RollBack(state)) && InsertRows(state) &&
                        server.Execute(markscan::CEstimateSql::CommitAttempt());
    if (stored) {
        markscan::ClearRollbackOwed(attempt);
        return TRUE;
    }
    // The server drops an unfinished transaction when its session ends; the removal
    // also undoes the rows of a server that stored each statement on its own, and of
    // a commit that ran after its answer was given up. It goes out at once on this
    // session, behind the statements sent, with a wait of its own: the submission's
    // deadline may be what ended it, and a mark left on this computer alone would let
    // a start elsewhere count the rows. It runs on a copy of the state that carries
    // that wait, as the interface thread reads the state meanwhile. While it cannot be
    // sent (the link is gone) the mark stays, and the next load or attempt removes the
    // rows.
    const markscan::Deadline removalDeadline(markscan::kRemovalWait);
    CMarkscanState removal = state;
    if (removal.m_deadline)
        removal.m_deadline = &removalDeadline;
    CServerHandler(removal).Execute(markscan::CEstimateSql::CancelAttempt());
    if (RollBack(removal))
        markscan::ClearRollbackOwed(attempt);
    return FALSE;
}

BOOL SettleOwedRollback(CMarkscanState& state)
{
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    if (!markscan::IsRollbackOwed(attempt))
        return TRUE;
    const RelaySession session(state);
    if (!session.Open() || !RollBack(state))
        return FALSE;
    markscan::ClearRollbackOwed(attempt);
    return TRUE;
}

BOOL UpdateGrades(CMarkscanState& state)
{
    const RelaySession session(state);
    if (!session.Open())
        return FALSE;
    CEstimateMngr mngr(state);
    const bool brand = state.Schema() == EstimateSchema::Brand;
    for (const stESTIMATE_RESULTtag& row : state.m_taskResults) {
        const auto& questions = state.m_questions;
        const auto question = std::find_if(questions.begin(), questions.end(),
                                           [&](const stESTIMATE_DETAILtag& q) { return q.sort == row.sort; });
        if (question == questions.end() || question->kind != ESTIMATE_KIND_ESSAY)
            continue;
        const std::wstring grade = brand && row.grade.empty() ? std::wstring(L"0") : row.grade;
        if (!mngr.UpdateEstimateMemberGradeValue(grade, state.m_memberId, state.m_estimateId,
                                                 brand ? row.id : row.sort, state.m_task))
            return FALSE;
    }
    return TRUE;
}
