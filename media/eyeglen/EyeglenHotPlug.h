#pragma once
// The USB hot-plug watch of Eyeglen and its two seams. By default the events come from
// a libudev monitor (USB devices) and the settling waits run on a Qt timer, both on
// the thread of the Qt event loop where the watch starts: the first Eyeglen_Refresh or
// the first observer made while a Qt application runs on that thread. A host or a test
// may put its own source and timer in their place.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/WinTypes.h"

namespace eyeglen {

// The event codes of a device that came or went.
enum class DeviceEvent : int { Arrival = 0x8000, RemoveComplete = 0x8004 };

class DeviceEventSource {
public:
    virtual ~DeviceEventSource() = default;
    // Starts delivering events on the calling thread; false when no event can come.
    virtual bool Start(std::function<void(DeviceEvent)> onEvent) = 0;
};

class SettleTimer {
public:
    virtual ~SettleTimer() = default;
    // (Re)starts the one wait: `onExpired` runs once after `delay` unless restarted.
    virtual void Start(std::chrono::milliseconds delay, std::function<void()> onExpired) = 0;
    virtual void Stop() = 0;
};

// Replaces the running watch by one over `source` and `timer`, started now.
SUITE_EXPORT void UseHotPlugSource(std::unique_ptr<DeviceEventSource> source, std::unique_ptr<SettleTimer> timer);

}  // namespace eyeglen
