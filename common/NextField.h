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
// A text ends at its end or at its first NUL. NextTokenView is the wcstok-like member:
// it skips runs of delimiters. CPktParser (PktParser.h) is the third: it drops the
// text after the last separator instead. The views serve byte, wide and UTF-16 texts.
#include <optional>
#include <string_view>
#include <type_traits>

// The text from the start of `rest` up to the next character of `delimiters` (or the
// end); moves `rest` past that delimiter. Nothing once `atEnd` is set. `atEnd` must
// be false before the first call on a text.
template <typename Char>
std::optional<std::basic_string_view<Char>> NextFieldView(std::basic_string_view<Char>& rest,
                                                          std::type_identity_t<std::basic_string_view<Char>> delimiters,
                                                          bool& atEnd);

// The next token as wcstok finds it: delimiters before it are skipped, and it runs up to
// the next delimiter (`rest` then moves past that one) or to the text's end or first
// NUL. Nothing when only delimiters (or nothing) remain before the end.
template <typename Char>
std::optional<std::basic_string_view<Char>> NextTokenView(std::basic_string_view<Char>& rest,
                                                          std::type_identity_t<std::basic_string_view<Char>> delimiters);

// The same as NextFieldView over a terminated text: the returned text is a copy that
// stays valid until the next call on the same thread (each thread has its own). Null
// once `atEnd` is set or for a null text.
const wchar_t* NextField(const wchar_t*& cursor, const wchar_t* delimiters, bool& atEnd);
