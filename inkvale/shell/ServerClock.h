#pragma once
// The clocks of the title bar: the server clock in the status strip and the recording
// time beside the recording buttons.
//
// The server clock shows the classroom server's time. It reads the server's time once
// at start and from then on adds the time that has passed on a monotonic clock, so a
// change of the PC's clock during the run does not move it; the server is never asked
// again.
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "platform/SystemTime.h"

class CServerClock {
public:
    using MonotonicNow = std::function<std::chrono::steady_clock::time_point()>;

    // `now` is the monotonic clock the elapsed time is read from (tests put their own).
    explicit CServerClock(MonotonicNow now = &std::chrono::steady_clock::now);

    // Takes the server's time (local time fields, daylight saving decided by the
    // system) as the base. A year before 1900 makes the base 0, so the clock counts
    // from the epoch.
    void Start(const SYSTEMTIME& serverTime);
    bool Started() const { return m_started; }

    // The base plus the whole seconds elapsed since Start.
    std::time_t Now() const;
    // Now() as "%Y-%m-%d %p %I:%M:%S %A" in local time (the hour of the half day after
    // its AM/PM marker), in the C locale of the process (AM/PM and the weekday follow it).
    std::wstring Text() const;

private:
    MonotonicNow m_now;
    std::time_t m_serverBase = 0;
    std::chrono::steady_clock::time_point m_localBase;
    bool m_started = false;
};

// A time as the server clock shows it.
std::wstring FormatClockText(std::time_t time);

// The recording time of `seconds` recorded: "%02d:%02d:%02d" of the hours modulo 24,
// the minutes and the seconds.
std::wstring FormatRecordTime(int seconds);
