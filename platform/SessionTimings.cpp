#include "platform/SessionTimings.h"

#include "platform/Guarded.h"

namespace platform {
namespace {

platform::Guarded<SessionTimings> g_timings;

}  // namespace

SessionTimings GetSessionTimings() { return g_timings.Get(); }

void SetSessionTimings(const SessionTimings& timings) { g_timings.Set(timings); }

}  // namespace platform
