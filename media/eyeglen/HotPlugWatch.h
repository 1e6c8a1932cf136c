#pragma once
// Settles bursts of device events: every event (re)starts the wait, 3 s after an
// arrival and 2 s after a removal, and when the wait runs out the code of the last
// event is handed on once.
#include <functional>
#include <memory>

#include "media/eyeglen/EyeglenHotPlug.h"

namespace eyeglen {

class HotPlugWatch {
public:
    HotPlugWatch(std::unique_ptr<DeviceEventSource> source, std::unique_ptr<SettleTimer> timer,
                 std::function<void(DeviceEvent)> onSettled);
    ~HotPlugWatch();
    HotPlugWatch(const HotPlugWatch&) = delete;
    HotPlugWatch& operator=(const HotPlugWatch&) = delete;

    bool Start();

private:
    void OnEvent(DeviceEvent code);
    void OnSettled();

    std::unique_ptr<DeviceEventSource> m_source;
    std::unique_ptr<SettleTimer> m_timer;
    std::function<void(DeviceEvent)> m_onSettled;
    DeviceEvent m_pending = DeviceEvent::Arrival;
};

// Starts the module's watch over the libudev monitor and a Qt timer, once, when a Qt
// application runs on the calling thread; otherwise leaves it for a later call.
void StartDefaultHotPlugWatch();

}  // namespace eyeglen
