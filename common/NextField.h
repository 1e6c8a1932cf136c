#pragma once
// The field tokenizer of the record readers. Unlike wcstok it keeps empty fields:
// two delimiters in a row give an empty field, and a delimiter at the very end of
// the text gives one more, empty, field before the end is reported.
//
//     std::wstring_view rest = record;
//     bool atEnd = false;
//     while (const auto field = NextFieldView(rest, L"\x01\x02", atEnd))
//         fields.emplace_back(*field);   // a view into `record`
//
// A text ends at its end or at its first NUL. CPktParser (PktParser.h) is the other
// member of the family: it drops the text after the last separator instead.
#include <optional>
#include <string_view>

// The text from the start of `rest` up to the next character of `delimiters` (or the
// end); moves `rest` past that delimiter. Nothing once `atEnd` is set. `atEnd` must
// be false before the first call on a text.
std::optional<std::wstring_view> NextFieldView(std::wstring_view& rest, std::wstring_view delimiters, bool& atEnd);

// The same over a terminated text: the returned text is a copy that stays valid until
// the next call on the same thread (each thread has its own). Null once `atEnd` is set
// or for a null text.
const wchar_t* NextField(const wchar_t*& cursor, const wchar_t* delimiters, bool& atEnd);
