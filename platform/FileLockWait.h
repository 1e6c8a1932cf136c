#pragma once
// Waiting on a file lock that another process may hold: never for ever, and never
// without a name for what holds it. A holder that hung (a board stopped while it wrote
// its list, a stopped debugger) keeps a flock(2) as long as it lives; a blocking
// flock would then hang the waiter with no word. Every flock the suite waits on goes
// through FlockWithin, which tries in short steps up to a bound and, when another holder
// keeps the lock past it, names that holder for the words the person is shown.
// (scripts/lock-waits, run by scripts/test, refuses a lock wait without a bound.)
#include <chrono>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Takes flock(fd, op) (LOCK_EX or LOCK_SH), trying again in short steps until it is
// had or `bound` has passed. True when held. False with errno set: EWOULDBLOCK when
// another holder kept it past the bound (`holders`, when given, then names it, as
// FlockHolders does), else the lock's own error.
SUITE_EXPORT bool FlockWithin(int fd, int op, std::chrono::milliseconds bound, std::wstring* holders = nullptr);

// The processes that hold a flock on the file open as `fd`, as /proc/locks lists them:
// "프로세스 4242 (quillpadhost)", several joined by ", "; "다른 프로그램" when none can
// be named (a holder on another computer, or /proc not readable).
SUITE_EXPORT std::wstring FlockHolders(int fd);

}  // namespace platform
