#pragma once
// Local wall-clock time for the whole process. Tests move it with SetClockOffset
// (every module shares this one clock), so code under test never changes for it; a
// program started with VARSK_WALL_CLOCK_OFFSET (seconds) begins with that offset.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// The fields of SYSTEMTIME.
struct LocalTime {
    WORD year;
    WORD month;      // 1..12
    WORD dayOfWeek;  // 0 = Sunday
    WORD day;        // 1..31
    WORD hour;
    WORD minute;
    WORD second;
    WORD milliseconds;
};

SUITE_EXPORT LocalTime GetLocalTime();
// The current time as a system clock value, with the offset applied.
SUITE_EXPORT std::chrono::system_clock::time_point Now();
// Moves the process clock by `offset` from the real time (zero restores it).
SUITE_EXPORT void SetClockOffset(std::chrono::milliseconds offset);
// The offset in force; safe to read in a signal handler (one lock-free load).
SUITE_EXPORT std::chrono::milliseconds ClockOffset();
// The moment a local time names (daylight saving decided by the system, milliseconds
// not counted); -1 when the C library cannot represent it.
SUITE_EXPORT std::time_t LocalTimeToTime(const LocalTime& when);
// Moves the process clock so that local time reads `when` now.
SUITE_EXPORT void SetLocalClock(const LocalTime& when);

// Time that only moves forward, at the pace of real time, whatever the wall clock is
// set to or moved by (CLOCK_MONOTONIC): what measures how long something has run. Tests
// move it with SetSteadyOffset, apart from the wall clock's offset.
SUITE_EXPORT std::chrono::steady_clock::time_point SteadyNow();
SUITE_EXPORT void SetSteadyOffset(std::chrono::milliseconds offset);

// Time since this computer started, time asleep included (CLOCK_BOOTTIME), moved by
// SetSteadyOffset as SteadyNow is: no one at the computer sets it, and it goes on while
// no program runs. None when the system cannot tell.
SUITE_EXPORT std::optional<std::chrono::milliseconds> SinceBoot();
// The id of this start of the computer (the kernel's boot id); empty when unknown.
// SinceBoot readings compare only under the same id.
SUITE_EXPORT std::string BootId();

}  // namespace platform
