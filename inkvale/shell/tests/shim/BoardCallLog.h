#pragma once
// A forwarding shim over the board library and the writing board: a test program that
// links it (before the libraries) calls the real exports through it, and each call the
// main program makes is written to a log in order, as "NAME ARG ARG...". Calls that the
// libraries make of their own exports while a logged call runs are forwarded only.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

SUITE_EXPORT std::vector<std::string> BoardCallLog();
SUITE_EXPORT void ClearBoardCallLog();
// The logged calls whose text starts with `prefix`.
SUITE_EXPORT std::vector<std::string> BoardCallsStartingWith(const std::string& prefix);
// What QUILLPAD_GetHWPDocFileName answers instead of the writing board (the path of an
// HWP document that no HWP program here can open); an empty text forwards again.
SUITE_EXPORT void SetHwpDocFileNameAnswer(const std::wstring& path);
