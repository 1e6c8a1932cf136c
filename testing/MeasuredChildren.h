#pragma once
// Child processes measured the same way, for benchmarks that compare our code with an
// outside program on the same cores: each child is pinned to the given cores, and the
// run reports its wall time, the processor time of all its children and the largest
// peak resident size among them.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace measured {

struct Usage {
    double wallMs = 0;
    double cpuMs = 0;     // user and system time of every child
    long peakRssKb = 0;   // the largest child's peak resident size
    bool ok = true;       // every child exited with 0
};

// The first `count` cores this process may run on.
inline cpu_set_t FirstCores(int count)
{
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &own)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    return chosen;
}

inline int UsableCores()
{
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    return CPU_COUNT(&own);
}

// Starts one child per entry of `bodies`, all pinned to `cores`; each body's result
// is its exit code. Waits for all of them.
inline Usage Run(const cpu_set_t& cores, const std::vector<std::function<int()>>& bodies)
{
    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (const auto& body : bodies) {
        const pid_t pid = fork();
        if (pid == 0) {
            sched_setaffinity(0, sizeof cores, &cores);
            _exit(body());
        }
        if (pid < 0)
            usage.ok = false;
        else
            children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        rusage r{};
        if (wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            usage.ok = false;
        usage.cpuMs += (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
        usage.peakRssKb = std::max(usage.peakRssKb, r.ru_maxrss);
    }
    usage.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return usage;
}

// A body that runs a program (its path searched in PATH) with the arguments given;
// its output goes to /dev/null.
inline std::function<int()> Program(std::vector<std::string> argv)
{
    return [argv = std::move(argv)] {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execvp(args[0], args.data());
        return 127;
    };
}

}  // namespace measured
