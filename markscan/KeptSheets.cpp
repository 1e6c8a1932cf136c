#include "markscan/KeptSheets.h"

#include <algorithm>
#include <charconv>

#include "markscan/AttemptFiles.h"
#include "platform/TextCodec.h"

namespace markscan {
namespace {

const AttemptFiles& Sheets()
{
    static const AttemptFiles sheets("Sheets");
    return sheets;
}

}  // namespace

bool KeepSheet(const AttemptKey& attempt, const SheetAnswers& answers)
{
    std::vector<std::wstring> fields;
    for (const auto& [number, answer] : answers) {
        fields.push_back(std::to_wstring(number));
        fields.push_back(answer);
    }
    return Sheets().Write(attempt, fields);
}

bool DropKeptSheet(const AttemptKey& attempt) { return Sheets().Remove(attempt); }

KeptSheet ReadKeptSheet(const AttemptKey& attempt, SheetAnswers& answers)
{
    std::vector<std::wstring> fields;
    switch (Sheets().Fields(attempt, fields)) {
    case AttemptFiles::Read::Absent: return KeptSheet::None;
    case AttemptFiles::Read::Unreadable: return KeptSheet::Unreadable;
    case AttemptFiles::Read::Found: break;
    }
    if (fields.size() % 2 != 0)
        return KeptSheet::Unreadable;
    SheetAnswers read;
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        const std::string digits = platform::ToUtf8(fields[i]);
        int number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return KeptSheet::Unreadable;
        read.emplace_back(number, fields[i + 1]);
    }
    answers = std::move(read);
    return KeptSheet::Found;
}

std::string KeptSheetPath(const AttemptKey& attempt) { return Sheets().PathOf(attempt); }

bool HasAnswer(const SheetAnswers& answers)
{
    return std::any_of(answers.begin(), answers.end(), [](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(),
                           [](wchar_t ch) { return ch != L' ' && (ch < L'\t' || ch > L'\r'); });
    });
}

}  // namespace markscan
