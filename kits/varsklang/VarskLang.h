#pragma once
// VarskLang: the suite's language texts, four languages keyed by numeric text id.
// The modules load it by name (platform::Module) and look texts up through its one
// export; a missing module or id leaves the caller's text as it was.
//
// The texts live in one UTF-8 table per language id beside the library, in
// "VarskLang/<language id>.txt": one text per line, the decimal id, a tab, the text;
// "\n", "\t" and "\\" stand for a line break, a tab and a backslash; lines starting
// with '#' and empty lines are skipped.
#include "platform/WinTypes.h"

extern "C" {

// The text `id` in language `languageId` (1042 Korean, 1041 Japanese, 2052 Chinese,
// 1033 English; other ids of the same primary language use that table). When that
// language has no such text, the English one is taken, as the system's resource
// loader falls back. Copies at most bufferMax - 1 characters and a terminator and
// returns the number copied; with a null buffer or bufferMax 0 returns the length of
// the whole text. 0 when no table has the id.
SUITE_EXPORT int VarskLang_LoadString(WORD languageId, UINT id, wchar_t* buffer, int bufferMax);

}
