#pragma once
// SQL statement texts of the MySQL dialect, shared by every module that builds them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The value with each apostrophe doubled and each backslash escaped, so that inside
// '...' it reads back exactly as given and cannot end the literal.
std::wstring SqlEscape(std::wstring_view value);

// A value for one quoted "%s" of a statement format, escaped for the literal.
struct SqlQuoted {
    explicit SqlQuoted(std::wstring_view value) : text(SqlEscape(value)) {}
    const wchar_t* c_str() const { return text.c_str(); }
    std::wstring text;
};

// A built statement, or none when it must not be sent.
using SqlStatement = std::optional<std::wstring>;
// Longest statement sent; a longer one is refused rather than cut.
constexpr std::size_t kMaxStatementChars = 4095;

// The statement, or none when it is longer than kMaxStatementChars.
SqlStatement CheckedStatement(std::wstring statement);
