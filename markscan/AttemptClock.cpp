#include "markscan/AttemptClock.h"

#include <algorithm>

#include "platform/Clock.h"

namespace markscan {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// How far two counts of the same time may lie apart with no clock set: the server tells
// its time in whole seconds and a reading moves it on by whole seconds of the steady
// clock (each reading up to two seconds behind the moment it stands for, more by its
// reply's way back), and the time since this computer's start is read in whole seconds.
constexpr std::int64_t kCountsAgreeWithin = 3;

}  // namespace

TimeBetween TimeBetweenReadings(const ClockReading& then, const ClockReading& now)
{
    TimeBetween between;
    const bool byServer = then.server > 0 && now.server > 0;
    const auto floor = [&](std::int64_t seconds, TimeBetween::By by) {
        // Beside the server's count, this computer's counts more by no more than two
        // readings of the same time differ: the server's clock stands. Only one set back
        // or standing still leaves this computer's count above it by more.
        const std::int64_t over = by == TimeBetween::By::Server || !byServer ? 0 : kCountsAgreeWithin;
        if (between.by == TimeBetween::By::Nothing || seconds > between.seconds + over) {
            between.seconds = std::max<std::int64_t>(0, seconds);
            between.by = by;
        }
    };
    if (byServer)
        floor(now.server - then.server, TimeBetween::By::Server);
    if (!now.boot.empty() && now.up >= 0 && !then.boot.empty()) {
        if (then.boot == now.boot && then.up >= 0) {
            // Under the same start of this computer its count is one no one sets: a
            // server's count above it by more than readings of the same time differ
            // means the server's clock was moved ahead (put right, its zone or a
            // daylight-saving step), and that takes no time from the attempt.
            const std::int64_t sinceThen = now.up - then.up;
            if (between.by == TimeBetween::By::Server && between.seconds > sinceThen + kCountsAgreeWithin)
                between = {std::max<std::int64_t>(0, sinceThen), TimeBetween::By::Boot};
            else
                floor(sinceThen, TimeBetween::By::Boot);
        } else if (then.boot != now.boot) {
            floor(now.up, TimeBetween::By::NewBoot);
        }
    }
    return between;
}

ClockReading ReadClocks(const std::optional<ServerClock>& server)
{
    ClockReading now;
    if (server && server->seconds > 0) {
        const auto passed = std::chrono::duration_cast<std::chrono::seconds>(platform::SteadyNow() - server->at);
        now.server = server->seconds + std::max<std::int64_t>(0, passed.count());
    }
    if (const auto up = platform::SinceBoot()) {
        now.boot = platform::BootId();
        if (!now.boot.empty())
            now.up = std::chrono::duration_cast<std::chrono::seconds>(*up).count();
    }
    return now;
}

std::optional<std::int64_t> ServerSecondsOf(std::wstring_view text)
{
    // "YYYY-MM-DD HH:MM:SS": digits where the pattern has 'd', the rest as it stands.
    static constexpr std::wstring_view kPattern = L"dddd-dd-dd dd:dd:dd";
    if (text.size() != kPattern.size())
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= L'0' && text[i] <= L'9';
        if (kPattern[i] == L'd' ? !digit : text[i] != kPattern[i])
            return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t count) {
        std::int64_t value = 0;
        for (std::size_t i = at; i < at + count; ++i)
            value = value * 10 + (text[i] - L'0');
        return value;
    };
    const std::int64_t year = number(0, 4);
    const auto month = static_cast<unsigned>(number(5, 2));
    const auto day = static_cast<unsigned>(number(8, 2));
    const std::int64_t hour = number(11, 2);
    const std::int64_t minute = number(14, 2);
    const std::int64_t second = number(17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace markscan
