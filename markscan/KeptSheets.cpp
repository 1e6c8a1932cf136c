#include "markscan/KeptSheets.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "markscan/AttemptFiles.h"
#include "markscan/SheetSeal.h"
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
// Ends each group of fields with the group's seal (SheetSeal).
constexpr wchar_t kSeal[] = L"seal";
// "ink:<row>" and the page's ink in hexadecimal.
constexpr std::wstring_view kInk = L"ink:";
// The last group: how many groups come before it. Each group's seal vouches for the
// group alone; this one's tells a group taken out together with its seal.
constexpr wchar_t kGroups[] = L"groups";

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

bool KeepSheet(const AttemptKey& attempt, const KeptSheetRecord& sheet, std::string* keyProblem)
{
    if (keyProblem)
        keyProblem->clear();
    const std::optional<SheetSeal> seal = SheetSeal::Load(keyProblem);
    if (!seal)
        return false;
    std::vector<std::wstring> fields;
    // Each group of fields, then its seal.
    const auto add = [&](const std::vector<std::wstring>& group) {
        fields.insert(fields.end(), group.begin(), group.end());
        fields.insert(fields.end(), {kSeal, seal->Of(attempt, group)});
    };
    for (const auto& [number, answer] : sheet.answers)
        add({std::to_wstring(number), answer.substr(0, kMaxAnswerChars)});
    if (sheet.time != SheetTime{}) {
        std::vector<std::wstring> time{kBegan, std::to_wstring(sheet.time.began), kRan, std::to_wstring(sheet.time.ran),
                                       kOver, sheet.time.over ? L"1" : L"0"};
        const ClockReading& at = sheet.time.at;
        if (at.server > 0)
            time.insert(time.end(), {kSeen, std::to_wstring(at.server)});
        if (!at.boot.empty() && at.up >= 0)
            time.insert(time.end(), {kBoot, platform::FromUtf8(at.boot), kUp, std::to_wstring(at.up)});
        add(time);
    }
    for (const auto& [row, png] : sheet.ink) {
        if (!png.empty())
            add({std::wstring(kInk) + std::to_wstring(row), ToHex(png)});
    }
    add({kGroups, std::to_wstring(std::count(fields.begin(), fields.end(), std::wstring(kSeal)))});
    return Sheets().Write(attempt, fields);
}

bool DropKeptSheet(const AttemptKey& attempt) { return Sheets().Remove(attempt); }

namespace {

// Takes the fields of one sealed group into `read`. False for a value the sheet could
// not have written, or a second answer to a question, a second time or a second ink of
// a page: the group is then no group of this program's.
bool TakeGroup(const std::vector<std::wstring>& group, KeptSheetRecord& read)
{
    KeptSheetRecord taken = read;
    bool time = false;
    for (std::size_t i = 0; i + 1 < group.size(); i += 2) {
        const std::wstring& name = group[i];
        const std::wstring& value = group[i + 1];
        int number = 0;
        if (name.starts_with(kInk)) {
            std::optional<std::string> png = FromHex(value);
            if (!ReadNumber(name.substr(kInk.size()), number) || !png || png->empty() || taken.ink.contains(number))
                return false;
            taken.ink[number] = std::move(*png);
            continue;
        }
        int over = 0;
        bool ok = true;
        if (name == kBegan)
            ok = ReadNumber(value, taken.time.began);
        else if (name == kRan)
            ok = ReadNumber(value, taken.time.ran) && taken.time.ran >= 0;
        else if (name == kOver)
            ok = ReadNumber(value, over) && (over == 0 || over == 1) && (taken.time.over = over == 1, true);
        else if (name == kSeen)
            ok = ReadNumber(value, taken.time.at.server) && taken.time.at.server > 0;
        else if (name == kUp)
            ok = ReadNumber(value, taken.time.at.up) && taken.time.at.up >= 0;
        else if (name == kBoot)
            ok = !value.empty() && value.size() <= 64 && (taken.time.at.boot = platform::ToUtf8(value), true);
        else
            ok = ReadNumber(name, number) && value.size() <= kMaxAnswerChars &&
                 std::none_of(taken.answers.begin(), taken.answers.end(),
                              [&](const auto& answer) { return answer.first == number; }) &&
                 (taken.answers.emplace_back(number, value), true);
        if (!ok)
            return false;
        time = time || name == kBegan || name == kRan || name == kOver;
    }
    if (time) {
        // One time a sheet, whole: when it began, what it ran and whether it is over.
        if (read.timed || std::count(group.begin(), group.end(), std::wstring(kBegan)) != 1 ||
            std::count(group.begin(), group.end(), std::wstring(kRan)) != 1 ||
            std::count(group.begin(), group.end(), std::wstring(kOver)) != 1 || taken.time.began <= 0)
            return false;
        taken.timed = true;
    }
    read = std::move(taken);
    return true;
}

}  // namespace

KeptSheet ReadKeptSheet(const AttemptKey& attempt, KeptSheetRecord& sheet, std::string* keyProblem)
{
    std::vector<std::wstring> fields;
    switch (Sheets().Fields(attempt, fields)) {
    case AttemptFiles::Read::Absent: return KeptSheet::None;
    case AttemptFiles::Read::Unreadable: return KeptSheet::Unreadable;
    case AttemptFiles::Read::Found: break;
    }
    if (fields.size() % 2 != 0)
        return KeptSheet::Unreadable;
    // An answer the sheet could not have written is not laid out on the sheet (a text
    // box holding megabytes takes minutes to lay out), nor is its seal reckoned.
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        const std::wstring& name = fields[i];
        if (name != kSeal && !name.starts_with(kInk) && fields[i + 1].size() > kMaxAnswerChars)
            return KeptSheet::Unreadable;
    }
    // A sheet whose seals cannot be reckoned is said as one that cannot be checked, not
    // as one edited outside the program: nothing of it is taken, and nothing is told of it.
    const std::optional<SheetSeal> seal = SheetSeal::Load(keyProblem);
    if (!seal)
        return KeptSheet::Unchecked;
    KeptSheetRecord read;
    std::vector<std::wstring> group;
    std::size_t groups = 0;
    // The count of the groups before it, sealed, comes last, once.
    bool counted = false;
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        if (fields[i] != kSeal) {
            group.insert(group.end(), {fields[i], fields[i + 1]});
            continue;
        }
        // A group whose seal does not match is not taken: the program did not write it.
        const bool sealed = !group.empty() && seal->Matches(attempt, group, fields[i + 1]);
        if (!group.empty() && group.front() == kGroups) {
            std::size_t count = 0;
            if (!sealed || counted || group.size() != 2 || !ReadNumber(group[1], count) || count != groups)
                read.whole = false;
            counted = true;
        } else if (counted || !sealed || !TakeGroup(group, read)) {
            read.whole = false;
        }
        ++groups;
        group.clear();
    }
    if (!group.empty() || !counted)
        read.whole = false;  // fields after the last seal, or a group taken out with its seal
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
