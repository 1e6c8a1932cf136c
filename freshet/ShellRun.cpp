#include "freshet/ShellRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ModuleLog.h"
#include "platform/ProgramLaunch.h"
#include "platform/TextCodec.h"

extern char** environ;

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

int WaitForProgram(int pid, bool pump, int output, std::string* written)
{
    int status = 0;
    // What is there to read now, without waiting: a program it started may hold the pipe
    // open after it ended.
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(output, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n <= 0 || !written)
                continue;
            written->append(buffer, static_cast<std::size_t>(n));
            if (written->size() > kOutputKept)
                written->erase(0, written->size() - kOutputKept);
        }
    };
    if (output >= 0) {
        ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        while (true) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            drain();
            if (r == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (r < 0 && errno != EINTR)
                return -1;
            if (pump) {
                std::function<void()> wait;
                {
                    std::lock_guard lock(g_pumpMutex);
                    wait = g_pump;
                }
                if (wait)
                    wait();
            }
            // A pipe no one writes into any more answers at once: then the wait sleeps.
            pollfd ready{output, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0 && (ready.revents & POLLIN) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!pump) {
        pid_t r;
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    while (true) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        std::function<void()> wait;
        {
            std::lock_guard lock(g_pumpMutex);
            wait = g_pump;
        }
        if (wait)
            wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for a setup started as `pid`, logging its start and its exit code; true when
// it exited with 0.
bool WaitForSetup(int pid)
{
    platform::LogWriteln(TRUE, L"ExecuteSync: start setup");
    const int exitCode = WaitForProgram(pid);
    platform::LogWriteln(TRUE, L"ExecuteSync:%d", exitCode);
    return exitCode == 0;
}

}  // namespace freshet

bool ExecuteSync(HWND /*owner*/, const wchar_t* file, const wchar_t* parameters)
{
    const int pid = platform::SpawnProgram(platform::ProgramArguments(file, parameters));
    if (pid < 0)
        return false;
    return freshet::WaitForSetup(pid);
}

bool RunProgram(const wchar_t* file, const wchar_t* parameters) { return platform::StartDetached(file, parameters); }

namespace {

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// In the child of a fork: runs the program open as `file` (a script too, whose interpreter
// reads it through the descriptor) and ends with 127 where it cannot. Only calls that are
// safe in a child of a process with threads.
[[noreturn]] void ExecOpenProgram(int file, char* const* argv, int report)
{
    ::execveat(file, "", argv, environ, AT_EMPTY_PATH);
    int failure = errno;
    if (failure == ENOENT) {
        ::fcntl(file, F_SETFD, 0);
        ::execveat(file, "", argv, environ, AT_EMPTY_PATH);
        failure = errno;
    }
    if (report >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(report, &failure, sizeof failure);
    }
    ::_exit(127);
}

}  // namespace

bool ExecuteDownloaded(const wchar_t* file, const ArchiveSeal& received, std::string& refused)
{
    refused.clear();
    const std::string path = platform::ToUtf8(file ? file : L"");
    const auto refuse = [&](const std::string& why) {
        refused = "the downloaded program " + path + " is not run: " + why;
        platform::LogWriteln(TRUE, L"ExecuteDownloaded : %hs", refused.c_str());
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(Reason("it does not open", errno));
    struct stat st {};
    std::uint64_t size = 0;
    std::string sha256;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("it is not a regular file");
    }
    if (!DigestOf(fd, size, sha256) || !received.Known() || size != received.size || sha256 != received.sha256) {
        ::close(fd);
        return refuse("it is not the file the download received (" + std::to_string(size) + " bytes of SHA-256 " +
                      sha256 + ", where the download received " + std::to_string(received.size) +
                      " bytes of SHA-256 " + received.sha256 + ")");
    }
    std::vector<std::string> args;
    for (const std::wstring& a : platform::ProgramArguments(file, L""))
        args.push_back(platform::ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecOpenProgram(fd, argv.data(), -1);
    ::close(fd);
    if (pid < 0)
        return false;
    return freshet::WaitForSetup(pid);
}

bool RunProgramInFolder(int folder, const std::string& name, const wchar_t* shownFile, const wchar_t* parameters,
                        std::string& error)
{
    if (folder < 0 || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        error = "no program " + name + " to start in the folder";
        return false;
    }
    // The program is opened once, without following a link: the file checked here is the
    // file that runs, whatever is renamed or re-pointed meanwhile.
    const int file = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) {
        error = Reason("the program " + name + " does not open", errno);
        return false;
    }
    struct stat st {};
    if (::fstat(file, &st) != 0) {
        error = Reason("the program " + name + " cannot be looked at", errno);
        ::close(file);
        return false;
    }
    // Only the file itself is started: a link there is refused, and said to be one.
    const auto refuse = [&](const std::string& what) {
        error = "the program " + name + " " + what;
        ::close(file);
        return false;
    };
    if (S_ISLNK(st.st_mode))
        return refuse("is a link, not the program file itself");
    if (S_ISDIR(st.st_mode))
        return refuse("is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        return refuse("is not a regular file");
    if ((st.st_mode & 0111) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return refuse(std::string("is not executable (mode ") + mode + ")");
    }
    // Everything the child needs is made before the fork: after it, in a process with
    // threads, the child calls only what is safe there.
    std::vector<std::string> args;
    for (const std::wstring& a : platform::ProgramArguments(shownFile, parameters))
        args.push_back(platform::ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Closed by a successful exec: the parent learns that the program runs, or reads why
    // it does not.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = Reason("no pipe to start " + name, errno);
        ::close(file);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        int failure = 0;
        if (::fchdir(folder) != 0) {
            failure = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &failure, sizeof failure);
            ::_exit(127);
        }
        ExecOpenProgram(file, argv.data(), report[1]);
    }
    const int forkError = errno;
    ::close(report[1]);
    ::close(file);
    if (pid < 0) {
        ::close(report[0]);
        error = Reason("the program " + name + " cannot be started", forkError);
        return false;
    }
    int failure = 0;
    ssize_t got;
    do
        got = ::read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    const int readError = errno;
    ::close(report[0]);
    if (got == sizeof failure) {
        ::waitpid(pid, nullptr, 0);  // it ends at once
        error = Reason("the program " + name + " cannot be started", failure);
        return false;
    }
    // Nobody waits for the program; a thread reaps it so that it leaves no zombie.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    if (got != 0) {
        error = Reason("whether the program " + name + " started cannot be told", got < 0 ? readError : EIO);
        return false;
    }
    return true;
}
