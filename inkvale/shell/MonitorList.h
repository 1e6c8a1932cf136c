#pragma once
// The screens of the display, for placing windows on the screen a point lies on.
#include <functional>
#include <vector>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize = 40;
    RECT rcMonitor;  // the whole screen
    RECT rcWork;     // without the panels and docks
    DWORD dwFlags = 0;
};

using MonitorEnumerator = std::function<std::vector<MONITORINFO>()>;

// The screens of the running GUI application in the display's order; none without one.
std::vector<MONITORINFO> EnumDisplayMonitors();

// Writes the whole rectangle of the first screen that holds `pt` (a rectangle holds
// its left and top edges, not its right and bottom ones) into `out`; `out` is left as
// it was when no screen holds the point. The screens are listed afresh at every call.
void GetMonitorRectAt(POINT pt, RECT& out, const MonitorEnumerator& enumerate = EnumDisplayMonitors);
