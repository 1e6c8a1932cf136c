#pragma once
// The daily log files of the client shell's exception log and of the FTP wrapper:
// inside a log folder, one folder per year ("%04d") holding one file per day
// ("%02d%02d.log", month and day, with an optional suffix before ".log"). Each line is written as UTF-16LE
// "[%04d-%02d-%02d %02d:%02d:%02d] %s\r\n" with the local time, preceded by its own
// byte-order mark U+FEFF, so every line starts with one, not only the file's first.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Characters of the buffer a daily log text is formatted into, terminator included.
constexpr std::size_t DAILY_LOG_TEXT_LEN = 40960;

// The text formatted with the suite's format rules, cut to DAILY_LOG_TEXT_LEN - 1 characters.
std::wstring FormatDailyLogText(const wchar_t* format, va_list args);

// Appends one line to today's file under `logFolder`, creating the missing folders;
// `fileSuffix` goes between the day and ".log" ("AA": "0309AA.log"). The local time
// is read once for the folder, the file name and the stamp. Writers in this and
// other processes take turns on the file, so lines never interleave; a writer that keeps
// the file past a bound is named in the line written without it, and not waited on again
// by this process (platform::FlockWithin). False when the file cannot be written; the
// line is then lost.
bool AppendDailyLogLine(const std::wstring& logFolder, std::wstring_view text, std::wstring_view fileSuffix = {});
