#include "inkvale/shell/ServerClock.h"

#include <cwchar>

#include "platform/Clock.h"
#include "platform/Format.h"

namespace {

constexpr int kFirstYear = 1900;

std::time_t LocalTimeValue(const SYSTEMTIME& time)
{
    const std::time_t value = platform::LocalTimeToTime(platform::LocalTime{
        time.wYear, time.wMonth, time.wDayOfWeek, time.wDay, time.wHour, time.wMinute, time.wSecond, 0});
    return value == static_cast<std::time_t>(-1) ? 0 : value;
}

}  // namespace

CServerClock::CServerClock(MonotonicNow now) : m_now(std::move(now)) {}

void CServerClock::Start(const SYSTEMTIME& serverTime)
{
    m_serverBase = serverTime.wYear >= kFirstYear ? LocalTimeValue(serverTime) : 0;
    m_localBase = m_now();
    m_started = true;
}

std::time_t CServerClock::Now() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(m_now() - m_localBase);
    return m_serverBase + static_cast<std::time_t>(elapsed.count());
}

std::wstring CServerClock::Text() const { return FormatClockText(Now()); }

std::wstring FormatClockText(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    wchar_t text[128] = {};
    // The half-day marker goes with the 12-hour hour: "PM 05:15:24", never "PM 17:15:24".
    const std::size_t length = std::wcsftime(text, std::size(text), L"%Y-%m-%d %p %I:%M:%S %A", &local);
    return std::wstring(text, length);
}

std::wstring FormatRecordTime(int seconds)
{
    return platform::FormatW(L"%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}
