#include "markscan/EstimateReply.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "common/NextField.h"
#include "platform/PathText.h"
#include "common/PktParser.h"

namespace markscan {
namespace {

constexpr wchar_t kFieldDelimiters[] = {PKT_FIELD_SEP, PKT_RECORD_SEP, L'\0'};

bool IsBlank(wchar_t ch) { return ch == L' ' || (ch >= L'\t' && ch <= L'\r'); }

std::wstring_view SkipBlanks(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

wchar_t FoldAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

// Calls take(index, text) for every field the record carries.
template <typename Take>
void ForEachField(const ReplyRecord& record, Take take)
{
    for (std::size_t i = 0; i < record.size(); ++i)
        take(i, record[i]);
}

std::wstring NullAsEmpty(const std::wstring& text) { return text == L"(null)" ? std::wstring() : text; }

}  // namespace

std::vector<ReplyRecord> SplitReply(std::wstring_view reply)
{
    std::vector<ReplyRecord> records;
    // Records end at PKT_RECORD_SEP (empty ones are skipped); fields keep their empty ones.
    std::wstring_view restOfReply = reply;
    bool replyEnd = false;
    while (const auto text = NextFieldView(restOfReply, std::wstring_view(&PKT_RECORD_SEP, 1), replyEnd)) {
        if (text->empty())
            continue;
        ReplyRecord record;
        std::wstring_view rest = *text;
        bool atEnd = false;
        while (const auto field = NextFieldView(rest, kFieldDelimiters, atEnd))
            record.emplace_back(*field);
        records.push_back(std::move(record));
    }
    return records;
}

int ReadInt(std::wstring_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) {
        negative = text[0] == L'-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (const wchar_t ch : text) {
        if (ch < L'0' || ch > L'9')
            break;
        value = std::min(value * 10 + (ch - L'0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

float ReadReal(std::wstring_view text)
{
    text = SkipBlanks(text);
    if (!text.empty() && text[0] == L'+')
        text.remove_prefix(1);
    std::string narrow;
    for (const wchar_t ch : text.substr(0, 64)) {
        if (ch > 0x7F)
            break;
        narrow += static_cast<char>(ch);
    }
    float value = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return result.ec == std::errc() ? value : 0.0f;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return FoldAscii(x) == FoldAscii(y); });
}

void ReadEstimateInfo(const ReplyRecord& record, std::wstring_view webRoot, stESTIMATE_INFOtag& info)
{
    ForEachField(record, [&](std::size_t index, const std::wstring& field) {
        switch (index) {
        case 0: info.id = ReadInt(field); break;
        case 1: info.title = field; break;
        case 2: info.subjectId = ReadInt(field); break;
        case 3: info.academyId = ReadInt(field); break;
        case 4: {
            info.paperPath = platform::ToLocalSeparators(std::wstring(webRoot) + field);
            break;
        }
        case 5: info.tutorId = field; break;
        case 6: info.tutorName = field; break;
        case 7: info.createdAt = field; break;
        case 8: info.limitTime = ReadInt(field); break;
        default: break;
        }
    });
}

std::optional<stESTIMATE_DETAILtag> ReadEstimateDetail(EstimateSchema schema, const ReplyRecord& record)
{
    stESTIMATE_DETAILtag detail;
    bool kindKnown = false;
    ForEachField(record, [&](std::size_t index, const std::wstring& field) {
        switch (index) {
        case 0: detail.id = ReadInt(field); break;
        case 1: detail.estimateId = ReadInt(field); break;
        case 2: detail.sort = ReadInt(field); break;
        case 3:
            if (const auto kind = EstimateKindFromText(schema, field)) {
                detail.kind = *kind;
                kindKnown = true;
            }
            break;
        case 4: detail.answer = field; break;
        case 5: detail.score = ReadReal(field); break;
        default: break;
        }
    });
    if (!kindKnown)
        return std::nullopt;
    return detail;
}

stESTIMATE_RESULTtag ReadSiteResult(const ReplyRecord& record)
{
    stESTIMATE_RESULTtag result;
    ForEachField(record, [&](std::size_t index, const std::wstring& field) {
        switch (index) {
        case 0: result.id = ReadInt(field); break;
        case 1: result.estimateId = ReadInt(field); break;
        case 2: result.sort = ReadInt(field); break;
        case 3: result.answerText = field; break;
        case 4:
            if (field == L"Y")
                result.wrong = 0;
            else if (field == L"N")
                result.wrong = 1;
            break;
        case 5: result.grade = NullAsEmpty(field); break;
        case 6: result.task = ReadInt(field); break;
        case 7: result.userId = field; break;
        case 8: result.userName = field; break;
        case 9: result.academyId = ReadInt(field); break;
        case 10: result.createdAt = field; break;
        default: break;
        }
    });
    return result;
}

stESTIMATE_RESULTtag ReadBrandResult(const ReplyRecord& record)
{
    stESTIMATE_RESULTtag result;
    result.task = 1;
    result.grade = L"0";
    ForEachField(record, [&](std::size_t index, const std::wstring& field) {
        switch (index) {
        case 0: result.id = ReadInt(field); break;
        case 1:
            result.userId = field;
            result.userName = field;
            break;
        case 2: result.answerText = field; break;
        case 3: result.grade = (field.empty() || field == L"(null)") ? L"0" : field; break;
        case 4: result.createdAt = field; break;
        default: break;
        }
    });
    return result;
}

void ResolveResultQuestions(std::vector<stESTIMATE_RESULTtag>& results,
                            const std::vector<stESTIMATE_DETAILtag>& questions)
{
    for (stESTIMATE_RESULTtag& result : results) {
        const auto question = std::find_if(questions.begin(), questions.end(),
                                           [&](const stESTIMATE_DETAILtag& q) { return q.id == result.id; });
        if (question == questions.end())
            continue;
        result.sort = question->sort;
        result.wrong = EqualsIgnoringCase(result.answerText, question->answer) ? 0 : 1;
    }
}

}  // namespace markscan

std::optional<int> EstimateKindFromText(EstimateSchema schema, std::wstring_view text)
{
    struct KindText { int kind; const wchar_t* site; const wchar_t* brand; };
    static constexpr KindText kinds[] = {
        {ESTIMATE_KIND_CHOICE, L"N", L"객관식"},
        {ESTIMATE_KIND_SHORT, L"S", L"주관식 단답형"},
        {ESTIMATE_KIND_ESSAY, L"D", L"주관식 서술형"},
    };
    for (const KindText& k : kinds) {
        if (text == (schema == EstimateSchema::Site ? k.site : k.brand))
            return k.kind;
    }
    return std::nullopt;
}
