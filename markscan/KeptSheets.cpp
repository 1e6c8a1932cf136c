#include "markscan/KeptSheets.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "markscan/AttemptFiles.h"
#include "platform/TextCodec.h"

namespace markscan {
namespace {

const AttemptFiles& Sheets()
{
    static const AttemptFiles sheets("Sheets");
    return sheets;
}

// The fields come in pairs: a question number and its answer, or one of these names
// and its value.
constexpr wchar_t kBegan[] = L"began";
constexpr wchar_t kRan[] = L"ran";
constexpr wchar_t kOver[] = L"over";
// What the clocks read when `ran` was taken: the server's time, this computer's start
// and the time since it.
constexpr wchar_t kSeen[] = L"seen";
constexpr wchar_t kBoot[] = L"boot";
constexpr wchar_t kUp[] = L"up";
// "ink:<row>" and the page's ink in hexadecimal.
constexpr std::wstring_view kInk = L"ink:";

std::wstring ToHex(const std::string& bytes)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::optional<std::string> FromHex(const std::wstring& text)
{
    const auto digit = [](wchar_t c) {
        return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1;
    };
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

template <typename Int>
bool ReadNumber(const std::wstring& field, Int& number)
{
    const std::string digits = platform::ToUtf8(field);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

bool KeepSheet(const AttemptKey& attempt, const KeptSheetRecord& sheet)
{
    std::vector<std::wstring> fields;
    for (const auto& [number, answer] : sheet.answers) {
        fields.push_back(std::to_wstring(number));
        fields.push_back(answer.substr(0, kMaxAnswerChars));
    }
    if (sheet.time != SheetTime{}) {
        fields.insert(fields.end(), {kBegan, std::to_wstring(sheet.time.began), kRan, std::to_wstring(sheet.time.ran),
                                     kOver, sheet.time.over ? L"1" : L"0"});
        const ClockReading& at = sheet.time.at;
        if (at.server > 0)
            fields.insert(fields.end(), {kSeen, std::to_wstring(at.server)});
        if (!at.boot.empty() && at.up >= 0)
            fields.insert(fields.end(), {kBoot, platform::FromUtf8(at.boot), kUp, std::to_wstring(at.up)});
    }
    for (const auto& [row, png] : sheet.ink) {
        if (png.empty())
            continue;
        fields.push_back(std::wstring(kInk) + std::to_wstring(row));
        fields.push_back(ToHex(png));
    }
    return Sheets().Write(attempt, fields);
}

bool DropKeptSheet(const AttemptKey& attempt) { return Sheets().Remove(attempt); }

KeptSheet ReadKeptSheet(const AttemptKey& attempt, KeptSheetRecord& sheet)
{
    std::vector<std::wstring> fields;
    switch (Sheets().Fields(attempt, fields)) {
    case AttemptFiles::Read::Absent: return KeptSheet::None;
    case AttemptFiles::Read::Unreadable: return KeptSheet::Unreadable;
    case AttemptFiles::Read::Found: break;
    }
    if (fields.size() % 2 != 0)
        return KeptSheet::Unreadable;
    KeptSheetRecord read;
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        const std::wstring& name = fields[i];
        const std::wstring& value = fields[i + 1];
        int over = 0;
        int number = 0;
        bool ok = true;
        if (name.starts_with(kInk)) {
            std::optional<std::string> png = FromHex(value);
            if (!ReadNumber(name.substr(kInk.size()), number) || !png || png->empty())
                return KeptSheet::Unreadable;
            read.ink[number] = std::move(*png);
            continue;
        }
        if (name == kBegan)
            ok = ReadNumber(value, read.time.began);
        else if (name == kRan)
            ok = ReadNumber(value, read.time.ran) && read.time.ran >= 0;
        else if (name == kOver)
            ok = ReadNumber(value, over) && (over == 0 || over == 1);
        else if (name == kSeen)
            ok = ReadNumber(value, read.time.at.server) && read.time.at.server > 0;
        else if (name == kUp)
            ok = ReadNumber(value, read.time.at.up) && read.time.at.up >= 0;
        else if (name == kBoot)
            ok = !value.empty() && value.size() <= 64 && (read.time.at.boot = platform::ToUtf8(value), true);
        else
            // An answer the sheet could not have written is not laid out on the sheet:
            // a text box holding megabytes takes minutes to lay out.
            ok = ReadNumber(name, number) && value.size() <= kMaxAnswerChars;
        if (!ok)
            return KeptSheet::Unreadable;
        if (name == kOver)
            read.time.over = over == 1;
        else if (name != kBegan && name != kRan && name != kSeen && name != kBoot && name != kUp)
            read.answers.emplace_back(number, value);
    }
    sheet = std::move(read);
    return KeptSheet::Found;
}

std::string KeptSheetPath(const AttemptKey& attempt) { return Sheets().PathOf(attempt); }

bool HasInk(const PaperInk& ink)
{
    return std::any_of(ink.begin(), ink.end(), [](const auto& page) { return !page.second.empty(); });
}

bool HasAnswer(const SheetAnswers& answers)
{
    return std::any_of(answers.begin(), answers.end(), [](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(),
                           [](wchar_t ch) { return ch != L' ' && (ch < L'\t' || ch > L'\r'); });
    });
}

}  // namespace markscan
