#pragma once
// Strokeloom: the ink surface a pen tablet draws on. A surface is bound to a canvas
// window; while enabled it takes the tablet's pen strokes inside its draw rectangle,
// shows the ink as it is drawn, and hands every finished stroke to the canvas as text
// ("x|y|x|y|...", client pixels) on the user-interface thread.
//
// An outside kit of the suite; this stand-in runs over Qt's tablet events. Without a
// tablet (no stylus among the input devices) Strokeloom_Create fails with -1: the
// board then stays with the mouse.
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class QCursor;

using StrokeloomFocusFn = int (*)(void* a, void* b, void* c);
using StrokeloomStrokeFn = int (*)(const wchar_t* text, int length, void* unused);
using HCURSOR = const QCursor*;

SUITE_EXPORT int Strokeloom_Create(HWND canvas, StrokeloomFocusFn focus, StrokeloomStrokeFn strokes);
SUITE_EXPORT void Strokeloom_Release(int id);
SUITE_EXPORT void Strokeloom_SetEnable(int id, BOOL enable);
SUITE_EXPORT void Strokeloom_SetCursor(int id, HCURSOR cursor);
SUITE_EXPORT void Strokeloom_SetPenColor(int id, COLORREF color);
SUITE_EXPORT void Strokeloom_SetPenAlpha(int id, int alpha);
SUITE_EXPORT void Strokeloom_SetPenWidth(int id, int width);
SUITE_EXPORT void Strokeloom_SetMaskPen(int id, BOOL mask);
SUITE_EXPORT void Strokeloom_IgnorePressure(int id, BOOL ignore);
SUITE_EXPORT void Strokeloom_SetDrawRect(int id, int left, int top, int right, int bottom);
SUITE_EXPORT void Strokeloom_Move(int id);

// Surface state, for the canvas and tests.
struct StrokeloomState {
    bool exists = false;
    bool enabled = false;
    COLORREF color = 0;
    int alpha = 0;
    int width = 1;
    bool mask = false;
    bool ignorePressure = false;
    RECT drawRect{0, 0, 0, 0};
    bool hasCursor = false;
};
SUITE_EXPORT StrokeloomState Strokeloom_GetState(int id);

// Whether a tablet is present; tests that drive tablet events themselves override it.
SUITE_EXPORT bool Strokeloom_TabletPresent();
SUITE_EXPORT void Strokeloom_OverrideTabletPresent(int present);  // -1 back to the real answer
