#pragma once
// The estimate manager: loads one estimate for one member into the library state,
// picks the answers of one task for the sheet, sums the scores, fetches the exam
// paper and a task's submitted pages by FTP, and runs the answer statements of a
// submission. Everything runs on the caller's thread and blocks it for the database
// commands and the transfers.
#include <optional>
#include <string>
#include <string_view>

#include "markscan/MarkscanState.h"
#include "platform/WinTypes.h"

struct ScoreSum {
    float total = 0;   // sum of the question scores of the working rows
    float earned = 0;  // what the member earned of it
    int rows = 0;      // working rows
};

class CEstimateMngr {
public:
    explicit CEstimateMngr(CMarkscanState& state) : m_state(state) {}

    // Stores the member and the estimate and loads, in this order, the estimate row,
    // its questions and the member's stored answers; stops at the first failure.
    // An unknown estimate, or a brand estimate without questions, fails. The lists
    // of an earlier load are replaced, not added to.
    BOOL LoadEstimate(std::wstring_view memberId, std::wstring_view memberName, int academyId, int estimateId,
                      int task, int mode);

    // The parts of LoadEstimate that read a reply. SetEstimateInfo is false when the
    // reply holds no estimate row.
    bool SetEstimateInfo(std::wstring_view reply);
    void SetEstimateDetailInfo(std::wstring_view reply);
    void SetEstimateMemberResultInfo(std::wstring_view reply);

    // The member's stored answers of every task read from the server again (any
    // thread: reads the state only); none when the query failed.
    std::optional<std::wstring> ReadStoredResults() const;
    // Replaces the loaded answers with those of a ReadStoredResults reply and selects
    // the task's rows (SelectTaskResults).
    void SetStoredResults(std::wstring_view reply, int task);

    // Fills the working rows with the given task's answers and carries essay grades
    // over from the task before. Returns 1.
    int SelectTaskResults(int task);
    // Ungraded essay rows of the working list take the grade that the same question
    // received in task - 1 (the last such row loaded).
    void CarryEssayGrades(int task);
    ScoreSum SumScores() const;

    // Downloads the exam paper into the board files folder, replacing an earlier
    // copy; `localPath` gets its path on success. The paper counts only when it
    // arrived whole: the size the server names for it, or where it names none, the
    // paper's own structure (markscan::ReadsWhole). Within a transfer with a deadline
    // (the state's) the FTP connection gives up when that passes.
    BOOL DownloadExamPaper(std::wstring& localPath);
    // Queries a task's submitted pages and downloads them as "페이지-NNN.<ext>";
    // the number of pages downloaded, -1 when the query fails.
    int LoadSubmittedFiles(int task);
    // Downloads the pages named by an image-list reply (see LoadSubmittedFiles).
    void GetSubmittedContentFileList(std::wstring_view reply);

    // Statements of a submission; the caller holds the classroom connection.
    BOOL InsertEstimateMemberResult(int estimateId, int questionKey, std::wstring_view answer, int academyId,
                                    float score, std::wstring_view taskText, std::wstring_view memberName,
                                    std::wstring_view result, std::wstring_view memberId);
    BOOL DeleteEstimateMemberResult(int key, int task, std::wstring_view memberId);
    BOOL UpdateEstimateMemberGradeValue(std::wstring_view grade, std::wstring_view memberId, int estimateId,
                                        int questionKey, int task);
    BOOL InsertEstimateMemberImage(std::wstring_view memberId, int task, std::wstring_view serverPath,
                                   int estimateId);
    BOOL DeleteEstimateMemberImage(int estimateId, int task, std::wstring_view memberId);

    // An FTP connection of the site's account to the site's FTP server; null on failure.
    // Within a transfer with a deadline (the state's) it gives up when that passes.
    void* ConnectFtp() const;

private:
    const stESTIMATE_DETAILtag* QuestionByNumber(int sort) const;

    CMarkscanState& m_state;
};
