#pragma once
// Percent coding of URL paths (downloads) and launch-payload values.
#include <string>
#include <string_view>

// Every byte except '/', the digits, the ASCII letters and '_' becomes '%' and two
// upper-case hexadecimal digits.
std::string UrlEncode(std::string_view text);
// '%' with two hexadecimal digits (either case) becomes that byte; everything else,
// '+' and a '%' without two digits after it included, is copied unchanged.
std::string UrlDecode(std::string_view text);
