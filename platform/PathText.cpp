#include "platform/PathText.h"

#include <algorithm>
#include <type_traits>

namespace platform {

namespace {

template <typename Char>
std::basic_string_view<Char> NameAfterSeparator(std::basic_string_view<Char> path)
{
    for (std::size_t i = path.size(); i > 0; --i) {
        if (path[i - 1] == Char('/') || path[i - 1] == Char('\\'))
            return path.substr(i);
    }
    return path;
}

wchar_t Fold(wchar_t c)
{
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 0x20);  // Latin-1 capitals
    return c;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring_view FileNameOf(std::wstring_view path) { return NameAfterSeparator(path); }
std::string_view FileNameOf(std::string_view path) { return NameAfterSeparator(path); }

std::wstring ToLocalSeparators(std::wstring_view path)
{
    std::wstring local(path);
    std::replace(local.begin(), local.end(), L'\\', L'/');
    return local;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return Fold(x) == Fold(y); });
}

std::wstring FoldNoCase(std::wstring_view text)
{
    std::wstring folded(text);
    for (wchar_t& c : folded)
        c = Fold(c);
    return folded;
}

bool IsSafeName(std::wstring_view name)
{
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    return !name.empty() && name != L"." && name != L"..";
}

namespace {

template <typename Char>
bool ContainedPath(std::basic_string_view<Char> path)
{
    if (path.empty() || path.front() == Char('/') || path.front() == Char('\\'))
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && path[end] != Char('/') && path[end] != Char('\\')) {
            const auto c = static_cast<std::make_unsigned_t<Char>>(path[end]);
            if (c < 0x20 || c == 0x7F)
                return false;
            ++end;
        }
        auto segment = path.substr(start, end - start);
        while (!segment.empty() && (segment.front() == Char(' ') || segment.front() == Char('\t'))) segment.remove_prefix(1);
        while (!segment.empty() && (segment.back() == Char(' ') || segment.back() == Char('\t'))) segment.remove_suffix(1);
        const bool dots = !segment.empty() && segment.size() <= 2 &&
                          std::all_of(segment.begin(), segment.end(), [](Char c) { return c == Char('.'); });
        if (dots)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool IsContainedPath(std::wstring_view path) { return ContainedPath(path); }
bool IsContainedPath(std::string_view path) { return ContainedPath(path); }

}  // namespace platform
