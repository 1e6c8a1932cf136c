#include "markscan/Submission.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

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
#include "platform/ModuleLog.h"
#include "platform/SessionTimings.h"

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
    // The page rows first: on a server that stores each statement on its own, the
    // answers are whole only once the pages are in (SettleAttempt relies on it).
    for (const stESTIMATE_CONTENTtag& page : state.m_contents.Contents()) {
        if (!mngr.InsertEstimateMemberImage(state.m_memberId, state.m_task, page.serverPath, state.m_estimateId))
            return false;
    }
    for (const stESTIMATE_DETAILtag& question : state.m_questions) {
        const markscan::AnswerScore scored = markscan::ScoreAnswer(question);
        if (!mngr.InsertEstimateMemberResult(state.m_estimateId, brand ? question.id : question.sort,
                                             question.memberAnswer, state.m_academyId, scored.score, taskText,
                                             state.m_memberName, scored.result, state.m_memberId))
            return false;
    }
    return true;
}

}  // namespace

namespace markscan {
namespace {

// The rows the server holds for the member's task: the answers (question number,
// answer) and the page paths; none when a query failed.
std::optional<SentRows> StoredRowsOf(const CServerHandler& server, const CMarkscanState& state,
                                     const AttemptKey& attempt)
{
    const bool brand = state.Schema() == EstimateSchema::Brand;
    const auto results = brand ? server.GetEstimateMemberResultAllOstra(state.m_questions, attempt.memberId)
                               : server.GetEstimateMemberResultInfo(attempt.estimateId, attempt.memberId);
    if (!results)
        return std::nullopt;
    const auto images = server.GetEstimateMemberImageList(attempt.estimateId, attempt.task, attempt.memberId);
    if (!images)
        return std::nullopt;
    std::vector<stESTIMATE_RESULTtag> rows;
    for (const auto& record : SplitReply(*results))
        rows.push_back(brand ? ReadBrandResult(record) : ReadSiteResult(record));
    if (brand)
        ResolveResultQuestions(rows, state.m_questions);
    SentRows stored;
    for (const stESTIMATE_RESULTtag& row : rows)
        if (row.task == attempt.task)
            stored.answers.emplace_back(row.sort, row.answerText);
    CPktParser parser(PKT_FIELD_SEP, PKT_RECORD_SEP);
    parser.Parse(images->data(), static_cast<int>(images->size()));
    stored.pages.assign(parser.m_tokens.begin(), parser.m_tokens.end());
    std::erase_if(stored.pages, [](const std::wstring& page) { return page.empty(); });
    std::sort(stored.answers.begin(), stored.answers.end());
    std::sort(stored.pages.begin(), stored.pages.end());
    return stored;
}

// A row for every question of the paper.
bool AnswersWhole(const SentRows& stored, const std::vector<stESTIMATE_DETAILtag>& questions)
{
    if (questions.empty())
        return false;
    return std::all_of(questions.begin(), questions.end(), [&](const stESTIMATE_DETAILtag& question) {
        return std::any_of(stored.answers.begin(), stored.answers.end(),
                           [&](const auto& row) { return row.first == question.sort; });
    });
}

// The rows of `a` and `b` are the same, whatever their order.
bool SameRows(SentRows a, SentRows b)
{
    std::sort(a.answers.begin(), a.answers.end());
    std::sort(b.answers.begin(), b.answers.end());
    std::sort(a.pages.begin(), a.pages.end());
    std::sort(b.pages.begin(), b.pages.end());
    return a.answers == b.answers && a.pages == b.pages;
}

// How long a submission waits for another computer's hold on the same attempt lock:
// within the wait for the lock query's own reply, so that the reply says which.
int AttemptLockWaitSeconds(const CMarkscanState& state)
{
    long long ms = platform::GetSessionTimings().siteSqlReplyMs - 2000;
    if (state.m_deadline)
        ms = std::min<long long>(ms, state.m_deadline->Left().count() - 2000);
    return static_cast<int>(std::max<long long>(0, ms / 1000));
}

// The attempt lock on the held session, let go when the step ends (the session's end
// lets it go as well).
class AttemptLock {
public:
    AttemptLock(const CServerHandler& server, int task, int waitSeconds) : m_server(server), m_task(task)
    {
        const std::optional<bool> taken = server.TakeAttemptLock(task, waitSeconds);
        m_held = taken.value_or(false);
        m_heldElsewhere = taken.has_value() && !*taken;
        if (!m_held)
            platform::LogWriteln(FALSE, L"markscan: the attempt lock of task %d was %s", task,
                                 taken ? L"held elsewhere past the wait" : L"not answered");
    }
    ~AttemptLock() { Release(m_server); }
    // Lets the lock go now, through `via` (a handler with a wait of its own).
    void Release(const CServerHandler& via)
    {
        if (std::exchange(m_held, false))
            via.ReleaseAttemptLock(m_task);
    }
    AttemptLock(const AttemptLock&) = delete;
    AttemptLock& operator=(const AttemptLock&) = delete;
    bool Held() const { return m_held; }
    // The server answered that another session held it all the wait.
    bool HeldElsewhere() const { return m_heldElsewhere; }

private:
    const CServerHandler& m_server;
    int m_task;
    bool m_held = false;
    bool m_heldElsewhere = false;
};

}  // namespace

AttemptSettled SettleAttempt(CMarkscanState& state, const AttemptKey& attempt, SentRows* storedRows)
{
    const std::optional<SentRows> stored = StoredRowsOf(CServerHandler(state), state, attempt);
    if (!stored)
        return AttemptSettled::Unknown;
    if (storedRows)
        *storedRows = *stored;
    if (stored->answers.empty() && stored->pages.empty())
        return ClearRollbackOwed(attempt) ? AttemptSettled::NotStored : AttemptSettled::Unknown;
    // A row for every question is an attempt stored whole: an attempt's page rows go
    // before its answers, so its answers are whole only once everything it sent is
    // stored. It stays, whoever sent it and whatever a file on this computer says
    // (the mark is the student's own file): no start may delete a submission.
    if (AnswersWhole(*stored, state.m_questions))
        return ClearRollbackOwed(attempt) ? AttemptSettled::Stored : AttemptSettled::Unknown;
    // Part of an attempt (a server that stores each statement on its own): taken back,
    // under the attempt lock and looked at again, since another computer of the same
    // student may be storing its attempt right now.
    const RelaySession session(state);
    if (!session.Open())
        return AttemptSettled::Unknown;
    const CServerHandler held(state, CServerHandler::Session::Held);
    const AttemptLock lock(held, attempt.task, AttemptLockWaitSeconds(state));
    if (!lock.Held())
        return AttemptSettled::Unknown;
    const std::optional<SentRows> now = StoredRowsOf(held, state, attempt);
    if (!now)
        return AttemptSettled::Unknown;
    if (storedRows)
        *storedRows = *now;
    if (AnswersWhole(*now, state.m_questions))
        return ClearRollbackOwed(attempt) ? AttemptSettled::Stored : AttemptSettled::Unknown;
    if (!RollBack(state) || !ClearRollbackOwed(attempt))
        return AttemptSettled::Unknown;
    return AttemptSettled::NotStored;
}

StoreOutcome StoreAttempt(CMarkscanState& state, const std::function<bool()>& uploadPages)
{
    const AttemptKey attempt = AttemptOf(state, state.m_task);
    SentRows sending;
    // The removal runs on a copy of the state that carries a wait of its own: the
    // submission's deadline may be what ended the attempt, and the interface thread
    // reads the state meanwhile.
    std::optional<Deadline> removalDeadline;  // from the failure on
    CMarkscanState removal;
    {
        const RelaySession session(state);
        if (!session.Open())
            return StoreOutcome::NotStored;
        const CServerHandler server(state, CServerHandler::Session::Held);
        // Whether the task is stored already is decided under the attempt lock, held from
        // before the pages go up to the end of the transaction that stores this attempt:
        // two computers (or two starts) of one student never both store one, and a second
        // one never puts its pages over the stored one's (the page names are the task's).
        // The lock is taken before the transaction, whose reads then see what the last
        // holder committed.
        AttemptLock lock(server, state.m_task, AttemptLockWaitSeconds(state));
        if (!lock.Held())
            return lock.HeldElsewhere() ? StoreOutcome::HeldElsewhere : StoreOutcome::NotStored;
        // A whole set stored: this attempt's own rows (a commit whose answer was lost,
        // tried again) are this attempt stored; any other is a submission made elsewhere.
        const auto storedWhole = [&](const SentRows& stored) {
            lock.Release(server);
            const bool ours = SameRows(stored, SentRowsOf(state));
            if (!ClearRollbackOwed(attempt))
                return StoreOutcome::NotStored;
            return ours ? StoreOutcome::Stored : StoreOutcome::StoredElsewhere;
        };
        if (uploadPages) {
            const std::optional<SentRows> before = StoredRowsOf(server, state, attempt);
            if (!before)
                return StoreOutcome::NotStored;
            if (AnswersWhole(*before, state.m_questions))
                return storedWhole(*before);
            if (!uploadPages())
                return StoreOutcome::PagesNotUploaded;
        }
        sending = SentRowsOf(state);
        removal = state;
        // The mark, with the rows this attempt sends, goes to disk before the first
        // statement and stays until the attempt is settled; no attempt goes out
        // without it.
        if (!MarkRollbackOwed(attempt, sending))
            return StoreOutcome::NotStored;
        const bool begun = server.Execute(CEstimateSql::BeginAttempt()) != FALSE;
        std::optional<SentRows> stored;
        if (begun)
            stored = StoredRowsOf(server, state, attempt);
        if (stored && AnswersWhole(*stored, state.m_questions)) {
            server.Execute(CEstimateSql::CancelAttempt());
            return storedWhole(*stored);
        }
        // A part of an attempt that did not land whole is removed first, inside this
        // attempt's transaction, so that no question is stored twice. Page rows go
        // before the answers (see SettleAttempt).
        const bool ok = stored && (stored->answers.empty() && stored->pages.empty() || RollBack(state)) &&
                        InsertRows(state) && server.Execute(CEstimateSql::CommitAttempt());
        if (ok) {
            lock.Release(server);
            ClearRollbackOwed(attempt);
            return StoreOutcome::Stored;
        }
        removalDeadline.emplace(kRemovalWait);
        if (removal.m_deadline)
            removal.m_deadline = &*removalDeadline;
        // The server drops an unfinished transaction when its session ends.
        const CServerHandler late(removal, CServerHandler::Session::Held);
        if (begun)
            late.Execute(CEstimateSql::CancelAttempt());
        lock.Release(late);
    }
    // The outcome is not known (a commit may have run after its answer was given up,
    // a server may store each statement on its own): settled at once by the rows
    // stored, within a wait of its own. While that cannot be told (the link is gone)
    // the mark stays, and the next load or attempt settles it.
    SentRows found;
    if (SettleAttempt(removal, attempt, &found) != AttemptSettled::Stored)
        return StoreOutcome::NotStored;
    return SameRows(found, sending) ? StoreOutcome::Stored : StoreOutcome::StoredElsewhere;
}

}  // namespace markscan

BOOL InsertAnswers(CMarkscanState& state)
{
    return markscan::StoreAttempt(state, nullptr) == markscan::StoreOutcome::Stored ? TRUE : FALSE;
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
