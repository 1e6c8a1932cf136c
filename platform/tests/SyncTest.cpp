#include <gtest/gtest.h>

#include <thread>

#include "platform/Sync.h"
#include "testing/ThreadStates.h"

using platform::Event;

TEST(Event, AutoResetReleasesOneWaitManualResetStaysSet)
{
    Event autoEvent(false, true);
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));

    Event manual(true, false);
    EXPECT_FALSE(manual.Wait(10));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

TEST(Event, BoundedWaitAndWakeFromAnotherThread)
{
    Event ev;
    const DWORD start = platform::GetTickCount();
    EXPECT_FALSE(ev.Wait(50));
    EXPECT_GE(platform::GetTickCount() - start, 45u);

    // Set once this thread sleeps in its wait, so that the wait is woken, not skipped.
    const int waiter = CurrentTaskId();
    std::thread setter([&] {
        WaitWhileAsleep({waiter}, [] { return true; }, std::chrono::seconds(5));
        ev.Set();
    });
    EXPECT_TRUE(ev.Wait(5000));
    setter.join();
}
