#include "common/NextField.h"

#include <cwchar>
#include <string>

std::optional<std::wstring_view> NextFieldView(std::wstring_view& rest, std::wstring_view delimiters, bool& atEnd)
{
    if (atEnd)
        return std::nullopt;
    std::size_t length = 0;
    while (length < rest.size() && rest[length] != L'\0' && delimiters.find(rest[length]) == std::wstring_view::npos)
        ++length;
    const std::wstring_view field = rest.substr(0, length);
    if (length == rest.size() || rest[length] == L'\0') {
        atEnd = true;
        rest = rest.substr(length);
    } else {
        rest.remove_prefix(length + 1);
    }
    return field;
}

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
