#pragma once
// Wide text to the ANSI code page and back. The ANSI code page is UTF-8 here. Each
// call returns its own string, so threads never share a conversion buffer.
#include <string>
#include <string_view>

std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);
