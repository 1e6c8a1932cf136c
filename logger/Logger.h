#pragma once
// The logging library. Other modules load it by the name "Logger" and resolve these
// exports by name; none of them returns a value or fails towards the caller.
#include "platform/WinTypes.h"

extern "C" {

// on: opens the console unless one is open: the process's standard error, or, where the
// environment variable VARSK_LOG_DIR names a folder, the file "<program>.log" in it (the
// program's own name; the folder is made when missing); off: forgets it. Width and
// height are the console screen-buffer size (kept, unused here).
SUITE_EXPORT void Logger_UseConsole(BOOL on, short width, short height);
// While no file is open, baseDir replaces the base folder; then on opens
// <base>/log/logger.log for appending unless it is open, off closes it.
SUITE_EXPORT void Logger_UseFile(BOOL on, const wchar_t* baseDir);
// Writes the formatted text (Windows wide format rules, platform/Format.h) without a line end.
SUITE_EXPORT void Logger_Write(BOOL toFile, const wchar_t* format, ...);
// Writes the formatted text and a line end. A line starts with "[hh:mm:ss]: ".
SUITE_EXPORT void Logger_Writeln(BOOL toFile, const wchar_t* format, ...);

}
