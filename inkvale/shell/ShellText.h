#pragma once
// Reading numbers and folding case the way the shell's texts are read.
#include <optional>
#include <string>
#include <string_view>

// The decimal number at the start of `text` as wtol reads it: leading white space,
// an optional sign, then the digits up to the first other character. None when no
// digit follows. A value beyond 32 bits is held at the nearest 32-bit limit.
std::optional<int> LeadingNumber(std::wstring_view text);

// LeadingNumber, or 0 when the text does not start with a number.
int Wtol(std::wstring_view text);

// The text in lower case.
std::wstring LowerCase(std::wstring_view text);
