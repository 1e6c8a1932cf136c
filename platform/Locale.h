#pragma once
// Language ids as the suite's interfaces use them (Windows LANGID: primary language
// in the low 10 bits, sub-language above), the user's default language and the
// calling thread's UI language, which decides the language of the texts the
// language module gives out.
#include "platform/WinTypes.h"

using LANGID = WORD;
using LCID = DWORD;

constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }
constexpr WORD SUBLANGID(LANGID id) { return static_cast<WORD>(id >> 10); }

namespace platform {

// The language of the user's locale (LC_ALL, then LC_MESSAGES, then LANG), for
// example "ko_KR.UTF-8" gives 0x0412 and "en_GB" 0x0809; "C", unset or unknown
// locales give 0x0409.
SUITE_EXPORT LANGID GetUserDefaultLangID();

// The UI language of the calling thread: the value last set on this thread, or the
// user's default language when none was set. Setting 0 goes back to the default.
SUITE_EXPORT LANGID SetThreadUILanguage(LANGID id);
SUITE_EXPORT LANGID GetThreadUILanguage();

// The locale id of the calling thread (the language id, sort order 0); the user's
// default language until set.
SUITE_EXPORT BOOL SetThreadLocale(LCID locale);
SUITE_EXPORT LCID GetThreadLocale();

}  // namespace platform
