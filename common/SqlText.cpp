#include "common/SqlText.h"

std::wstring SqlEscape(std::wstring_view value)
{
    std::wstring out;
    out.reserve(value.size());
    for (const wchar_t ch : value) {
        if (ch == L'\'')
            out += L"''";
        else if (ch == L'\\')
            out += L"\\\\";
        else
            out += ch;
    }
    return out;
}

SqlStatement CheckedStatement(std::wstring statement)
{
    if (statement.size() > kMaxStatementChars)
        return std::nullopt;
    return statement;
}
