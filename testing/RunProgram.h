#pragma once
// Runs a program (absolute path first in `args`) to its end: its standard output kept
// or dropped, its standard error dropped, and its CPU time or this process's read for
// the benchmarks.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// True when the program ran and ended with status 0. `out` (when given) receives its
// standard output, `usage` (when given) its resource use.
inline bool RunProgramFor(std::vector<std::string> args, std::string* out, rusage* usage)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (out && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(pipeFds[1]);
        char chunk[4096];
        ssize_t n = 0;
        while (spawned == 0 && (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
            out->append(chunk, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    rusage ignored{};
    return spawned == 0 && ::wait4(pid, &status, 0, usage ? usage : &ignored) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The program's standard output, or nullopt when it could not run or failed.
inline std::optional<std::string> RunProgram(std::vector<std::string> args)
{
    std::string out;
    if (!RunProgramFor(std::move(args), &out, nullptr))
        return std::nullopt;
    return out;
}

// CPU seconds (user and system) of a program run to its end; -1 when it failed.
inline double ProgramCpuSeconds(std::vector<std::string> args)
{
    rusage usage{};
    if (!RunProgramFor(std::move(args), nullptr, &usage))
        return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of this process so far, all its threads.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A benchmark's length in seconds: the environment variable `name` when it holds a
// positive number, else `fallback`.
inline int BenchSeconds(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}
