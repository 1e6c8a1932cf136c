#pragma once
// Text values placed inside a quoted SQL literal of the MySQL dialect.
#include <string>
#include <string_view>

// The value with each apostrophe doubled and each backslash escaped, so that inside
// '...' it reads back exactly as given and cannot end the literal.
std::wstring SqlEscape(std::wstring_view value);
