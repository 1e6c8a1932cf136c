#pragma once
// Pagetint: the image editor that a board runs on a picture before opening it as a
// page. The source file is never changed; the editor works on copies in
// "<local data>/Inkvale/ImageTemp" and hands back the path of the edited copy, which
// stays the caller's until the library unloads (the folder is then deleted).
//
// One editor at a time per process, on the UI thread (a QApplication must exist).
#include "platform/WinTypes.h"

// Runs the editor modally on the picture at `sourcePath`. On OK: 1, and the edited
// copy's full path with its terminator in `resultPath` (at least MAX_PATH characters).
// On Cancel, or when no edited copy could be made: 0, and `resultPath` is untouched.
SUITE_EXPORT int Pagetint_Convert(const wchar_t* sourcePath, wchar_t* resultPath);
// Nothing to do; kept for the callers' start-up and shut-down.
SUITE_EXPORT void Pagetint_Init();
SUITE_EXPORT void Pagetint_Release();
