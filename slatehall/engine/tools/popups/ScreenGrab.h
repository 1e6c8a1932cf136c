#pragma once
// The board's own screen grabber, in place of an outside capture module. It takes the
// picture at once and reports the way a capture module does: it writes the JPEG file
// and then posts `message` to `notify` with lParam 1.
//
// What it grabs: the window `window` names when it is one of ours; else a top-level
// window whose title is `caption`; else, under an X server, the whole screen; else
// (no screen to read, e.g. offscreen) the board's window, rendered.
#include <functional>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "platform/WinTypes.h"

class QWidget;

// Nonzero when the capture was taken and its report posted; 0 when nothing could be
// grabbed or the file could not be written (nothing is posted then).
int ScreenGrab_StartCapture(int mode, HWND notify, UINT message, const std::wstring& path, const std::wstring& caption,
                            HWND window);

// The board's window for the grab without a screen; none by default.
void SetScreenGrabBoardWindow(std::function<QWidget*()> provider);
