#include "platform/FieldLine.h"

#include <algorithm>

namespace platform {

namespace {

template <typename Char>
bool FieldText(std::basic_string_view<Char> field)
{
    return std::none_of(field.begin(), field.end(), [](Char c) {
        const auto u = static_cast<std::make_unsigned_t<Char>>(c);
        return c == Char(',') || u < 0x20 || u == 0x7F;
    });
}

template <typename Char>
std::optional<std::vector<std::basic_string<Char>>> SplitLine(std::basic_string_view<Char> line, std::size_t count,
                                                               bool closed)
{
    std::vector<std::basic_string<Char>> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(Char(','), start);
        if (comma == std::basic_string_view<Char>::npos) {
            // What follows the last comma: the last field of an open line, nothing
            // at all in a closed one.
            if (closed && start != line.size())
                return std::nullopt;
            if (!closed)
                fields.emplace_back(line.substr(start));
            break;
        }
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
        if (fields.size() > count)
            return std::nullopt;
    }
    if (fields.size() != count)
        return std::nullopt;
    return fields;
}

bool IsSlash(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

bool IsFieldText(std::wstring_view field) { return FieldText(field); }
bool IsFieldText(std::string_view field) { return FieldText(field); }

bool JoinFieldLine(const std::vector<std::wstring>& fields, bool closed, std::wstring& line)
{
    std::wstring joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!IsFieldText(fields[i]))
            return false;
        joined += fields[i];
        if (closed || i + 1 < fields.size())
            joined += L',';
    }
    line = std::move(joined);
    return true;
}

std::optional<std::vector<std::wstring>> SplitFieldLine(std::wstring_view line, std::size_t count, bool closed)
{
    return SplitLine(line, count, closed);
}

std::optional<std::vector<std::string>> SplitFieldLine(std::string_view line, std::size_t count, bool closed)
{
    return SplitLine(line, count, closed);
}

bool IsInProductFolder(std::wstring_view folder, const std::vector<std::wstring_view>& products)
{
    if (folder.empty() || folder.front() != L'/')
        return false;
    std::vector<std::wstring_view> segments;
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !IsSlash(folder[end]))
            ++end;
        const std::wstring_view segment = folder.substr(start, end - start);
        if (!segment.empty()) {
            std::wstring_view bare = segment;
            while (!bare.empty() && (bare.front() == L' ' || bare.front() == L'\t')) bare.remove_prefix(1);
            while (!bare.empty() && (bare.back() == L' ' || bare.back() == L'\t')) bare.remove_suffix(1);
            if (bare == L"." || bare == L"..")
                return false;
            if (std::any_of(segment.begin(), segment.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; }))
                return false;
            segments.push_back(segment);
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const std::wstring_view number = segments[i + 1];
        if (std::find(products.begin(), products.end(), segments[i]) != products.end() &&
            std::all_of(number.begin(), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            return true;
    }
    return false;
}

}  // namespace platform
