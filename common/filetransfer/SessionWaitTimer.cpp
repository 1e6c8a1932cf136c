#include "common/filetransfer/SessionWaitTimer.h"

namespace {

constexpr UINT kSessionWaitStepMs = 500;

}  // namespace

void StartSessionWaitTimer(HWND window, SessionWait& wait)
{
    wait.Start();
    platform::SetTimer(window, kSessionWaitTimer, kSessionWaitStepMs);
}

void KillSessionWaitTimer(HWND window) { platform::KillTimer(window, kSessionWaitTimer); }

bool SessionWaitTimedOut(HWND window, SessionWait& wait, bool open)
{
    if (open || !wait.Waiting()) {
        KillSessionWaitTimer(window);
        return false;
    }
    if (!wait.Expired())
        return false;
    KillSessionWaitTimer(window);
    wait.Stop();
    return true;
}
