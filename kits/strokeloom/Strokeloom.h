#pragma once
// Strokeloom: the ink surface a pen tablet draws on. A surface is bound to a canvas
// window; while enabled it takes the tablet's pen strokes inside its draw rectangle,
// shows the ink as it is drawn, and hands every finished stroke to the canvas as text
// ("x|y|x|y|...", client pixels) on the user-interface thread.
//
// It runs over Qt's tablet events. Without a tablet (no stylus among the input
// devices) Strokeloom_Create fails with -1: the board then stays with the mouse.
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class QCursor;

using StrokeloomFocusFn = int (*)(void* a, void* b, void* c);
using StrokeloomStrokeFn = int (*)(const wchar_t* text, int length, void* unused);
using HCURSOR = const QCursor*;

int Strokeloom_Create(HWND canvas, StrokeloomFocusFn focus, StrokeloomStrokeFn strokes);
void Strokeloom_Release(int id);
void Strokeloom_SetEnable(int id, BOOL enable);
void Strokeloom_SetCursor(int id, HCURSOR cursor);
void Strokeloom_SetPenColor(int id, COLORREF color);
void Strokeloom_SetPenAlpha(int id, int alpha);
void Strokeloom_SetPenWidth(int id, int width);
void Strokeloom_SetMaskPen(int id, BOOL mask);
void Strokeloom_IgnorePressure(int id, BOOL ignore);
void Strokeloom_SetDrawRect(int id, int left, int top, int right, int bottom);
void Strokeloom_Move(int id);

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
StrokeloomState Strokeloom_GetState(int id);

// Whether a tablet is present; tests that drive tablet events themselves override it.
bool Strokeloom_TabletPresent();
void Strokeloom_OverrideTabletPresent(int present);  // -1 back to the real answer
