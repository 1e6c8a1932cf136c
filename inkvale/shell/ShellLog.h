#pragma once
// The shell's own daily log, for what must be kept when the console log is gone (an
// unhandled exception): <documents>/VELQUOR ZEPHA/Log/<year>/<month><day>.log, one
// UTF-16LE line per entry, each behind its own byte-order mark.
#include <string>
#include <string_view>

std::wstring ShellLogFolder();

// Formats one line with the suite's format rules and appends it.
void WriteShellLog(const wchar_t* format, ...);
// Appends one line; false when it could not be written (it is then lost).
bool AppendShellLogLine(std::wstring_view text);
