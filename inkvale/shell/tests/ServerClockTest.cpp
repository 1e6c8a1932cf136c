// The title bar's clocks: the recording time and the server clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "inkvale/shell/ServerClock.h"
#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;

TEST(RecordTimeTest, HoursMinutesAndSecondsWithTheHoursWrappingAtADay)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"00:00:00"}, {59, L"00:00:59"}, {60, L"00:01:00"}, {3725, L"01:02:05"},
        {86399, L"23:59:59"}, {86400, L"00:00:00"}, {90000, L"01:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatRecordTime(seconds), text) << seconds;
}

// A monotonic clock that only moves when the test says so.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    CServerClock::MonotonicNow Source()
    {
        return [this] { return now; };
    }
};

SYSTEMTIME LocalFields(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return SYSTEMTIME{static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1),
                      static_cast<WORD>(tm.tm_wday), static_cast<WORD>(tm.tm_mday),
                      static_cast<WORD>(tm.tm_hour), static_cast<WORD>(tm.tm_min),
                      static_cast<WORD>(tm.tm_sec), 0};
}

// The server is ten minutes ahead of the PC; the PC's clock is then put three hours
// forward and later one day back. The clock keeps showing the server's time, moved
// on only by the time that passed.
TEST(ServerClockTest, KeepsTheServerTimeWhenThePcClockChanges)
{
    ManualClock monotonic;
    CServerClock clock(monotonic.Source());
    const std::time_t pcNow = std::chrono::system_clock::to_time_t(platform::Now());
    const std::time_t server = pcNow + 600;
    clock.Start(LocalFields(server));
    EXPECT_EQ(clock.Now(), server);

    platform::SetClockOffset(3h);
    monotonic.now += 5s;
    EXPECT_EQ(clock.Now(), server + 5);
    platform::SetClockOffset(-24h);
    monotonic.now += 1500ms;
    EXPECT_EQ(clock.Now(), server + 6);
    EXPECT_EQ(clock.Text(), FormatClockText(server + 6));
    platform::SetClockOffset(0ms);
}

TEST(ServerClockTest, AYearBefore1900CountsFromTheEpoch)
{
    ManualClock monotonic;
    CServerClock clock(monotonic.Source());
    clock.Start(SYSTEMTIME{1899, 12, 0, 31, 23, 59, 59, 0});
    EXPECT_EQ(clock.Now(), 0);
    monotonic.now += 42s;
    EXPECT_EQ(clock.Now(), 42);
}

// The text: date, AM or PM, the hour of that half day, and the weekday in the
// process's C locale.
TEST(ServerClockTest, TheTextShowsDateHalfDayTimeAndWeekday)
{
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        std::time_t time;
        const wchar_t* text;
    } cases[] = {
        {0, L"1970-01-01 AM 12:00:00 Thursday"},
        {3600, L"1970-01-01 AM 01:00:00 Thursday"},
        {12 * 3600 - 1, L"1970-01-01 AM 11:59:59 Thursday"},
        {12 * 3600, L"1970-01-01 PM 12:00:00 Thursday"},
        {1900000000, L"2030-03-17 PM 05:46:40 Sunday"},
        {24 * 3600 - 1, L"1970-01-01 PM 11:59:59 Thursday"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatClockText(c.time), c.text) << c.time;
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
