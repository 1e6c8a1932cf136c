#pragma once
// Splitting a text like a Windows command line (the rules of CommandLineToArgvW for
// arguments): blanks and tabs separate, double quotes group, 2n backslashes before a
// quote give n backslashes and the quote groups, 2n+1 give n backslashes and a literal
// quote, other backslashes are literal, and "" inside quotes is one literal quote.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

SUITE_EXPORT std::vector<std::wstring> SplitCommandLine(std::wstring_view text);

}  // namespace platform
