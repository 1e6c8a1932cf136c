#include "markscan/EstimateMngr.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ftp/ferrowire/Ferrowire.h"
#include "common/PktParser.h"
#include "markscan/BoardFiles.h"
#include "markscan/EstimateReply.h"
#include "markscan/FileWhole.h"
#include "markscan/FtpAccount.h"
#include "platform/Format.h"

namespace {

bool IsBlankText(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t ch) { return ch == L' ' || (ch >= L'\t' && ch <= L'\r'); });
}

// An FTP connection that lives for one download operation.
class FtpSession {
public:
    explicit FtpSession(void* handle) : m_handle(handle) {}
    ~FtpSession() { Ferrowire_Disconnect(m_handle); }
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;
    void* Handle() const { return m_handle; }

private:
    void* m_handle;
};

// Replaces `target` with `source`.
bool MoveReplacing(const std::wstring& source, const std::wstring& target)
{
    std::error_code ec;
    std::filesystem::rename(markscan::FsPath(source), markscan::FsPath(target), ec);
    return !ec;
}

// Whether the downloaded file is all of the server's file. A server may end a
// transfer early and still report success: the size it names for the file must be
// the size that arrived; where it names none, the file must read whole by its kind,
// a check that gives up (the file then does not count) once the transfer's deadline
// passed.
bool ArrivedWhole(void* ftp, const std::wstring& serverPath, const std::wstring& local,
                  const markscan::Deadline* deadline)
{
    std::error_code ec;
    const std::uintmax_t arrived = std::filesystem::file_size(markscan::FsPath(local), ec);
    if (ec)
        return false;
    const long long named = Ferrowire_GetFileSize(ftp, serverPath.c_str());
    if (named >= 0)
        return static_cast<std::uintmax_t>(named) == arrived;
    return markscan::FileReadsWhole(markscan::FsPath(local),
                                    [deadline] { return deadline != nullptr && deadline->Passed(); });
}

// Downloads `serverPath` under a name of its own in `folder`, then moves it to
// `target`. No file the server names can take the place of another download, of the
// paper or of a page already in the folder; a failed download, and one that did not
// arrive whole, leaves `target` as it was.
bool DownloadInto(void* ftp, const std::wstring& serverPath, const std::wstring& folder, const std::wstring& target,
                  const markscan::Deadline* deadline)
{
    const std::wstring temporary = markscan::PrivateTemporaryFile(folder);
    if (temporary.empty())
        return false;
    std::error_code ec;
    std::filesystem::remove(markscan::FsPath(temporary), ec);  // the download makes it afresh
    if (Ferrowire_Download(ftp, serverPath.c_str(), temporary.c_str()) &&
        ArrivedWhole(ftp, serverPath, temporary, deadline) && MoveReplacing(temporary, target))
        return true;
    std::filesystem::remove(markscan::FsPath(temporary), ec);
    return false;
}

}  // namespace

bool CEstimateMngr::SetEstimateInfo(std::wstring_view reply)
{
    const auto records = markscan::SplitReply(reply);
    for (const auto& record : records)
        markscan::ReadEstimateInfo(record, m_state.m_webRoot, m_state.m_info);
    return !records.empty();
}

void CEstimateMngr::SetEstimateDetailInfo(std::wstring_view reply)
{
    for (const auto& record : markscan::SplitReply(reply)) {
        if (auto detail = markscan::ReadEstimateDetail(m_state.Schema(), record))
            m_state.m_questions.push_back(std::move(*detail));
    }
}

void CEstimateMngr::SetEstimateMemberResultInfo(std::wstring_view reply)
{
    const bool brand = m_state.Schema() == EstimateSchema::Brand;
    for (const auto& record : markscan::SplitReply(reply))
        m_state.m_allResults.push_back(brand ? markscan::ReadBrandResult(record) : markscan::ReadSiteResult(record));
    if (brand)
        markscan::ResolveResultQuestions(m_state.m_allResults, m_state.m_questions);
}

const stESTIMATE_DETAILtag* CEstimateMngr::QuestionByNumber(int sort) const
{
    const auto& questions = m_state.m_questions;
    const auto it = std::find_if(questions.begin(), questions.end(),
                                 [sort](const stESTIMATE_DETAILtag& q) { return q.sort == sort; });
    return it == questions.end() ? nullptr : &*it;
}

int CEstimateMngr::SelectTaskResults(int task)
{
    m_state.m_taskResults.clear();
    std::copy_if(m_state.m_allResults.begin(), m_state.m_allResults.end(), std::back_inserter(m_state.m_taskResults),
                 [task](const stESTIMATE_RESULTtag& r) { return r.task == task; });
    CarryEssayGrades(task);
    return 1;
}

void CEstimateMngr::CarryEssayGrades(int task)
{
    if (task < 1 || m_state.m_taskResults.empty())
        return;
    for (stESTIMATE_RESULTtag& row : m_state.m_taskResults) {
        const stESTIMATE_DETAILtag* question = QuestionByNumber(row.sort);
        if (!question || question->kind != ESTIMATE_KIND_ESSAY || !IsBlankText(row.grade))
            continue;
        const auto& all = m_state.m_allResults;
        const auto previous = std::find_if(all.rbegin(), all.rend(), [&](const stESTIMATE_RESULTtag& r) {
            return r.task == task - 1 && r.sort == row.sort;
        });
        if (previous != all.rend())
            row.grade = previous->grade;
    }
}

ScoreSum CEstimateMngr::SumScores() const
{
    ScoreSum sum;
    sum.rows = static_cast<int>(m_state.m_taskResults.size());
    for (const stESTIMATE_RESULTtag& row : m_state.m_taskResults) {
        const stESTIMATE_DETAILtag* question = QuestionByNumber(row.sort);
        if (!question)
            continue;
        sum.total += question->score;
        if (question->kind == ESTIMATE_KIND_ESSAY)
            sum.earned += markscan::ReadReal(row.grade);
        else if (row.wrong == 0)
            sum.earned += question->score;
    }
    return sum;
}

void* CEstimateMngr::ConnectFtp() const
{
    const markscan::FtpAccount account = markscan::FtpAccountFor(m_state.Schema());
    const markscan::Deadline* deadline = m_state.m_deadline;
    if (!deadline)
        return Ferrowire_Connect(m_state.m_ftpHost.c_str(), m_state.m_ftpPort, account.user.c_str(),
                                 account.password.c_str(), 0);
    if (deadline->Passed())
        return nullptr;
    return Ferrowire_ConnectCancellable(m_state.m_ftpHost.c_str(), m_state.m_ftpPort, account.user.c_str(),
                                        account.password.c_str(), &markscan::Deadline::PassedCheck,
                                        const_cast<markscan::Deadline*>(deadline));
}

BOOL CEstimateMngr::DownloadExamPaper(std::wstring& localPath)
{
    const std::wstring& paper = m_state.m_info.paperPath;
    const auto name = markscan::LocalFileName(paper);
    const std::wstring folder = markscan::GetBoardFilesFolder();
    if (!name || folder.empty())
        return FALSE;
    const std::wstring path = platform::FormatW(L"%s/%s", folder.c_str(), name->c_str());
    if (path.size() >= MAX_PATH)  // the callers' buffers hold MAX_PATH characters
        return FALSE;

    FtpSession ftp(ConnectFtp());
    if (!ftp.Handle())
        return FALSE;
    if (!DownloadInto(ftp.Handle(), paper, folder, path, m_state.m_deadline))
        return FALSE;
    localPath = path;
    return TRUE;
}

void CEstimateMngr::GetSubmittedContentFileList(std::wstring_view reply)
{
    CPktParser parser(PKT_FIELD_SEP, PKT_RECORD_SEP);
    parser.Parse(reply.data(), static_cast<int>(reply.size()));
    const std::wstring folder = markscan::GetBoardFilesFolder();
    if (folder.empty())
        return;
    FtpSession ftp(ConnectFtp());
    if (!ftp.Handle())
        return;
    int position = 0;
    for (const std::wstring& serverPath : parser.m_tokens) {
        ++position;
        const auto name = markscan::LocalFileName(serverPath);
        if (!name)
            continue;
        const std::wstring final = platform::FormatW(L"%s/페이지-%03d.%s", folder.c_str(), position,
                                                     markscan::FileExtension(*name).c_str());
        if (!DownloadInto(ftp.Handle(), serverPath, folder, final, m_state.m_deadline))
            continue;
        m_state.m_submittedFiles.push_back(final);
    }
}
