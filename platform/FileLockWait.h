#pragma once
// Waiting on a file lock that another process may hold: never for ever, never twice on
// a holder known stuck, and never without a name for what holds it. A holder that hung
// (a board stopped while it wrote its list, a stopped debugger) keeps a flock(2) as long
// as it lives; a blocking flock would then hang the waiter with no word. Every flock the
// suite waits on goes through FlockWithin, which tries in short steps up to a bound and,
// when another holder keeps the lock past it, names that holder for the words the person
// is shown, and remembers it: the process does not wait on the same holder again.
// (scripts/lock-waits, run by scripts/test, refuses a lock wait without a bound.)
#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Takes flock(fd, op) (LOCK_EX or LOCK_SH), trying again in short steps until it is
// had or `bound` has passed. True when held. False with errno set: EWOULDBLOCK when
// another holder kept it past the bound (`holders`, when given, then names it, as
// FlockHolders does), else the lock's own error.
//
// A holder that kept the lock past the bound is remembered as stuck for the rest of the
// process, by the file and the lock it holds (as /proc/locks lists it): a later call on
// the same file while that same lock is still held tries once and returns false at once
// (EWOULDBLOCK), as after the bound, with `knownStuck` (when given) true, so that the
// caller goes on without the lock as it did the first time and need not say it again.
// A try (a bound of 0) remembers nothing. `knownStuck` is false when this call waited
// its bound. A lock had again, or held by
// another holder, ends the memory: a new holder is waited on.
SUITE_EXPORT bool FlockWithin(int fd, int op, std::chrono::milliseconds bound, std::wstring* holders = nullptr,
                              bool* knownStuck = nullptr);

// Whether the file open as `fd` has a lock holder FlockWithin found stuck in this
// process (its memory of the holder, not asked again). Safe in a signal handler (fstat
// and atomic reads only): a fatal signal's log line then does not wait on it either.
SUITE_EXPORT bool FlockHolderKnownStuck(int fd) noexcept;
// Remembers from a signal handler that the lock on the file open as `fd` was kept past a
// bound, for FlockHolderKnownStuck (fstat and atomic writes only). FlockWithin does so
// itself.
SUITE_EXPORT void RememberFlockHolderStuck(int fd) noexcept;

// The live processes that hold the flock on the file open as `fd`: "프로세스 4242
// (quillpadhost)", several joined by ", ". /proc/locks names the process that took the
// lock, which may be gone while the lock lives on in a process that shares its open
// file (a child it forked, the shell of a `flock(1)`); the holders named are those whose
// open files carry the lock now (/proc/PID/fdinfo). "이름을 알 수 없는 다른 프로그램"
// when no live holder can be named (a holder on another computer, /proc not readable).
SUITE_EXPORT std::wstring FlockHolders(int fd);

}  // namespace platform
