#pragma once
// Logging from a module: `Logger` is loaded by name once, on first use, and
// `Logger_Writeln` resolved by name; without the library every call is skipped.
#include "platform/WinTypes.h"

namespace platform {

// Formats with the Windows printf rules (Format.h) and writes one line through Logger_Writeln.
SUITE_EXPORT void LogWriteln(BOOL toFile, const wchar_t* format, ...);
// An export of the loaded Logger library, or null when it is missing.
SUITE_EXPORT void* LoggerExport(const char* name);

}  // namespace platform
