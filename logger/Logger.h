#pragma once
// The logging library. Other modules load it by the name "Logger" and resolve these
// exports by name; none of them returns a value or fails towards the caller.
#include "platform/WinTypes.h"

extern "C" {

// on: opens the console (here the process's standard error) unless one is open;
// off: forgets it. Width and height are the console screen-buffer size (kept, unused here).
SUITE_EXPORT void Logger_UseConsole(BOOL on, short width, short height);
// While no file is open, baseDir replaces the base folder; then on opens
// <base>/log/logger.log for appending unless it is open, off closes it.
SUITE_EXPORT void Logger_UseFile(BOOL on, const wchar_t* baseDir);
// Writes the formatted text (Windows wide format rules, platform/Format.h) without a line end.
SUITE_EXPORT void Logger_Write(BOOL toFile, const wchar_t* format, ...);
// Writes the formatted text and a line end. A line starts with "[hh:mm:ss]: ".
SUITE_EXPORT void Logger_Writeln(BOOL toFile, const wchar_t* format, ...);

}
