#pragma once
// The window timer that looks at a dialog's SessionWait. A dialog that asks for a kit
// session starts both; the timer looks twice a second and ends itself once the session
// is open or the wait has stopped (the session's answer came), and once the wait's time
// is up it ends itself and stops the wait, and the dialog gives up: a server that never
// answers cannot hold the dialog open. The dialog keeps the SessionWait (its session
// events stop it) and keeps its other timers off kSessionWaitTimer.
#include "common/filetransfer/FileTransferAgent.h"
#include "platform/ui/Messages.h"

// The timer's id on the dialog's window (its WM_TIMER's wParam).
inline constexpr UINT_PTR kSessionWaitTimer = 2;

// Starts `wait` and its timer on `window`: right after the session is asked for.
void StartSessionWaitTimer(HWND window, SessionWait& wait);
// Ends the timer (the dialog's OnDestroy).
void KillSessionWaitTimer(HWND window);
// The timer's WM_TIMER. True once the time is up: the timer has ended and the wait has
// stopped, and the dialog gives up. False otherwise; once `open` or once the wait has
// stopped, the timer has ended.
bool SessionWaitTimedOut(HWND window, SessionWait& wait, bool open);
