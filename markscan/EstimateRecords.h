#pragma once
// What the answer-sheet library holds of one estimate (a test): its information row,
// its questions, the member's stored answers and the pages of a submission.
#include <optional>
#include <string>
#include <string_view>

// The two table sets: the brand tables ("qv_estimate", ...) or the site tables
// ("estimate", ...). The brand flag of the site settings picks one.
enum class EstimateSchema { Brand, Site };

// Question kinds.
constexpr int ESTIMATE_KIND_CHOICE = 0;  // multiple choice
constexpr int ESTIMATE_KIND_SHORT = 1;   // short answer
constexpr int ESTIMATE_KIND_ESSAY = 2;   // essay, graded by the teacher

// The kind of a question row's kind text; none for a text of neither schema's table.
std::optional<int> EstimateKindFromText(EstimateSchema schema, std::wstring_view text);

// The estimate row.
struct stESTIMATE_INFOtag {
    int id = 0;
    std::wstring title;
    int subjectId = 0;
    int academyId = 0;
    std::wstring paperPath;  // server path of the exam paper: web root + column, '/' only
    std::wstring tutorId;
    std::wstring tutorName;
    std::wstring createdAt;
    int limitTime = 0;  // minutes
};

// One question.
struct stESTIMATE_DETAILtag {
    int id = 0;  // question id
    int estimateId = 0;
    int sort = 0;  // question number
    int kind = ESTIMATE_KIND_CHOICE;
    std::wstring answer;  // correct answer
    float score = 0;
    std::wstring memberAnswer;  // filled by the answer sheet before a submission
};

// One stored answer of the member.
struct stESTIMATE_RESULTtag {
    int id = 0;  // site: row id; brand: question id
    int estimateId = 0;
    int sort = 0;  // question number
    std::wstring answerText;
    int wrong = 1;  // 0 correct, 1 wrong
    std::wstring grade;
    int task = 0;
    std::wstring userId;
    std::wstring userName;
    int academyId = 0;
    std::wstring createdAt;
};

// One page of a submission: the local file and, once uploaded, its server path.
struct stESTIMATE_CONTENTtag {
    std::wstring localPath;
    std::wstring serverPath;
};
