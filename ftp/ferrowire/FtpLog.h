#pragma once
// The library's daily log: "<documents>/<sub-folder>/Log", sub-folder "VarskFTP"
// unless Ferrowire_Init named another.
#include <string>

void SetFtpLogFolderName(const wchar_t* name);
// Formats one daily log text (at most 40959 characters) and appends it.
void WriteLog(const wchar_t* format, ...);
// Appends one line to today's file; a file that cannot be written loses the line.
void AppendFtpLogLine(const std::wstring& text);
