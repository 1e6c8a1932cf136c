#pragma once
// SYSTEMTIME as it appears in exported signatures, filled from the process clock.
#include "platform/Clock.h"
#include "platform/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

inline void GetLocalTime(SYSTEMTIME* time)
{
    const platform::LocalTime now = platform::GetLocalTime();
    *time = SYSTEMTIME{now.year, now.month, now.dayOfWeek, now.day, now.hour, now.minute, now.second, now.milliseconds};
}
