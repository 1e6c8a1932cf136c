#pragma once
// Paneshow: desktop sharing, an outside module of the suite. It shares the PC's screen
// with the class and tells its host about it with two messages posted to the window
// given to Paneshow_Init:
//   UM_SCREENSHARE_END     sharing ended (wParam 0)
//   UM_SCREENSHARE_CAMERA  the class asked for the camera viewer
//
// This build has no sharing service to reach: sharing never starts (Paneshow_Start
// answers 0 and Paneshow_IsStarted stays 0), so a host shows its start failure, and
// no message is ever posted. Every call is harmless in any order.
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

constexpr UINT UM_SCREENSHARE_END = 0x0400 + 9400;
constexpr UINT UM_SCREENSHARE_CAMERA = 0x0400 + 9401;

extern "C" {

// Takes the host window for the two messages; 1.
SUITE_EXPORT BOOL Paneshow_Init(HWND host);
// Starts sharing the screen; 1 when it runs. Here always 0.
SUITE_EXPORT BOOL Paneshow_Start(HWND host);
SUITE_EXPORT void Paneshow_Stop();
SUITE_EXPORT BOOL Paneshow_IsStarted();
// Ends the module's work with the host.
SUITE_EXPORT void Paneshow_Release();

}
