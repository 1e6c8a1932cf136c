#include "markscan/Submission.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ftp/ferrowire/Ferrowire.h"
#include "markscan/BoardFiles.h"
#include "common/PktParser.h"
#include "markscan/EstimateMngr.h"
#include "markscan/EstimateReply.h"
#include "markscan/KeptSheets.h"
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
        if (ec || !Ferrowire_Upload(ftp, localPath.c_str(), serverPath.c_str()) ||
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

namespace markscan {

AttemptSettled SettleAttempt(CMarkscanState& state, const AttemptKey& attempt)
{
    SentRows sent;
    const bool sentKnown = ReadOwedRows(attempt, sent);
    const CServerHandler server(state);
    const bool brand = state.Schema() == EstimateSchema::Brand;
    const auto results = brand ? server.GetEstimateMemberResultAllOstra(state.m_questions, attempt.memberId)
                               : server.GetEstimateMemberResultInfo(attempt.estimateId, attempt.memberId);
    if (!results)
        return AttemptSettled::Unknown;
    const auto images = server.GetEstimateMemberImageList(attempt.estimateId, attempt.task, attempt.memberId);
    if (!images)
        return AttemptSettled::Unknown;
    std::vector<stESTIMATE_RESULTtag> rows;
    for (const auto& record : SplitReply(*results))
        rows.push_back(brand ? ReadBrandResult(record) : ReadSiteResult(record));
    if (brand)
        ResolveResultQuestions(rows, state.m_questions);
    std::vector<std::pair<int, std::wstring>> stored;
    for (const stESTIMATE_RESULTtag& row : rows)
        if (row.task == attempt.task)
            stored.emplace_back(row.sort, row.answerText);
    CPktParser parser(PKT_FIELD_SEP, PKT_RECORD_SEP);
    parser.Parse(images->data(), static_cast<int>(images->size()));
    std::vector<std::wstring> pages(parser.m_tokens.begin(), parser.m_tokens.end());
    std::erase_if(pages, [](const std::wstring& page) { return page.empty(); });
    std::sort(stored.begin(), stored.end());
    std::sort(pages.begin(), pages.end());
    std::sort(sent.answers.begin(), sent.answers.end());
    std::sort(sent.pages.begin(), sent.pages.end());

    if (stored.empty() && pages.empty())
        return ClearRollbackOwed(attempt) ? AttemptSettled::NotStored : AttemptSettled::Unknown;
    // Exactly the rows sent: the commit landed. Another attempt stored whole (one row
    // for each question, other answers), as from another computer, stays as well: it
    // is what the member submitted, and no later start may delete it.
    const bool ours = sentKnown && stored == sent.answers && pages == sent.pages;
    std::vector<int> numbers;
    for (const auto& row : stored)
        numbers.push_back(row.first);
    std::vector<int> questions;
    for (const stESTIMATE_DETAILtag& question : state.m_questions)
        questions.push_back(question.sort);
    std::sort(questions.begin(), questions.end());
    const bool otherWhole = !questions.empty() && numbers == questions && !(sentKnown && stored == sent.answers);
    if (ours || otherWhole)
        return ClearRollbackOwed(attempt) ? AttemptSettled::Stored : AttemptSettled::Unknown;
    // Part of an attempt (a server that stores each statement on its own): taken back.
    const RelaySession session(state);
    if (!session.Open() || !RollBack(state) || !ClearRollbackOwed(attempt))
        return AttemptSettled::Unknown;
    return AttemptSettled::NotStored;
}

}  // namespace markscan

BOOL InsertAnswers(CMarkscanState& state)
{
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    // The removal runs on a copy of the state that carries a wait of its own: the
    // submission's deadline may be what ended the attempt, and the interface thread
    // reads the state meanwhile.
    std::optional<markscan::Deadline> removalDeadline;  // from the failure on
    CMarkscanState removal = state;
    {
        const RelaySession session(state);
        if (!session.Open())
            return FALSE;
        // An earlier attempt whose outcome is not known has its rows removed first,
        // inside this attempt's transaction, so that no question is stored twice. The
        // mark, with the rows this attempt sends, goes to disk before the first
        // statement and stays until the attempt is settled; no attempt goes out
        // without it.
        const bool earlierOwed = markscan::IsRollbackOwed(attempt);
        if (!markscan::MarkRollbackOwed(attempt, markscan::SentRowsOf(state)))
            return FALSE;
        const CServerHandler server(state);
        const bool stored = server.Execute(markscan::CEstimateSql::BeginAttempt()) &&
                            (!earlierOwed || RollBack(state)) && InsertRows(state) &&
                            server.Execute(markscan::CEstimateSql::CommitAttempt());
        if (stored) {
            markscan::ClearRollbackOwed(attempt);
            return TRUE;
        }
        removalDeadline.emplace(markscan::kRemovalWait);
        if (removal.m_deadline)
            removal.m_deadline = &*removalDeadline;
        // The server drops an unfinished transaction when its session ends.
        CServerHandler(removal).Execute(markscan::CEstimateSql::CancelAttempt());
    }
    // The outcome is not known (a commit may have run after its answer was given up,
    // a server may store each statement on its own): settled at once by whether the
    // rows sent are stored, within a wait of its own. While that cannot be told (the
    // link is gone) the mark stays, and the next load or attempt settles it.
    return markscan::SettleAttempt(removal, attempt) == markscan::AttemptSettled::Stored ? TRUE : FALSE;
}

BOOL SettleOwedRollback(CMarkscanState& state)
{
    const markscan::AttemptKey attempt = markscan::AttemptOf(state, state.m_task);
    if (!markscan::IsRollbackOwed(attempt))
        return TRUE;
    const markscan::AttemptSettled settled = markscan::SettleAttempt(state, attempt);
    // A stored attempt is submitted: its kept sheet is no longer owed to anyone.
    if (settled == markscan::AttemptSettled::Stored)
        markscan::DropKeptSheet(attempt);
    return settled != markscan::AttemptSettled::Unknown ? TRUE : FALSE;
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
