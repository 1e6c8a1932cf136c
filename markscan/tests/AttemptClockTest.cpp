// The time between two starts of a timed attempt: by the classroom server where both
// readings hold its time, the time since this computer's start as the floor (by more
// than readings of the same time differ), never below zero, never from the wall clock.
#include <gtest/gtest.h>

#include <chrono>

#include "markscan/AttemptClock.h"
#include "platform/Clock.h"

namespace {

using markscan::ClockReading;
using By = markscan::TimeBetween::By;

TEST(AttemptClock, TheTimeBetweenTwoReadings)
{
    const std::string boot = "8c7b5a34-1d2e-4f60-9a8b-0c1d2e3f4a5b";
    const std::string other = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
    const struct {
        const char* name;
        ClockReading then, now;
        std::int64_t seconds;
        By by;
    } cases[] = {
        {"the server's count", {1000, boot, 50}, {1030, boot, 80}, 30, By::Server},
        // Whole seconds read at different moments: the two clocks lie a few seconds apart
        // with neither set, and the server's count stands.
        {"the start's count a second more: the server's", {1000, boot, 50}, {1030, boot, 81}, 30, By::Server},
        {"the start's count three seconds more: the server's", {1000, boot, 50}, {1030, boot, 83}, 30, By::Server},
        {"the start's count four seconds more: the server's clock stood still", {1000, boot, 50}, {1030, boot, 84}, 34,
         By::Boot},
        {"a new start's time three seconds more: the server's", {1000, boot, 5000}, {1010, other, 13}, 10, By::Server},
        {"a new start's time four seconds more", {1000, boot, 5000}, {1010, other, 14}, 14, By::NewBoot},
        {"the server's clock put back: the time since the start is the floor", {1000, boot, 50}, {400, boot, 90}, 40,
         By::Boot},
        // Under the same start the time since it stands: the server's clock moved ahead
        // (put right, its zone changed, a daylight-saving step) takes no time.
        {"the server's clock put ahead an hour: the start's count", {1000, boot, 50}, {4648, boot, 66}, 16, By::Boot},
        {"the server's clock four seconds ahead of the start's: the start's", {1000, boot, 50}, {1034, boot, 80}, 30,
         By::Boot},
        {"the server's clock put ahead, the computer started again: the server's", {1000, boot, 5000},
         {4600, other, 90}, 3600, By::Server},
        {"no server now: the time since the start", {1000, boot, 50}, {0, boot, 85}, 35, By::Boot},
        {"no server then", {0, boot, 50}, {1030, boot, 85}, 35, By::Boot},
        {"no server, the computer started again: at least the time since", {1000, boot, 5000}, {0, other, 20}, 20,
         By::NewBoot},
        {"the server counts more than the new start's time", {1000, boot, 5000}, {1600, other, 20}, 600, By::Server},
        {"no server, no start known then: nothing", {0, "", -1}, {0, boot, 20}, 0, By::Nothing},
        {"no server, no start known now: nothing", {0, boot, 50}, {0, "", -1}, 0, By::Nothing},
        {"the server gone back, no start known: never below zero", {1000, "", -1}, {900, "", -1}, 0, By::Server},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const markscan::TimeBetween between = markscan::TimeBetweenReadings(c.then, c.now);
        EXPECT_EQ(between.seconds, c.seconds);
        EXPECT_EQ(between.by, c.by);
    }
}

// The wall clock moves none of the readings; the steady clock's passing moves both the
// server's time as read and the time since the start.
TEST(AttemptClock, ReadingsFollowTheSteadyClockNotTheWallClock)
{
    using namespace std::chrono_literals;
    const markscan::ServerClock server{1'000'000, platform::SteadyNow()};
    const ClockReading before = markscan::ReadClocks(server);
    ASSERT_FALSE(before.boot.empty());
    ASSERT_GE(before.up, 0);
    EXPECT_EQ(before.server, 1'000'000);

    platform::SetClockOffset(-1h);
    platform::SetSteadyOffset(30s);
    const ClockReading after = markscan::ReadClocks(server);
    platform::SetClockOffset(0ms);
    platform::SetSteadyOffset(0ms);
    EXPECT_EQ(after.boot, before.boot);
    EXPECT_NEAR(after.server - before.server, 30, 1);
    EXPECT_NEAR(after.up - before.up, 30, 1);
    EXPECT_EQ(markscan::ReadClocks(std::nullopt).server, 0);
}

TEST(AttemptClock, ServerTimeTexts)
{
    EXPECT_EQ(markscan::ServerSecondsOf(L"1970-01-01 00:00:00"), 0);
    EXPECT_EQ(markscan::ServerSecondsOf(L"2026-12-17 13:20:05"), 1797513605);
    EXPECT_EQ(*markscan::ServerSecondsOf(L"2024-03-01 00:00:00") - *markscan::ServerSecondsOf(L"2024-02-28 23:59:59"),
              86401);
    for (const wchar_t* bad : {L"", L"2026-12-17", L"2026-12-17 13:20:05.5", L"2026/12/17 13:20:05",
                               L"2026-13-17 13:20:05", L"2026-12-17 24:00:00", L"1969-12-31 23:59:59",
                               L"20a6-12-17 13:20:05"})
        EXPECT_FALSE(markscan::ServerSecondsOf(bad).has_value()) << std::wstring(bad).size();
}

}  // namespace
