#include "freshet/ShellRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/CommandLine.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

extern char** environ;

namespace {

std::mutex g_pumpMutex;
std::function<void()> g_pump;

std::vector<std::wstring> ArgumentsOf(const wchar_t* file, const wchar_t* parameters)
{
    std::vector<std::wstring> argv = {file ? file : L""};
    for (std::wstring& word : platform::SplitCommandLine(parameters ? parameters : L""))
        argv.push_back(std::move(word));
    return argv;
}

}  // namespace

void SetShellWaitPump(std::function<void()> pump)
{
    std::lock_guard lock(g_pumpMutex);
    g_pump = std::move(pump);
}

namespace freshet {

int SpawnProgram(const std::vector<std::wstring>& argv)
{
    if (argv.empty() || argv.front().empty())
        return -1;
    std::vector<std::string> args;
    for (const std::wstring& a : argv)
        args.push_back(platform::ToUtf8(a));
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    // A plain path is not searched in PATH: the file named is the file started. A bare
    // program name (the elevation program) is looked up like a shell would.
    const bool bareName = args.front().find('/') == std::string::npos;
    const int rc = bareName ? ::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ)
                            : ::posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ);
    return rc == 0 ? pid : -1;
}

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
    const int pid = freshet::SpawnProgram(ArgumentsOf(file, parameters));
    if (pid < 0)
        return false;
    platform::LogWriteln(TRUE, L"ExecuteSync: start setup");
    const int exitCode = freshet::WaitForProgram(pid);
    platform::LogWriteln(TRUE, L"ExecuteSync:%d", exitCode);
    return exitCode == 0;
}

bool RunProgram(const wchar_t* file, const wchar_t* parameters)
{
    const int pid = freshet::SpawnProgram(ArgumentsOf(file, parameters));
    if (pid < 0)
        return false;
    // Nobody waits for the program; a thread reaps it so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}
