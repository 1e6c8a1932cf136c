#include "platform/Clock.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>

#include <time.h>

namespace platform {
namespace {

// A program started with VARSK_WALL_CLOCK_OFFSET (whole seconds, maybe negative) sees
// its wall clock that far from the computer's: a clock set by hand, without changing
// the computer's clock for every other program.
std::int64_t StartingOffsetMs()
{
    const char* value = std::getenv("VARSK_WALL_CLOCK_OFFSET");
    if (!value || !*value)
        return 0;
    const std::string_view text(value);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds > 100LL * 365 * 86400 ||
        seconds < -100LL * 365 * 86400)
        return 0;
    return seconds * 1000;
}

std::atomic<std::int64_t> g_offsetMs{StartingOffsetMs()};
std::atomic<std::int64_t> g_steadyOffsetMs{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the offset is read in signal handlers");

}  // namespace

std::chrono::system_clock::time_point Now()
{
    return std::chrono::system_clock::now() + std::chrono::milliseconds(g_offsetMs.load());
}

std::chrono::steady_clock::time_point SteadyNow()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_steadyOffsetMs.load());
}

void SetSteadyOffset(std::chrono::milliseconds offset) { g_steadyOffsetMs.store(offset.count()); }

std::optional<std::chrono::milliseconds> SinceBoot()
{
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec)) +
           std::chrono::milliseconds(g_steadyOffsetMs.load());
}

std::string BootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    if (!std::getline(in, id) || id.size() != 36)
        return {};
    return id;
}

LocalTime GetLocalTime()
{
    const auto now = Now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return LocalTime{static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1),
                     static_cast<WORD>(tm.tm_wday), static_cast<WORD>(tm.tm_mday),
                     static_cast<WORD>(tm.tm_hour), static_cast<WORD>(tm.tm_min),
                     static_cast<WORD>(tm.tm_sec), static_cast<WORD>(ms < 0 ? ms + 1000 : ms)};
}

void SetClockOffset(std::chrono::milliseconds offset) { g_offsetMs.store(offset.count()); }

std::chrono::milliseconds ClockOffset() { return std::chrono::milliseconds(g_offsetMs.load()); }

std::time_t LocalTimeToTime(const LocalTime& when)
{
    std::tm tm{};
    tm.tm_year = when.year - 1900;
    tm.tm_mon = when.month - 1;
    tm.tm_mday = when.day;
    tm.tm_hour = when.hour;
    tm.tm_min = when.minute;
    tm.tm_sec = when.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void SetLocalClock(const LocalTime& when)
{
    const auto target = std::chrono::system_clock::from_time_t(LocalTimeToTime(when)) + std::chrono::milliseconds(when.milliseconds);
    const auto offset = std::chrono::ceil<std::chrono::milliseconds>(target - std::chrono::system_clock::now());
    SetClockOffset(offset);
}

}  // namespace platform
