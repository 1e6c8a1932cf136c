#pragma once
// The updater's own string table (ids 200 to 228) in English, Korean and Japanese.
// The calling thread's UI language picks the column: Korean (primary 0x12), Japanese
// (0x11), English for every other language.
#include <string>

#include "platform/Locale.h"
#include "platform/WinTypes.h"

// The text of `id`, empty for an unknown id.
std::wstring FreshetString(UINT id);
std::wstring FreshetString(UINT id, LANGID language);
