#include "freshet/ShellRun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/ModuleLog.h"
#include "platform/ProgramLaunch.h"

namespace {

std::mutex g_pumpMutex;
std::function<void()> g_pump;

}  // namespace

void SetShellWaitPump(std::function<void()> pump)
{
    std::lock_guard lock(g_pumpMutex);
    g_pump = std::move(pump);
}

namespace freshet {

int WaitForProgram(int pid)
{
    int status = 0;
    while (true) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        std::function<void()> pump;
        {
            std::lock_guard lock(g_pumpMutex);
            pump = g_pump;
        }
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace freshet

bool ExecuteSync(HWND /*owner*/, const wchar_t* file, const wchar_t* parameters)
{
    const int pid = platform::SpawnProgram(platform::ProgramArguments(file, parameters));
    if (pid < 0)
        return false;
    platform::LogWriteln(TRUE, L"ExecuteSync: start setup");
    const int exitCode = freshet::WaitForProgram(pid);
    platform::LogWriteln(TRUE, L"ExecuteSync:%d", exitCode);
    return exitCode == 0;
}

bool RunProgram(const wchar_t* file, const wchar_t* parameters) { return platform::StartDetached(file, parameters); }
