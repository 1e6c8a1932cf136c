#pragma once
// The suite's formatter. The suite's format texts follow the Windows printf
// rules: in a wide format `%s`/`%c` take wide arguments and `%S`, `%hs`, `%hc`, `%C`
// narrow ones; in a narrow format it is the other way round. `%I64d`, `%I32d` and
// `%Id` name 64-bit, 32-bit and pointer-sized integers. A null string prints "(null)".
// Widths and precisions above 100000 count as 100000.
// Every format text of the suite goes through here, so code keeps its texts as they
// stand; string conversions are done here (UTF-8 for narrow text), independent of
// the C locale, and `%n` is never honoured.
#include <cstdarg>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

SUITE_EXPORT std::wstring VFormatW(const wchar_t* format, va_list args);
SUITE_EXPORT std::wstring FormatW(const wchar_t* format, ...);
SUITE_EXPORT std::string VFormatA(const char* format, va_list args);
SUITE_EXPORT std::string FormatA(const char* format, ...);

// swprintf_s-like: formats into a caller buffer of `capacity` characters, truncating.
// Returns the number of characters written (without the terminator).
SUITE_EXPORT int FormatToBuffer(wchar_t* buffer, std::size_t capacity, const wchar_t* format, ...);

}  // namespace platform
