#pragma once
// Switch lines as the suite's programs pass them to each other: one text in which
// blanks (space and tab) separate the words and double quotes group blanks into a
// word; the quotes themselves are not part of the word. A backslash has no special
// meaning, so paths and names pass unchanged. A word cannot hold a double quote.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

SUITE_EXPORT std::vector<std::wstring> SplitCommandLine(std::wstring_view text);

// The words joined into one line that SplitCommandLine splits back into the same
// words: a word that is empty or holds a blank is wrapped in double quotes. False
// when a word holds a double quote (it cannot be carried).
SUITE_EXPORT bool JoinCommandLine(const std::vector<std::wstring>& words, std::wstring& line);

}  // namespace platform
