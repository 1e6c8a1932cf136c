#include <gtest/gtest.h>

#include "platform/Clock.h"

TEST(Clock, LocalClockCanBeSetAndRestored)
{
    platform::SetLocalClock({2026, 12, 0, 11, 23, 59, 58, 0});
    auto t = platform::GetLocalTime();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 11);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.dayOfWeek, 5);  // a Friday
    platform::SetClockOffset(std::chrono::milliseconds(0));
    const auto real = std::chrono::system_clock::now();
    EXPECT_LT(std::chrono::abs(platform::Now() - real), std::chrono::seconds(1));
}
