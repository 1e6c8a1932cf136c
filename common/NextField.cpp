#include "common/NextField.h"

#include <string>

namespace {

template <typename Char>
bool EndsText(std::basic_string_view<Char> text, std::size_t at)
{
    return at == text.size() || text[at] == Char{};
}

}  // namespace

template <typename Char>
std::optional<std::basic_string_view<Char>> NextFieldView(std::basic_string_view<Char>& rest,
                                                          std::type_identity_t<std::basic_string_view<Char>> delimiters,
                                                          bool& atEnd)
{
    if (atEnd)
        return std::nullopt;
    std::size_t length = 0;
    while (!EndsText(rest, length) && delimiters.find(rest[length]) == std::basic_string_view<Char>::npos)
        ++length;
    const std::basic_string_view<Char> field = rest.substr(0, length);
    if (EndsText(rest, length)) {
        atEnd = true;
        rest = rest.substr(length);
    } else {
        rest.remove_prefix(length + 1);
    }
    return field;
}

template <typename Char>
std::optional<std::basic_string_view<Char>> NextTokenView(std::basic_string_view<Char>& rest,
                                                          std::type_identity_t<std::basic_string_view<Char>> delimiters)
{
    std::size_t start = 0;
    while (!EndsText(rest, start) && delimiters.find(rest[start]) != std::basic_string_view<Char>::npos)
        ++start;
    if (EndsText(rest, start)) {
        rest = rest.substr(start);
        return std::nullopt;
    }
    std::size_t end = start;
    while (!EndsText(rest, end) && delimiters.find(rest[end]) == std::basic_string_view<Char>::npos)
        ++end;
    const std::basic_string_view<Char> token = rest.substr(start, end - start);
    // Past the delimiter that ended the token; a NUL stays, so the next call finds none.
    rest = rest.substr(EndsText(rest, end) ? end : end + 1);
    return token;
}

#define NEXT_FIELD_INSTANTIATE(Char)                                                                                  \
    template std::optional<std::basic_string_view<Char>> NextFieldView<Char>(                                       \
        std::basic_string_view<Char>&, std::type_identity_t<std::basic_string_view<Char>>, bool&);                  \
    template std::optional<std::basic_string_view<Char>> NextTokenView<Char>(                                       \
        std::basic_string_view<Char>&, std::type_identity_t<std::basic_string_view<Char>>);
NEXT_FIELD_INSTANTIATE(char)
NEXT_FIELD_INSTANTIATE(wchar_t)
NEXT_FIELD_INSTANTIATE(char16_t)
#undef NEXT_FIELD_INSTANTIATE

const wchar_t* NextField(const wchar_t*& cursor, const wchar_t* delimiters, bool& atEnd)
{
    if (atEnd || !cursor)
        return nullptr;
    thread_local std::wstring field;
    std::wstring_view rest(cursor);
    const auto next = NextFieldView(rest, delimiters ? std::wstring_view(delimiters) : std::wstring_view(), atEnd);
    if (!next)
        return nullptr;
    field.assign(*next);
    cursor = rest.data();
    return field.c_str();
}
