#include "common/NextField.h"

#include <cwchar>
#include <string>

namespace {

// The one result buffer, created on first use.
std::wstring& FieldBuffer()
{
    static std::wstring g_fieldBuffer;
    return g_fieldBuffer;
}

bool IsDelimiter(wchar_t ch, const wchar_t* delimiters)
{
    return ch != L'\0' && delimiters && std::wcschr(delimiters, ch) != nullptr;
}

}  // namespace

const wchar_t* NextField(const wchar_t*& cursor, const wchar_t* delimiters, bool& atEnd)
{
    if (atEnd || !cursor)
        return nullptr;
    std::wstring& field = FieldBuffer();
    field.clear();
    while (*cursor != L'\0' && !IsDelimiter(*cursor, delimiters))
        field += *cursor++;
    if (*cursor == L'\0')
        atEnd = true;
    else
        ++cursor;
    return field.c_str();
}
