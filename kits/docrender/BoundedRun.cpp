// Bounded child runs: fork, limits and descriptors set in the child, exec; the parent
// waits with a deadline and a cancel check, kills the group and reaps.
#include "kits/docrender/BoundedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/Sanitizers.h"

extern char** environ;

namespace docrender {
namespace {

// A program built with AddressSanitizer reserves terabytes of address space for its
// shadow memory and cannot start under an address-space limit: in such a build (the
// child is built as its parent) only the watch of its resident size bounds it.
using platform::kAddressSanitizer;

// The resident size of a process from /proc (0 when it cannot be read).
std::uint64_t ResidentBytes(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The program as exec would find it: a name without a slash is looked up in PATH here,
// before the fork, where the child would have to allocate to do it.
std::string ProgramPath(const std::string& program)
{
    if (program.empty() || program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return program;
}

void Limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void StartChild(const char* path, char* const* argv, char* const* envp, int outputFd, int reportFd,
                             const RunBounds& bounds, pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    ::sigaction(SIGCHLD, &defaults, nullptr);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(outputFd >= 0 ? outputFd : nothing, STDOUT_FILENO);
    ::dup2(nothing, STDERR_FILENO);
    for (const int fd : bounds.descriptors)
        ::fcntl(fd, F_SETFD, 0);
    if (bounds.addressSpaceBytes > 0 && !kAddressSanitizer)
        Limit(RLIMIT_AS, bounds.addressSpaceBytes, bounds.addressSpaceBytes);
    if (bounds.fileBytes > 0) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, nullptr);
        Limit(RLIMIT_FSIZE, bounds.fileBytes, bounds.fileBytes);
    }
    if (bounds.cpuSeconds > 0) {
        // SIGXCPU at the soft limit, SIGKILL a second later.
        Limit(RLIMIT_CPU, bounds.cpuSeconds, bounds.cpuSeconds + 1);
    }
    if (bounds.addressSpaceBytes > 0 || bounds.cpuSeconds > 0)
        Limit(RLIMIT_CORE, 0, 0);  // a program that hits its limits leaves no core file
    ::execve(path, argv, envp);
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

bool RunEnd::Succeeded() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

RunEnd RunBounded(const std::vector<std::string>& args, const RunBounds& bounds)
{
    RunEnd end;
    if (args.empty())
        return end;
    const std::string path = ProgramPath(args[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int outputFd = -1;
    if (!bounds.outputFile.empty()) {
        outputFd = ::open(bounds.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outputFd < 0) {
            end.startError = errno;
            return end;
        }
    }
    // Closed by a successful exec; an exec that fails writes its errno into it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        end.startError = errno;
        if (outputFd >= 0)
            ::close(outputFd);
        return end;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        StartChild(path.c_str(), argv.data(), environ, outputFd, report[1], bounds, parent);
    ::close(report[1]);
    if (outputFd >= 0)
        ::close(outputFd);
    if (pid < 0) {
        end.startError = errno;
        ::close(report[0]);
        return end;
    }
    ::setpgid(pid, pid);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    end.started = got == 0;
    if (!end.started)
        end.startError = got == sizeof error ? error : ENOEXEC;

    // The leader is waited for without being reaped: while it is a zombie its number
    // cannot be taken by another process, so killing its group afterwards is safe.
    const auto deadline = std::chrono::steady_clock::now() + bounds.timeout;
    while (end.started) {
        siginfo_t info{};
        const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR)) {
            end.ended = true;
            break;
        }
        if (bounds.cancelled && bounds.cancelled()) {
            end.cancelled = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // A run that holds less than half its bound is looked at every 20 ms, one nearer
        // every 2 ms, and killed a sixteenth before the bound: what a program can add
        // between two looks stays well inside that.
        auto pause = std::chrono::milliseconds(20);
        if (bounds.addressSpaceBytes > 0) {
            const std::uint64_t resident = ResidentBytes(pid);
            if (resident >= bounds.addressSpaceBytes - bounds.addressSpaceBytes / 16)
                break;
            if (resident >= bounds.addressSpaceBytes / 2)
                pause = std::chrono::milliseconds(2);
        }
        std::this_thread::sleep_for(pause);
    }
    // Whatever the run left behind in its group goes too; after a time-out, all of it.
    ::killpg(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (end.ended)
        end.status = status;
    return end;
}

std::uint64_t FolderBytes(const std::filesystem::path& folder)
{
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !sizeError)
            bytes += it->file_size(sizeError);
    }
    return bytes;
}

std::chrono::milliseconds TimeLimitFromEnvironment(const char* variable, std::chrono::milliseconds fallback)
{
    if (const char* v = std::getenv(variable); v && *v) {
        const long long ms = std::atoll(v);
        if (ms > 0)
            return std::chrono::milliseconds(ms);
    }
    return fallback;
}

}  // namespace docrender
