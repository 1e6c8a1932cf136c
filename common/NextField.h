#pragma once
// The field tokenizer of the record readers. Unlike wcstok it keeps empty fields:
// two delimiters in a row give an empty field, and a delimiter at the very end of
// the text gives one more, empty, field before null comes back.
//
//     const wchar_t* cursor = record;
//     bool atEnd = false;
//     while (const wchar_t* field = NextField(cursor, L"\x01\x02", atEnd))
//         fields.emplace_back(field);   // copy: the text is reused by the next call
//
// The returned text lives in one buffer shared by every caller of the module; it is
// valid until the next call, so callers copy each field before asking for the next.

// The text from `cursor` up to the next character of `delimiters` (or the end);
// moves `cursor` past that delimiter. Null once `atEnd` is set or for a null text.
// `atEnd` must be false before the first call on a text.
const wchar_t* NextField(const wchar_t*& cursor, const wchar_t* delimiters, bool& atEnd);
