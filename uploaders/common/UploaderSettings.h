#pragma once
// What both uploaders read their settings from: the product section of
// "<program folder>/config/client.yol" and the switches of their line.
//
// A switch is one argument: a five-character name such as "/UID:", matched without
// regard to letter case, followed by its value, which is read with blanks removed at
// both ends.
#include <cstddef>
#include <string>
#include <string_view>

// "<program folder>/config/client.yol".
std::wstring ProductConfigFile();
// The value of `key` in section "PRODUCT" (read through a 500-character buffer) cut to
// `width` characters including the terminator; `fallback` when the key is missing.
std::wstring ReadProductString(const std::wstring& file, const wchar_t* key, std::size_t width,
                               const std::wstring& fallback = {});
// The value read as a number; `fallback` when the key is missing or empty.
int ReadProductInt(const std::wstring& file, const wchar_t* key, int fallback);

// True when the argument's first five characters are `name` (letter case ignored).
bool IsSwitch(std::wstring_view argument, std::wstring_view name);
// The value: the argument from its sixth character, blanks removed at both ends, cut
// to `width` characters including the terminator.
std::wstring SwitchText(std::wstring_view argument, std::size_t width);
// The value read as a number (TextToNumber).
int SwitchNumber(std::wstring_view argument);
// A number read the way _wtol reads it: blanks, a sign and decimal digits up to the
// first other character; no digits give 0; values beyond int saturate.
int TextToNumber(std::wstring_view text);

// The text without blanks (space, tab, line breaks) at both ends.
std::wstring TrimBlanks(std::wstring_view text);
