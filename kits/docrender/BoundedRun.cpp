// Bounded child runs: fork, limits and descriptors set in the child, exec; the parent
// waits with a deadline and a cancel check, kills the group and reaps.
#include "kits/docrender/BoundedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string_view>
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

void Limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecProgram(const char* path, char* const* argv, char* const* envp, int outputFd, int reportFd,
                              const RunBounds& bounds)
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    ::sigaction(SIGCHLD, &defaults, nullptr);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(bounds.inputFd >= 0 ? bounds.inputFd : nothing, STDIN_FILENO);
    ::dup2(outputFd >= 0 ? outputFd : nothing, STDOUT_FILENO);
    ::dup2(outputFd >= 0 && bounds.errorsToOutput ? outputFd : nothing, STDERR_FILENO);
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

// The group's keeper (async-signal-safe calls only): it holds nothing of the caller but
// the read end of the lifeline, whose write end only the caller holds (closed on exec,
// and every other keeper closes what it inherited), so the end of the caller's process
// reads as the end of the lifeline. Then the whole group is killed, the keeper with it.
// When the program ends first, the keeper ends as it did.
[[noreturn]] void KeepGroup(pid_t program, int lifeline)
{
    // The caller's signal handlers are not the keeper's: a signal to the group ends it.
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
    }
    constexpr int kLifeline = 3;
    if (lifeline != kLifeline && ::dup2(lifeline, kLifeline) < 0) {
        ::killpg(0, SIGKILL);
        ::_exit(127);
    }
    if (::syscall(SYS_close_range, kLifeline + 1, ~0U, 0) != 0) {
        rlimit open{};
        const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY
                                ? std::min<rlim_t>(open.rlim_cur, 1 << 20)
                                : 65536;
        for (rlim_t fd = kLifeline + 1; fd < most; ++fd)
            ::close(static_cast<int>(fd));
    }
    // The program's end wakes the keeper through its pidfd; without one it looks every
    // 50 ms.
    const int programFd = static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
    for (;;) {
        pollfd watched[2] = {{kLifeline, POLLIN, 0}, {programFd, POLLIN, 0}};
        const int ready = ::poll(watched, programFd >= 0 ? 2 : 1, programFd >= 0 ? -1 : 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            break;  // the caller is gone
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) == program) {
            if (WIFEXITED(status))
                ::_exit(WEXITSTATUS(status));
            const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
            ::kill(::getpid(), sig);
            ::_exit(128 + sig);
        }
    }
    ::killpg(0, SIGKILL);
    ::_exit(137);
}

[[noreturn]] void StartChild(const char* path, char* const* argv, char* const* envp, int outputFd, int reportFd,
                             const RunBounds& bounds, pid_t parent, int lifeline)
{
    // A kept group's keeper learns of the caller's end from the lifeline, and must live
    // to kill the group then: it gets no parent-death signal.
    if (lifeline < 0)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    ::setpgid(0, 0);
    if (lifeline < 0)
        ExecProgram(path, argv, envp, outputFd, reportFd, bounds);
    const pid_t keeper = ::getpid();
    const pid_t program = ::_Fork();
    if (program == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != keeper)
            ::_exit(127);
        ::close(lifeline);
        ExecProgram(path, argv, envp, outputFd, reportFd, bounds);
    }
    if (program < 0) {
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(reportFd, &error, sizeof error);
        ::_exit(127);
    }
    KeepGroup(program, lifeline);
}

}  // namespace

// A name without a slash is looked up here, before the fork, where the child would have
// to allocate to do it.
std::string ProgramOnPath(const std::string& program)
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

KeptProgram StartKeptProgram(const std::vector<std::string>& args)
{
    KeptProgram kept;
    if (args.empty())
        return kept;
    const std::string path = ProgramOnPath(args[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int report[2] = {-1, -1};
    int lifeline[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* pair : {input, output, report, lifeline})
            for (int i = 0; i < 2; ++i)
                if (pair[i] >= 0)
                    ::close(pair[i]);
    };
    // The input is a socket: the caller writes to it with MSG_NOSIGNAL, so a program that
    // is gone is an error to it, never a SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0 ||
        ::pipe2(lifeline, O_CLOEXEC) != 0) {
        closeAll();
        return kept;
    }
    RunBounds bounds;
    bounds.keepGroupWithCaller = true;
    bounds.inputFd = input[0];
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        StartChild(path.c_str(), argv.data(), environ, output[1], report[1], bounds, parent, lifeline[0]);
    for (int* end : {&input[0], &output[1], &report[1], &lifeline[0]}) {
        ::close(*end);
        *end = -1;
    }
    if (pid < 0) {
        closeAll();
        return kept;
    }
    ::setpgid(pid, pid);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    report[0] = -1;
    kept = {pid, input[1], output[0], lifeline[1]};
    if (got != 0) {
        EndKeptProgram(kept, std::chrono::milliseconds(0));
        return {};
    }
    return kept;
}

bool EndKeptProgram(KeptProgram& program, std::chrono::milliseconds grace)
{
    if (program.group <= 0)
        return false;
    if (program.input >= 0)
        ::close(program.input);
    program.input = -1;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        siginfo_t info{};
        const int r = ::waitid(P_PID, static_cast<id_t>(program.group), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((r == 0 && info.si_pid == program.group) || (r < 0 && errno != EINTR)) {
            ended = r == 0;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Unreaped, the keeper's number is still its group's: nothing else is hit.
    ::killpg(program.group, SIGKILL);
    int status = 0;
    while (::waitpid(program.group, &status, 0) < 0 && errno == EINTR) {
    }
    for (int* fd : {&program.output, &program.lifeline})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    program.group = -1;
    return ended;
}

bool RunEnd::Succeeded() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

RunEnd RunBounded(const std::vector<std::string>& args, const RunBounds& bounds)
{
    RunEnd end;
    if (args.empty())
        return end;
    const std::string path = ProgramOnPath(args[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The caller's environment without the variables the run sets, then those.
    std::vector<std::string> setting = bounds.environment;
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& s : setting)
            replaced = replaced || (s.find('=') != std::string::npos &&
                                    entry.substr(0, entry.find('=') + 1) == std::string_view(s).substr(0, s.find('=') + 1));
        if (!replaced)
            envp.push_back(*e);
    }
    for (std::string& s : setting)
        envp.push_back(s.data());
    envp.push_back(nullptr);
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
    // A kept group's lifeline: the caller holds its write end while the run lasts.
    int lifeline[2] = {-1, -1};
    if (bounds.keepGroupWithCaller && ::pipe2(lifeline, O_CLOEXEC) != 0) {
        end.startError = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (outputFd >= 0)
            ::close(outputFd);
        return end;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        StartChild(path.c_str(), argv.data(), envp.data(), outputFd, report[1], bounds, parent, lifeline[0]);
    ::close(report[1]);
    if (lifeline[0] >= 0)
        ::close(lifeline[0]);
    if (outputFd >= 0)
        ::close(outputFd);
    if (pid < 0) {
        end.startError = errno;
        ::close(report[0]);
        if (lifeline[1] >= 0)
            ::close(lifeline[1]);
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
    if (lifeline[1] >= 0)
        ::close(lifeline[1]);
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
