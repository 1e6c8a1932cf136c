#pragma once
// The uploaders' daily logs in the user's documents folder, one UTF-16LE file per day
// (common/DailyLog.h has the line form):
//   content uploader          <documents>/VELQUOR/Sendwell/Log/<yyyy>/<mmdd>AA.log
//   lecture-content uploader  <documents>/VELQUOR/Reelpost/Log/<yyyy>/<mmdd>.log
// Each program names its writer once at start; WriteLog then formats a message and
// hands it to that writer. A line that cannot be written is lost silently.
#include <string_view>

// Appends one line to the content uploader's log.
void WriteUploadLog(std::wstring_view message);
// Appends one line to the lecture-content uploader's log.
void WriteLectureUploadLog(std::wstring_view message);

using UploadLogWriter = void (*)(std::wstring_view message);
// The writer WriteLog hands its messages to; none (the default) drops them.
void SetUploadLogWriter(UploadLogWriter writer);

// Formats the message with the suite's format rules (cut to 40959 characters) and
// passes it to the program's writer, which puts it into its line unchanged ("%"
// included).
void WriteLog(const wchar_t* format, ...);
