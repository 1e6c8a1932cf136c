#pragma once
// Reading numbers and folding case the way the shell's texts are read.
#include <optional>
#include <string>
#include <string_view>

#include "platform/TextNumber.h"

// The decimal number at the start of a text as wtol reads it (none when no digit follows).
using platform::LeadingNumber;

// LeadingNumber, or 0 when the text does not start with a number.
int Wtol(std::wstring_view text);

// The text in lower case.
std::wstring LowerCase(std::wstring_view text);

// The text with its control characters written out ("\n", "\r", "\t", "\x1b", "\u2028"
// and so on), for a log line or a report line: a value from outside can then never
// start a line of its own.
std::wstring EscapeControls(std::wstring_view text);
