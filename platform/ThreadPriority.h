#pragma once
// Thread priority: "above normal" for threads that hand data on and should not wait
// behind ordinary work. Raising a priority needs the right to do so; without it the
// thread keeps its priority, which only costs latency.
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// Gives the calling thread one step more priority than it has. True when it worked.
inline bool RaiseCurrentThreadPriority()
{
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (nice == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, tid, nice - 1) == 0;
}

}  // namespace platform
