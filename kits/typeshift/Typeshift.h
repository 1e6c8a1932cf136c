#pragma once
// Typeshift: the input-method switch that edits call when they take the focus.
//
// The stand-in records the requested mode on the window (the widget properties
// "typeshiftMode", "typeshiftValue" and "typeshiftOpen") and asks the input method to
// read the window's hints again, so an input method that follows them can switch; it
// changes no text and no focus.
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

extern "C" {

// Sets the input-method mode of `window` (a window of the calling thread). 1 when the
// window exists, 0 for a stale or foreign handle.
SUITE_EXPORT int Typeshift_SetIMEMode(HWND window, DWORD mode, DWORD value, BOOL open);

}
