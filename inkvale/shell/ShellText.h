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
