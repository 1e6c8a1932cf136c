#include "markscan/OwedRollbacks.h"

#include <charconv>

#include "markscan/AttemptFiles.h"
#include "markscan/MarkscanState.h"
#include "platform/TextCodec.h"

namespace markscan {
namespace {

const AttemptFiles& Marks()
{
    static const AttemptFiles marks("Rollbacks");
    return marks;
}

bool ReadNumber(const std::wstring& text, std::size_t& number)
{
    const std::string digits = platform::ToUtf8(text);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

bool ReadNumber(const std::wstring& text, int& number)
{
    const std::string digits = platform::ToUtf8(text);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

AttemptKey AttemptOf(const CMarkscanState& state, int task)
{
    return {state.m_siteCode, state.m_estimateId, task, state.m_memberId};
}

SentRows SentRowsOf(const CMarkscanState& state)
{
    SentRows rows;
    for (const stESTIMATE_DETAILtag& question : state.m_questions)
        rows.answers.emplace_back(question.sort, question.memberAnswer);
    for (const stESTIMATE_CONTENTtag& page : state.m_contents.Contents())
        rows.pages.push_back(page.serverPath);
    return rows;
}

// The fields: the number of answers, each answer's question number and text, then
// the page paths.
bool MarkRollbackOwed(const AttemptKey& attempt, const SentRows& rows)
{
    std::vector<std::wstring> fields{std::to_wstring(rows.answers.size())};
    for (const auto& [number, answer] : rows.answers) {
        fields.push_back(std::to_wstring(number));
        fields.push_back(answer);
    }
    fields.insert(fields.end(), rows.pages.begin(), rows.pages.end());
    return Marks().Write(attempt, fields);
}

bool ClearRollbackOwed(const AttemptKey& attempt) { return Marks().Remove(attempt); }

bool IsRollbackOwed(const AttemptKey& attempt)
{
    std::vector<std::wstring> fields;
    return Marks().Fields(attempt, fields) != AttemptFiles::Read::Absent;
}

bool ReadOwedRows(const AttemptKey& attempt, SentRows& rows)
{
    std::vector<std::wstring> fields;
    if (Marks().Fields(attempt, fields) != AttemptFiles::Read::Found || fields.empty())
        return false;
    std::size_t count = 0;
    if (!ReadNumber(fields[0], count) || count > (fields.size() - 1) / 2)
        return false;
    SentRows read;
    for (std::size_t i = 0; i < count; ++i) {
        int number = 0;
        if (!ReadNumber(fields[1 + 2 * i], number))
            return false;
        read.answers.emplace_back(number, fields[2 + 2 * i]);
    }
    read.pages.assign(fields.begin() + static_cast<std::ptrdiff_t>(1 + 2 * count), fields.end());
    rows = std::move(read);
    return true;
}

}  // namespace markscan
