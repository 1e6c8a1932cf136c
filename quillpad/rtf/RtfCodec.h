#pragma once
// The essay's RTF form: what the manuscript paper reads and writes. An essay is plain
// text (lines separated by '\n'); the file is RTF that other word processors open.
//
// Reading takes the text of the document's groups: "\par" and "\line" end a line,
// "\tab" is a tab, "\uN" is a Unicode character (its "\ucN" fallback characters are
// skipped), and "\'hh" bytes and bytes above 127 are decoded in the code page that
// "\ansicpgN" declares (CP949 for Korean, through iconv). Destinations that hold no
// text (font, colour and style tables, pictures, "\*" groups) are skipped. A file
// whose groups do not balance, or whose "\binN" runs past the end, is unreadable.
//
// Writing gives ASCII RTF: characters beyond ASCII as "\uN" with a '?' fallback.
#include <optional>
#include <string>
#include <string_view>

namespace rtf {

// The text of an RTF document; nullopt when the bytes are not readable RTF. Empty
// input (or only white space) is an empty document.
std::optional<std::wstring> ReadRtf(std::string_view bytes);

// An RTF document of `text` in the font `face` of `halfPoints` size.
std::string WriteRtf(std::wstring_view text, std::wstring_view face, int halfPoints);

// Bytes of code page `codePage` ("\ansicpgN") as text; undecodable bytes become U+FFFD.
std::wstring DecodeCodePage(std::string_view bytes, int codePage);

}  // namespace rtf
