#pragma once
// Conversions between the suite's text forms: wchar_t (UTF-32 here) in interfaces,
// UTF-8 on the wire and in files, UTF-16LE where a byte layout is fixed.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

SUITE_EXPORT std::string ToUtf8(std::wstring_view text);
// Malformed UTF-8 becomes U+FFFD, one for each maximal part of a sequence that
// cannot be completed (the rule of the Unicode standard and of every browser):
// "E0 80 80" gives three, a sequence cut short at the end gives one.
SUITE_EXPORT std::wstring FromUtf8(std::string_view text);
// The same decoding into a caller buffer of `capacity` characters, always
// terminated, with whole characters only. Returns the characters written;
// `complete` (when given) tells whether all of `text` fit.
SUITE_EXPORT std::size_t FromUtf8ToBuffer(std::string_view text, wchar_t* buffer, std::size_t capacity,
                                          bool* complete = nullptr);
SUITE_EXPORT std::u16string ToUtf16(std::wstring_view text);
SUITE_EXPORT std::wstring FromUtf16(std::u16string_view text);
// UTF-16 units as the bytes of a UTF-16LE file, low byte first (no byte-order mark).
SUITE_EXPORT std::string Utf16LeBytes(std::u16string_view units);

// Copies text into a caller buffer of `capacity` characters, always terminated,
// truncated when it does not fit. Returns the number of characters copied.
SUITE_EXPORT std::size_t CopyToBuffer(wchar_t* buffer, std::size_t capacity, std::wstring_view text);

}  // namespace platform
