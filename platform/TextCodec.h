#pragma once
// Conversions between the suite's text forms: wchar_t (UTF-32 here) in interfaces,
// UTF-8 on the wire and in files, UTF-16LE where a byte layout is fixed.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

SUITE_EXPORT std::string ToUtf8(std::wstring_view text);
SUITE_EXPORT std::wstring FromUtf8(std::string_view text);
SUITE_EXPORT std::u16string ToUtf16(std::wstring_view text);
SUITE_EXPORT std::wstring FromUtf16(std::u16string_view text);

// Copies text into a caller buffer of `capacity` characters, always terminated,
// truncated when it does not fit. Returns the number of characters copied.
SUITE_EXPORT std::size_t CopyToBuffer(wchar_t* buffer, std::size_t capacity, std::wstring_view text);

}  // namespace platform
