#pragma once
// Thread primitives of the Windows kind the suite relies on: an event with manual or
// automatic reset and a bounded wait, and the 32-bit millisecond tick.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/WinTypes.h"

namespace platform {

constexpr DWORD kInfinite = 0xFFFFFFFF;

class SUITE_EXPORT Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    void Set();
    void Reset();
    // True when the event was set within `timeoutMs` (kInfinite waits for ever).
    // An automatic-reset event is reset by the wait that it releases.
    bool Wait(DWORD timeoutMs = kInfinite);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    const bool m_manualReset;
    bool m_set;
};

// Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
SUITE_EXPORT DWORD GetTickCount();

}  // namespace platform
