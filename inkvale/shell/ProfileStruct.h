#pragma once
// Binary records kept in an INI value, in the form of the Windows profile struct
// functions: every byte as two upper-case hexadecimal digits, then one more byte, the
// sum of all bytes modulo 256, as the check. A value reads back only when it has
// exactly the record's length, only hexadecimal digits and a matching check.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// The value text of a record.
std::wstring ProfileStructText(std::span<const std::uint8_t> bytes);
// The record of `size` bytes held by a value text; none when the text is not one.
std::optional<std::vector<std::uint8_t>> ParseProfileStruct(std::wstring_view text, std::size_t size);

// Writes the record as the value of `key` in `section`; FALSE when the file cannot be written.
BOOL WritePrivateProfileStructW(const wchar_t* section, const wchar_t* key, std::span<const std::uint8_t> bytes,
                                const wchar_t* file);
// Fills `out` with the record kept under `key`; FALSE, with `out` unchanged, when the
// key is missing or its value is not a record of out's size.
BOOL GetPrivateProfileStructW(const wchar_t* section, const wchar_t* key, std::span<std::uint8_t> out,
                              const wchar_t* file);
