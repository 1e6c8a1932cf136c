// The window timer behind a dialog's wait for its kit session: on a real window with
// its real timer, the process clock moved past the wait.
#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>

#include "common/filetransfer/SessionWaitTimer.h"
#include "platform/Clock.h"
#include "platform/ui/Window.h"
#include "testing/PumpEvents.h"

using namespace std::chrono_literals;

namespace {

// A dialog's window as the dialogs wire the wait: each look of the timer and each time
// it said that the time is up.
class WaitingWindow : public QWidget, public platform::MessageWindow {
public:
    WaitingWindow() : MessageWindow(this) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_TIMER && wParam == kSessionWaitTimer) {
            ++looks;
            timedOut += SessionWaitTimedOut(GetSafeHwnd(), wait, open);
        }
        return 0;
    }
    // Whether the timer still runs; ends it.
    bool TimerRan() { return platform::KillTimer(GetSafeHwnd(), kSessionWaitTimer); }

    SessionWait wait;
    bool open = false;
    int looks = 0;
    int timedOut = 0;
};

class SessionWaitTimerTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetClockOffset(0ms); }
};

TEST_F(SessionWaitTimerTest, TheTimeUpEndsTheWaitOnceAndItsTimer)
{
    WaitingWindow window;
    StartSessionWaitTimer(window.GetSafeHwnd(), window.wait);
    ASSERT_TRUE(PumpUntil([&] { return window.looks >= 1; }, 10s));
    EXPECT_EQ(window.timedOut, 0) << "before the time is up";
    EXPECT_TRUE(window.wait.Waiting());

    platform::SetClockOffset(SessionWait::kTimeout + 1s);
    ASSERT_TRUE(PumpUntil([&] { return window.timedOut > 0; }, 10s));
    EXPECT_EQ(window.timedOut, 1);
    EXPECT_FALSE(window.wait.Waiting());
    EXPECT_FALSE(window.TimerRan());
}

// The session's answer came (it opened, or the dialog stopped the wait on a refusal):
// the timer ends at its next look and never gives up, however late that look is.
TEST_F(SessionWaitTimerTest, AnOpenSessionOrAStoppedWaitEndsTheTimerWithoutGivingUp)
{
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "open" : "stopped");
        WaitingWindow window;
        StartSessionWaitTimer(window.GetSafeHwnd(), window.wait);
        if (opened)
            window.open = true;
        else
            window.wait.Stop();
        platform::SetClockOffset(SessionWait::kTimeout + 1s);
        ASSERT_TRUE(PumpUntil([&] { return window.looks >= 1; }, 10s));
        EXPECT_EQ(window.timedOut, 0);
        EXPECT_FALSE(window.TimerRan());
        platform::SetClockOffset(0ms);
    }
}

}  // namespace
