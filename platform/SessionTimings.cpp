#include "platform/SessionTimings.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_timingsLock;
SessionTimings g_timings;

}  // namespace

SessionTimings GetSessionTimings()
{
    std::lock_guard lock(g_timingsLock);
    return g_timings;
}

void SetSessionTimings(const SessionTimings& timings)
{
    std::lock_guard lock(g_timingsLock);
    g_timings = timings;
}

}  // namespace platform
