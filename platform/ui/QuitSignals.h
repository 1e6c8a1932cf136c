#pragma once
// The polite end of a program: SIGTERM (a logout, a parent that ends it), SIGINT and
// SIGHUP call `handler` on the event loop of `context`'s thread, so the program can
// finish its work (a recording's file) and leave its loop in its own time. Each signal
// is caught once: the same signal again ends the program at once, as without a
// handler, so a program that hangs in its handler can still be ended.
#include <QObject>

#include <functional>

#include "platform/WinTypes.h"

namespace platform {

// One handler per process; a later call replaces it. The handler gets the signal.
SUITE_EXPORT void HandleQuitSignals(QObject* context, std::function<void(int)> handler);

}  // namespace platform
